// Bytes as a preference file, three ways:
//   1. decoded as they are: refused with a reason, or accepted only when they are exactly
//      what the encoder writes for the values they give;
//   2. sealed as the body of a file with a correct header and checksum, so mutations reach
//      the line parser instead of stopping at the checksum;
//   3. loaded by the store from a scratch folder: a refused file is kept aside unchanged and
//      the store starts empty; an accepted one gives the same values.
// Any broken promise aborts, so libFuzzer keeps the input.
#include "engine/core/Log.h"
#include "engine/prefs/FilePrefStore.h"
#include "engine/prefs/PrefFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

[[noreturn]] void broken(const char* promise) {
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

void check(std::string_view bytes) {
    kb::PrefFile::Decoded d = kb::PrefFile::decode(bytes);
    if (d.ok) {
        if (!d.why.empty()) broken("an accepted file has no reason");
        if (kb::PrefFile::encode(d.values) != bytes) broken("an accepted file is what the encoder writes");
    } else {
        if (d.why.empty()) broken("a refused file has a reason");
        if (!d.values.empty()) broken("a refused file gives no values");
    }
}

std::string seal(std::string_view body) {
    std::string text = "kerbloom-prefs 1\n";
    text += body;
    size_t lines = 0;
    for (char c : body) lines += c == '\n';
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", kb::PrefFile::checksum(text));
    return text + "end " + std::to_string(lines) + " " + crc + "\n";
}

// One folder for the whole run, removed when the process ends.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string tmpl = (fs::temp_directory_path() / "kerbloom-prefs-fuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) broken("a scratch folder can be made");
        m_path = tmpl;
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

const std::string& scratch() {
    static ScratchFolder folder;
    return folder.path();
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void load(const std::string& bytes) {
    const std::string& dir = scratch();
    for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    const std::string path = dir + "/" + kb::FilePrefStore::kFileName;
    std::ofstream(path, std::ios::binary) << bytes;

    kb::PrefFile::Decoded d = kb::PrefFile::decode(bytes);
    kb::LogCapture log;
    {
        kb::FilePrefStore store(dir);
        if (d.ok) {
            if (store.origin() != kb::FilePrefStore::Origin::MainFile) broken("a good file is loaded");
            if (store.all() != d.values) broken("the store holds the file's values");
            if (!log.lines().empty()) broken("a good file loads silently");
        } else {
            if (store.origin() != kb::FilePrefStore::Origin::Nothing) broken("a bad file with no copy gives nothing");
            if (!store.all().empty()) broken("a bad file gives no values");
            if (log.lines().size() != 1) broken("a bad file costs exactly one log line");
            if (readBytes(path + ".corrupt-1") != bytes) broken("a bad file is kept aside unchanged");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    check(in);
    std::string sealed = seal(in);
    check(sealed);
    // The whole store only for the sealed form: its refusals are the interesting ones.
    load(sealed);
    return 0;
}
