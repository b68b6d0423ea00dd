#include "PushMessage.h"

#include <exception>

namespace kb::sdk {

namespace {

using Json = nlohmann::ordered_json;

PushParseResult fail(std::string why) { return {std::nullopt, std::move(why)}; }

// Nesting depth outside strings. nlohmann's dump() recurses, so a deep document is refused before
// it is parsed at all.
bool tooDeep(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[') {
            if (++depth > limit) return true;
        } else if (c == '}' || c == ']')
            --depth;
    }
    return false;
}

// nlohmann's messages start with "[json.exception.parse_error.101] "; the rest says where and why.
std::string parseErrorText(const std::exception& e) {
    std::string what = e.what();
    if (auto p = what.find("] "); what.rfind("[json.exception", 0) == 0 && p != std::string::npos)
        what = what.substr(p + 2);
    for (char& c : what) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7f) c = '?';
    }
    return what;
}

const char* typeName(const Json& j) { return j.type_name(); }

// Outside text inside a log line: short, printable, one line.
std::string printable(std::string_view s) {
    constexpr size_t kMax = 40;
    std::string out = "\"";
    for (size_t i = 0; i < s.size() && i < kMax; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        out += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    if (s.size() > kMax) out += "...";
    return out + "\"";
}

} // namespace

const char* pushMessageKindName(PushMessageKind k) {
    switch (k) {
    case PushMessageKind::Receive:
        return "receive";
    case PushMessageKind::Open:
        return "open";
    case PushMessageKind::InApp:
        return "inapp";
    }
    return "?";
}

std::optional<PushMessageKind> parsePushMessageKind(std::string_view text) {
    if (text == "receive") return PushMessageKind::Receive;
    if (text == "open") return PushMessageKind::Open;
    if (text == "inapp") return PushMessageKind::InApp;
    return std::nullopt;
}

std::string PushMessage::toJson() const {
    Json j;
    j["kind"] = pushMessageKindName(kind);
    if (kind == PushMessageKind::InApp) {
        j["click"] = click;
    } else {
        j["body"] = body;
        if (data) j["data"] = *data;
        if (kind == PushMessageKind::Open && button) j["button"] = *button;
    }
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

PushParseResult parsePushMessage(std::string_view text) {
    if (text.size() > PushMessage::kMaxBytes)
        return fail("too large (" + std::to_string(text.size()) + " bytes; the limit is " +
                    std::to_string(PushMessage::kMaxBytes) + ")");
    if (tooDeep(text, PushMessage::kMaxDepth))
        return fail("nested deeper than " + std::to_string(PushMessage::kMaxDepth) + " levels");
    Json j;
    try {
        j = Json::parse(text.begin(), text.end());
    } catch (const std::exception& e) {
        return fail("not valid JSON: " + parseErrorText(e));
    }
    if (!j.is_object()) return fail(std::string("expected a JSON object, found ") + typeName(j));

    auto kindIt = j.find("kind");
    if (kindIt == j.end()) return fail("no \"kind\"");
    if (!kindIt->is_string())
        return fail(std::string("\"kind\" must be a string, found ") + typeName(*kindIt));
    auto kind = parsePushMessageKind(kindIt->get_ref<const std::string&>());
    if (!kind)
        return fail("unknown kind " + printable(kindIt->get_ref<const std::string&>()) +
                    " (receive, open or inapp)");

    PushMessage m;
    m.kind = *kind;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        bool allowed = key == "kind" || (m.kind == PushMessageKind::InApp
                                             ? key == "click"
                                             : key == "body" || key == "data" ||
                                                   (key == "button" && m.kind == PushMessageKind::Open));
        if (!allowed)
            return fail("unexpected field " + printable(key) + " in " +
                        (m.kind == PushMessageKind::InApp ? "an " : "a ") + pushMessageKindName(m.kind) +
                        " message");
        if (key == "body") {
            if (v.is_null()) continue;
            if (!v.is_string()) return fail(std::string("\"body\" must be a string, found ") + typeName(v));
            m.body = v.get<std::string>();
        } else if (key == "data") {
            if (v.is_null()) continue;
            if (!v.is_object()) return fail(std::string("\"data\" must be an object, found ") + typeName(v));
            m.data = v;
        } else if (key == "button") {
            if (v.is_null()) continue;
            if (!v.is_string()) return fail(std::string("\"button\" must be a string, found ") + typeName(v));
            if (!v.get_ref<const std::string&>().empty()) m.button = v.get<std::string>();
        } else if (key == "click") {
            if (!v.is_string()) return fail(std::string("\"click\" must be a string, found ") + typeName(v));
            m.click = v.get<std::string>();
        }
    }
    if (m.kind == PushMessageKind::InApp && !j.contains("click"))
        return fail("an inapp message needs \"click\"");
    return {std::move(m), {}};
}

} // namespace kb::sdk
