/*
 * Turns the bytes of one push message into a checked PushMessage, and a PushMessage back into JSON
 * text. parsePushMessage() tests the size, hands the text to parsePushJson(), then checks the
 * shape, the kind and each field in turn; the first failed check ends the work with one error
 * line. parsePushJson() drives a builder through nlohmann's SAX interface, so the nesting limit
 * applies while the tree grows. Text from outside is reduced to printable ASCII before it enters
 * an error.
 */
#include "PushMessage.h"

#include <exception>
#include <utility>
#include <vector>

namespace kb::sdk {

namespace {

using Json = nlohmann::ordered_json;

PushParseResult fail(std::string why) { return {std::nullopt, std::move(why)}; }

// Nesting depth over the raw text, outside strings. The parser enforces the limit by itself; this
// scan only makes a document that is both too deep and malformed further in count as too deep.
bool tooDeep(std::string_view text, int limit) {
    // Depth counts containers open right now, not in total: with limit 2, "[[],[]]" peaks at 2 and
    // passes, while "[[[" returns true at the third bracket.
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            // An escaped character can't end the string. In "a\"[" the second quote is skipped, so
            // the bracket after it is still text and isn't counted.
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
    // rfind with position 0 is a starts-with test, so a "] " inside some other message is not
    // taken for the end of the prefix.
    if (auto p = what.find("] "); what.rfind("[json.exception", 0) == 0 && p != std::string::npos)
        what = what.substr(p + 2);
    // Works byte by byte to keep the error on one line: a newline becomes one '?', a two-byte
    // UTF-8 character becomes two.
    for (char& c : what) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7f) c = '?';
    }
    return what;
}

const char* typeName(const Json& j) { return j.type_name(); }

// Builds the tree as nlohmann's own DOM parser does (a later duplicate key replaces the value and
// keeps the first one's place), but stops at the first container past the depth limit.
class DepthLimitedBuilder {
  public:
    explicit DepthLimitedBuilder(int maxDepth) : m_maxDepth(maxDepth) {}

