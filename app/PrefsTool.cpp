#include "PrefsTool.h"

#include "engine/prefs/DataDir.h"
#include "engine/prefs/FilePrefStore.h"

#include <charconv>
#include <cstdio>
#include <iostream>

namespace kb::app {

namespace {
int usageError(const std::string& why) {
    std::cerr << "kerbloom prefs: " << why << "\n"
              << "usage: kerbloom prefs list|get KEY|set KEY VALUE [--data-dir DIR]\n";
    return 2;
}
} // namespace

int runPrefsTool(const std::vector<std::string>& argsIn) {
    std::vector<std::string> args;
    std::string dataDir;
    for (size_t i = 0; i < argsIn.size(); ++i) {
        if (argsIn[i] == "--data-dir") {
            if (i + 1 >= argsIn.size()) return usageError("--data-dir needs a folder");
            dataDir = argsIn[++i];
        } else {
            args.push_back(argsIn[i]);
        }
    }
    if (args.empty()) return usageError("say list, get or set");
    if (dataDir.empty()) dataDir = defaultDataDir();
    const std::string& verb = args[0];
    if (verb == "list" && args.size() == 1) {
        auto store = openPrefStore(dataDir);
        for (auto& [k, v] : store->all()) std::cout << k << "=" << v << "\n";
        return 0;
    }
    if (verb == "get" && args.size() == 2) {
        auto store = openPrefStore(dataDir);
        std::cout << store->getInt(args[1]) << "\n";
        return 0;
    }
    if (verb == "set" && args.size() == 3) {
        const std::string& text = args[2];
        int32_t value = 0;
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || p != text.data() + text.size())
            return usageError("VALUE must be a 32-bit whole number, not '" + text + "'");
        auto store = openPrefStore(dataDir);
        store->setInt(args[1], value);
        if (!store->save()) {
            std::cerr << "kerbloom prefs: could not save the store in " << dataDir << "\n";
            return 1;
        }
        return 0;
    }
    return usageError("unexpected arguments");
}

} // namespace kb::app
