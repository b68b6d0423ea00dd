// Bytes as a push-inbox message, two ways:
//   1. parsed: refused with a one-line reason, or accepted as a message that writes back to text
//      the parser reads as the same message (and whose data prints as JSON);
//   2. dropped into a scratch inbox folder and polled: a refused message is moved to rejected/,
//      an accepted one is delivered once and its file removed — never both, never neither.
// Any broken promise aborts, so libFuzzer keeps the input.
#include "engine/core/Log.h"
#include "sdk/PushInbox.h"
#include "sdk/PushMessage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

[[noreturn]] void broken(const char* promise) {
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

const fs::path& scratch() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("kb-push-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

void checkParse(const std::string& text, const kb::sdk::PushParseResult& r) {
    if (!r.message) {
        if (r.error.empty()) broken("a refusal says why");
        if (r.error.find('\n') != std::string::npos) broken("the reason is one line");
        return;
    }
    if (!r.error.empty()) broken("an accepted message has no error");
    if (text.size() > kb::sdk::PushMessage::kMaxBytes) broken("nothing over the size limit is accepted");
    std::string again = r.message->toJson();
    auto back = kb::sdk::parsePushMessage(again);
    if (!back.message) broken("what the writer writes, the parser reads");
    if (!(*back.message == *r.message)) broken("the message survives writing and reading");
    if (r.message->data)
        (void)r.message->data->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void checkInbox(const std::string& text, bool accepted) {
    fs::path inbox = scratch() / "push-inbox";
    fs::remove_all(inbox);
    fs::create_directories(inbox);
    {
        std::ofstream out(inbox / "m.json", std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    kb::sdk::PushInbox box(inbox.string(), 1);
    auto got = box.poll(1);
    bool rejected = fs::exists(inbox / "rejected" / "m.json");
    if (fs::exists(inbox / "m.json")) broken("the message leaves the inbox");
    if (accepted != (got.size() == 1)) broken("an accepted message is delivered once");
    if (accepted == rejected) broken("a message is delivered or set aside, not both");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int quiet = kb::addLogSink([](std::string_view) {});
    (void)quiet;
    std::string text(reinterpret_cast<const char*>(data), size);
    auto r = kb::sdk::parsePushMessage(text);
    checkParse(text, r);
    checkInbox(text, r.message.has_value());
    return 0;
}
