#include "PrefsTool.h"

#include "engine/core/Log.h"
#include "engine/prefs/DataDir.h"
#include "engine/prefs/FilePrefStore.h"

#include <charconv>
#include <cstdio>
#include <iostream>

namespace kb::app {

namespace {
constexpr const char* kSynopsis = "usage: kerbloom prefs list|get KEY|set KEY VALUE [--data-dir DIR]\n";

int usageError(const std::string& why) {
    std::cerr << "kerbloom prefs: " << why << "\n" << kSynopsis;
    return 2;
}

bool isControl(unsigned char b) { return b < 0x20 || b == 0x7F; }

// A key as `list` prints it: every byte outside printable ASCII, and '\' and '=', as
// \xHH, so a key is always one line, its first '=' ends it, and nothing in it reaches
// the terminal as a control sequence. bash's `printf '%b'` turns it back into the key.
std::string listedKey(std::string_view key) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(key.size());
    for (char ch : key) {
        auto b = static_cast<unsigned char>(ch);
        if (b >= 0x20 && b < 0x7F && b != '\\' && b != '=') {
            out.push_back(ch);
        } else {
            out += "\\x";
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 0xF]);
        }
    }
    return out;
}

// The store's own lines (a damaged file kept aside, the last good copy loaded, ...) on
// stderr, so what the tool prints is never a silent guess.
class StoreLinesOnStderr {
public:
    StoreLinesOnStderr()
        : m_sink(addLogSink([](std::string_view line) {
              std::fwrite(line.data(), 1, line.size(), stderr);
              std::fputc('\n', stderr);
          })) {}
    ~StoreLinesOnStderr() { removeLogSink(m_sink); }
    StoreLinesOnStderr(const StoreLinesOnStderr&) = delete;
    StoreLinesOnStderr& operator=(const StoreLinesOnStderr&) = delete;

private:
    int m_sink;
};
} // namespace

std::string prefsUsage() {
    return std::string(kSynopsis) +
           "  list               every key=value, sorted by key (odd bytes of a key written as \\xHH)\n"
           "  get KEY            the value of KEY (a missing key reads 0)\n"
           "  set KEY VALUE      stores VALUE, a 32-bit whole number; KEY holds no control character or '='\n"
           "  --data-dir DIR     where the store lives (default: the game's data dir)\n";
}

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
    const std::string& verb = args[0];
    bool known = (verb == "list" && args.size() == 1) || (verb == "get" && args.size() == 2) ||
                 (verb == "set" && args.size() == 3);
    if (!known) return usageError("unexpected arguments");
    int32_t value = 0;
    if (verb == "set") {
        const std::string& key = args[1];
        for (char ch : key)
            if (isControl(static_cast<unsigned char>(ch)) || ch == '=')
                return usageError("KEY must not hold control characters or '=', not '" + listedKey(key) + "'");
        const std::string& text = args[2];
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || p != text.data() + text.size())
            return usageError("VALUE must be a 32-bit whole number, not '" + text + "'");
    }

    StoreLinesOnStderr lines;
    if (dataDir.empty()) dataDir = defaultDataDir();
    FilePrefStore store(dataDir);
    if (verb == "list") {
        for (auto& [k, v] : store.all()) std::cout << listedKey(k) << "=" << v << "\n";
        return 0;
    }
    if (verb == "get") {
        std::cout << store.getInt(args[1]) << "\n";
        return 0;
    }
    store.setLogsSaveFailures(false); // said below, with the reason and without a retry promised
    store.setInt(args[1], value);
    if (!store.save()) {
        std::cerr << "kerbloom prefs: could not save the store in " << dataDir << ": " << store.lastSaveError()
                  << "\n";
        return 1;
    }
    return 0;
}

} // namespace kb::app
