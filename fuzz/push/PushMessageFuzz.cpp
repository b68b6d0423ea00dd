// Bytes as a push-inbox message, three ways:
//   1. parsed as JSON with the depth limit: the same tree as the library's own parser builds, or
//      refused where the library refuses too (or for its depth alone);
//   2. parsed as a message: refused with a one-line reason, or accepted as a message that writes
//      back to text the parser reads as the same message, and whose texts reach a log line with no
//      control byte in it;
//   3. dropped into the inbox folder of a running game and polled: a refused message is moved to
//      rejected/, an accepted one is delivered once and its file removed — never both, never neither.
// Any broken promise aborts, so libFuzzer keeps the input.
//
// The folder and the inbox are made once and live for the whole run, as a game's do: making and
// removing folders for every input was most of the time of an input.
#include "engine/core/Log.h"
#include "sdk/PushInbox.h"
#include "sdk/PushMessage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

[[noreturn]] void broken(const char* promise) {
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

struct Scratch {
    fs::path root, inbox;
    std::unique_ptr<kb::sdk::PushInbox> box;
    int64_t frame = 0;
    Scratch() {
        // In memory where there is a tmpfs: the inbox's own work is what is being fuzzed, not the disk.
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        root = base / ("kb-push-fuzz-" + std::to_string(::getpid()));
        fs::remove_all(root, ec);
        inbox = root / "push-inbox";
        fs::create_directories(inbox / "rejected");
        box = std::make_unique<kb::sdk::PushInbox>(inbox.string(), 1);
    }
    ~Scratch() {
        box.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    static Scratch& scratch();
};

Scratch& Scratch::scratch() {
    static Scratch s;
    return s;
}

bool hasControlByte(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

void checkJson(const std::string& text) {
    auto r = kb::sdk::parsePushJson(text, kb::sdk::PushMessage::kMaxDepth);
    if (r.value) {
        if (*r.value != Json::parse(text)) broken("the depth-limited parser builds the library's tree");
    } else {
        if (r.error.empty() || r.error.find('\n') != std::string::npos) broken("a refusal says why in one line");
        if (!r.tooDeep && Json::accept(text)) broken("only what the library refuses is refused as invalid");
    }
}

void checkParse(const std::string& text, const kb::sdk::PushParseResult& r) {
    if (!r.message) {
        if (r.error.empty()) broken("a refusal says why");
        if (r.error.find('\n') != std::string::npos) broken("the reason is one line");
        return;
    }
    const kb::sdk::PushMessage& m = *r.message;
    if (!r.error.empty()) broken("an accepted message has no error");
    if (text.size() > kb::sdk::PushMessage::kMaxBytes) broken("nothing over the size limit is accepted");
    auto back = kb::sdk::parsePushMessage(m.toJson());
    if (!back.message) broken("what the writer writes, the parser reads");
    if (!(*back.message == m)) broken("the message survives writing and reading");
    // The data as the game's log shows it (Push::jsonText).
    std::string data = m.data ? m.data->dump(-1, ' ', false, Json::error_handler_t::replace) : std::string();
    for (const std::string* s : {&m.body, &m.click, static_cast<const std::string*>(&data)})
        if (hasControlByte(kb::logSafe(*s))) broken("outside text reaches a log line without control bytes");
}

void checkInbox(const std::string& text, bool accepted) {
    Scratch& s = Scratch::scratch();
    const std::string file = (s.inbox / "m.json").string();
    const std::string rejected = (s.inbox / "rejected" / "m.json").string();
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) broken("set-up");
    ::close(fd);
    auto got = s.box->poll(++s.frame);
    struct stat st;
    if (::lstat(file.c_str(), &st) == 0) broken("the message leaves the inbox");
    bool wasRejected = ::unlink(rejected.c_str()) == 0; // and the folder is empty for the next input
    if (accepted != (got.size() == 1)) broken("an accepted message is delivered once");
    if (accepted == wasRejected) broken("a message is delivered or set aside, not both");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int quiet = kb::addLogSink([](std::string_view) {});
    (void)quiet;
    std::string text(reinterpret_cast<const char*>(data), size);
    checkJson(text);
    auto r = kb::sdk::parsePushMessage(text);
    checkParse(text, r);
    checkInbox(text, r.message.has_value());
    return 0;
}
