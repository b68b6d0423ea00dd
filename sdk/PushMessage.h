#pragma once
// One message of the push inbox: a file <dataDir>/push-inbox/<name>.json that `kerbloom push`
// writes and the running game reads. The format, one JSON object:
//   {"kind": "receive", "body": "text", "data": {...}}               a notification arrives
//   {"kind": "open", "body": "text", "data": {...}, "button": "id"}  the player opens one
//   {"kind": "inapp", "click": "name"}                               an in-app message action
// "body", "data" and "button" may be left out (or null); "click" may not. Any other field, a
// wrong type, an unknown kind, more than kMaxBytes or deeper nesting than kMaxDepth is rejected.
// This parser takes outside input: it never throws and never crashes, whatever the bytes. The depth
// is counted while the text is parsed, so a deeply nested document never becomes a tree (copying,
// printing and comparing a tree recurse, and 50,000 levels overflow the stack).
#include "PushTypes.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kb::sdk {

enum class PushMessageKind { Receive, Open, InApp };
const char* pushMessageKindName(PushMessageKind k);
std::optional<PushMessageKind> parsePushMessageKind(std::string_view text);

struct PushMessage {
    static constexpr size_t kMaxBytes = 64 * 1024;
    static constexpr int kMaxDepth = 16;

    PushMessageKind kind = PushMessageKind::Receive;
    std::string body;
    std::optional<PushDictionary> data;
    std::optional<std::string> button; // an empty id counts as none
    std::string click;

    // The file's text; parsePushMessage() reads it back to an equal message.
    std::string toJson() const;
    bool operator==(const PushMessage&) const = default;
};

struct PushParseResult {
    std::optional<PushMessage> message;
    std::string error; // one line saying what is wrong, when there is no message
};

[[nodiscard]] PushParseResult parsePushMessage(std::string_view text);

struct PushJsonResult {
    std::optional<PushDictionary> value;
    std::string error;    // one line, when there is no value
    bool tooDeep = false; // refused for its nesting alone
};

// Any JSON text as a tree, refused as soon as it opens more than `maxDepth` objects and arrays
// inside one another (a lone scalar is depth 0, `{}` and `[]` are 1). Never throws.
[[nodiscard]] PushJsonResult parsePushJson(std::string_view text, int maxDepth);

} // namespace kb::sdk