    // The parser calls these methods in document order; returning true lets it go on, and false
    // ends the parse at once.
    bool null() { return add(Json(nullptr)); }
    bool boolean(bool b) { return add(Json(b)); }
    bool number_integer(Json::number_integer_t n) { return add(Json(n)); }
    bool number_unsigned(Json::number_unsigned_t n) { return add(Json(n)); }
    bool number_float(Json::number_float_t n, const Json::string_t&) { return add(Json(n)); }
    bool string(Json::string_t& s) { return add(Json(std::move(s))); }
    bool binary(Json::binary_t& b) { return add(Json::binary(std::move(b))); }
    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool key(Json::string_t& k) {
        // operator[] adds a null slot for a new key and returns the existing one for a repeated
        // key. The value that follows is written through this pointer.
        m_slot = &(*m_open.back())[k];
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    // Reached for malformed text and also for a number too large for a double, such as 1e999. Both
    // end the parse with an error but leave m_tooDeep false.
    bool parse_error(std::size_t, const std::string&, const Json::exception& e) {
        m_error = "not valid JSON: " + parseErrorText(e);
        return false;
    }

    Json& root() { return m_root; }
    const std::string& error() const { return m_error; }
    bool tooDeep() const { return m_tooDeep; }

  private:
    // The next value goes to the root, the end of the open array, or the slot of the last key.
    Json* place(Json&& j) {
        if (m_open.empty()) {
            m_root = std::move(j);
            return &m_root;
        }
        Json& top = *m_open.back();
        if (top.is_array()) {
            // Returns the element's address inside the array, so that open() can go on filling a
            // nested container where it lies.
            top.push_back(std::move(j));
            return &top.back();
        }
        *m_slot = std::move(j);
        return m_slot;
    }
    bool add(Json&& j) {
        place(std::move(j));
        return true;
    }
    bool open(Json::value_t type) {
        // Tested before the container is added: with a limit of 16, the sixteenth opens while
        // m_open holds 15, and the seventeenth is refused. A limit of 0 still accepts a lone
        // scalar.
        if (static_cast<int>(m_open.size()) >= m_maxDepth) {
            m_tooDeep = true;
            m_error = "nested deeper than " + std::to_string(m_maxDepth) + " levels";
            return false;
        }
        m_open.push_back(place(Json(type)));
        return true;
    }
    bool close() {
        m_open.pop_back();
        return true;
    }

    int m_maxDepth;
    Json m_root;
    // These pointers stay valid because only the innermost container grows. Its parents can't
    // reallocate until it is closed and popped, and an element that has been closed is no longer
    // pointed to from here.
    std::vector<Json*> m_open; // the containers open at this point, outermost first
    // Set anew by each key, so a slot left over from a nested object is never written once that
    // object has closed.
    Json* m_slot = nullptr;
    std::string m_error;
    bool m_tooDeep = false;
};

// Outside text inside a log line: short, printable, one line.
std::string printable(std::string_view s) {
    constexpr size_t kMax = 40;
    std::string out = "\"";
    // The cut is at 40 bytes: a 45-byte string shows its first 40 and then "...", inside the
    // quotes.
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

// The match is exact and case-sensitive, and must accept the same three words that
// pushMessageKindName() writes, or toJson() output could not be read back.
std::optional<PushMessageKind> parsePushMessageKind(std::string_view text) {
    if (text == "receive") return PushMessageKind::Receive;
    if (text == "open") return PushMessageKind::Open;
    if (text == "inapp") return PushMessageKind::InApp;
    return std::nullopt;
}

// Writes only the fields parsePushMessage() allows for the kind, since it rejects a message with
// any other. A button set on a Receive message is therefore left out.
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
    // An indent of -1 gives a single line. The replace handler puts U+FFFD in place of invalid
    // UTF-8, where the default handler would throw.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

PushJsonResult parsePushJson(std::string_view text, int maxDepth) {
    DepthLimitedBuilder builder(maxDepth);
    PushJsonResult r;
    try {
        // sax_parse is strict by default: text after the first complete value, as in "{} x", is an
        // error too.
        if (Json::sax_parse(text.begin(), text.end(), &builder)) {
            r.value = std::move(builder.root());
            return r;
        }
        r.error = builder.error().empty() ? "not valid JSON" : builder.error();
    } catch (const std::exception& e) {
        r.error = "not valid JSON: " + parseErrorText(e);
    }
    r.tooDeep = builder.tooDeep();
    return r;
}

PushParseResult parsePushMessage(std::string_view text) {
    if (text.size() > PushMessage::kMaxBytes)
        return fail("too large (" + std::to_string(text.size()) + " bytes; the limit is " +
                    std::to_string(PushMessage::kMaxBytes) + ")");
    PushJsonResult parsed = parsePushJson(text, PushMessage::kMaxDepth);
    // For "[x" followed by seventeen "[", the parser stops at the x with a syntax error; the scan
    // goes on, passes 16 and changes the answer to too deep.
    if (!parsed.value && !parsed.tooDeep && tooDeep(text, PushMessage::kMaxDepth))
        return fail("nested deeper than " + std::to_string(PushMessage::kMaxDepth) + " levels");
    if (!parsed.value) return fail(std::move(parsed.error));
    const Json& j = *parsed.value;
    if (!j.is_object()) return fail(std::string("expected a JSON object, found ") + typeName(j));

    // The kind is looked up before the loop because it decides which other fields are allowed, and
    // keys may come in any order.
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
            // Null counts as left out, so the body keeps its empty default.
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
            // Null is not let through here, unlike in the optional fields: it fails with "found
            // null".
            if (!v.is_string()) return fail(std::string("\"click\" must be a string, found ") + typeName(v));
            m.click = v.get<std::string>();
        }
    }
    // Asks the tree rather than testing m.click for emptiness, because an empty "click" string is
    // accepted and only a missing one is an error.
    if (m.kind == PushMessageKind::InApp && !j.contains("click"))
        return fail("an inapp message needs \"click\"");
    return {std::move(m), {}};
}

} // namespace kb::sdk
