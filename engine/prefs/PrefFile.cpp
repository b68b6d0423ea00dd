/*
 * Turns a map of preference values into the text of a preference file and back. encode() writes
 * the entries in map order and closes them with their count and a checksum of what precedes.
 * decode() checks the frame first: header and version, then the end line, then the checksum, and
 * only after that reads the entries one by one. The first problem ends decoding with a reason and
 * no values. Both directions use isRawKeyByte(), so writer and reader agree on which key bytes are
 * escaped.
 */
#include "PrefFile.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace kb {
namespace {

constexpr std::string_view kMagic = "kerbloom-prefs ";
constexpr std::string_view kEndTag = "end ";

// Entry i is what the CRC register becomes after the eight bits of byte i are shifted out, so
// checksum() can take a whole byte per step. The shifts go right because the polynomial is in its
// reflected form.
constexpr std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

// Space must stay out of this range because decode() splits a line at its first space, and '%'
// because it opens an escape.
bool isRawKeyByte(unsigned char b) { return b >= 0x21 && b <= 0x7E && b != '%'; }

// Upper-case only: the encoder never writes lower case, so lower case is damage.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Canonical decimal: "0", or an optional '-' and digits without a leading zero.
bool parseInt32(std::string_view s, int32_t& out) {
    size_t i = 0;
    bool negative = false;
    if (!s.empty() && s[0] == '-') {
        negative = true;
        i = 1;
    }
    if (i >= s.size()) return false;
    if (s[i] == '0') {
        // Refuses "-0", "007" and "-05", so each number has one accepted spelling.
        if (negative || s.size() != 1) return false;
        out = 0;
        return true;
    }
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // Lets 2147483648 through for now, as "-2147483648" needs that magnitude before the sign
        // is applied; the range test below refuses it without the minus. Stopping here also keeps
        // a long run of digits from overflowing v.
        if (v > int64_t{INT32_MAX} + 1) return false;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// Canonical unsigned decimal, no larger than `limit`.
bool parseCount(std::string_view s, size_t limit, size_t& out) {
    if (s.empty() || (s[0] == '0' && s.size() != 1)) return false;
    size_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<size_t>(c - '0');
        // Tested after each digit, so v never exceeds limit * 10 + 9 and cannot wrap for the
        // limits decode() passes.
        if (v > limit) return false;
    }
    out = v;
    return true;
}

bool unescapeKey(std::string_view text, std::string& key) {
    key.clear();
    key.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            // Both hex digits must be there: in "a%4" the '%' is at index 1, and 1 + 2 reaches the
            // size, 3.
            if (i + 2 >= text.size()) return false;
            int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
            if (hi < 0 || lo < 0) return false;
            auto b = static_cast<unsigned char>(hi * 16 + lo);
            if (isRawKeyByte(b)) return false; // written raw by the encoder
            key.push_back(static_cast<char>(b));
            i += 2;
        } else if (isRawKeyByte(c)) {
            key.push_back(static_cast<char>(c));
        } else {
            return false;
        }
    }
    return true;
}

std::string hex8(uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

// ok stays false and values empty, so entries decode() has already collected are dropped with its
// own Decoded.
PrefFile::Decoded failure(std::string why) {
    PrefFile::Decoded d;
    d.why = std::move(why);
    return d;
}

std::string lineError(size_t line, std::string_view what) {
    return "line " + std::to_string(line) + " " + std::string(what);
}

} // namespace

uint32_t PrefFile::checksum(std::string_view bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (char ch : bytes) c = kCrcTable[(c ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string PrefFile::escapeKey(std::string_view key) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(key.size());
    for (char ch : key) {
        // Unsigned, because where char is signed a byte such as 0xC3 would be negative and index
        // outside kHex. 0xC3 becomes "%C3".
        auto b = static_cast<unsigned char>(ch);
        if (isRawKeyByte(b)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 0xF]);
        }
    }
    return out;
}

std::string PrefFile::encode(const PrefValues& values) {
    std::string out;
    out.reserve(32 + values.size() * 24);
    out += kMagic;
    out += std::to_string(kVersion);
    out += '\n';
    for (auto& [key, value] : values) {
        out += escapeKey(key);
        out += ' ';
        // An int32 takes at most 11 characters, as in "-2147483648", so to_chars cannot run out of
        // room and its error code needs no check.
        char buf[16];
        auto res = std::to_chars(buf, buf + sizeof buf, value);
        out.append(buf, res.ptr);
        out += '\n';
    }
    // Taken before the end line is appended; decode() hashes the same bytes, those before
    // endStart.
    uint32_t crc = checksum(out);
    out += kEndTag;
    out += std::to_string(values.size());
    out += ' ';
    out += hex8(crc);
    out += '\n';
    return out;
}

PrefFile::Decoded PrefFile::decode(std::string_view bytes) {
    if (bytes.empty()) return failure("the file is empty");
    if (bytes.size() > kMaxBytes)
        return failure("the file is too large: " + std::to_string(bytes.size()) + " bytes, the limit is " +
                       std::to_string(kMaxBytes));

    size_t headerEnd = bytes.find('\n');
    std::string_view header = bytes.substr(0, headerEnd);
    if (header.substr(0, kMagic.size()) != kMagic) {
        // A file that is just "kerb" was cut off inside the header; "kerb" followed by a newline,
        // or other text, is no preference file.
        if (headerEnd == std::string_view::npos && kMagic.substr(0, header.size()) == header)
            return failure("it is truncated inside its header");
        return failure("it is not a preference file (unknown header)");
    }
    if (headerEnd == std::string_view::npos) return failure("it is truncated inside its header");
    size_t version = 0;
    if (!parseCount(header.substr(kMagic.size()), 1000000, version))
        return failure("its header has no valid format version");
    if (version != static_cast<size_t>(kVersion))
        return failure("it has format version " + std::to_string(version) + ", this build reads version " +
                       std::to_string(kVersion));

    if (bytes.back() != '\n') return failure("it is truncated (its last line is incomplete)");
    // Here the header's newline is the last byte. Getting past this also means there are at least
    // two bytes, which the size() - 2 below needs.
    if (headerEnd == bytes.size() - 1) return failure("it is truncated (the end marker is missing)");
    // headerEnd < size - 1, so the search below finds headerEnd at the latest.
    size_t endStart = bytes.rfind('\n', bytes.size() - 2) + 1;
    std::string_view endLine = bytes.substr(endStart, bytes.size() - 1 - endStart);
    if (endLine.substr(0, kEndTag.size()) != kEndTag) return failure("it is truncated (the end marker is missing)");
    std::string_view endFields = endLine.substr(kEndTag.size());
    size_t space = endFields.find(' ');
    size_t count = 0;
    std::string_view crcText = space == std::string_view::npos ? std::string_view{} : endFields.substr(space + 1);
    // from_chars below relies on this check: eight hex digits always fit a uint32_t, so its result
    // is not tested.
    bool crcShapeOk = crcText.size() == 8;
    for (char c : crcText) crcShapeOk = crcShapeOk && isLowerHex(c);
    if (space == std::string_view::npos || !parseCount(endFields.substr(0, space), kMaxBytes, count) ||
        !crcShapeOk)
        return failure("its end marker is malformed");
    uint32_t stored = 0;
    std::from_chars(crcText.data(), crcText.data() + crcText.size(), stored, 16);
    uint32_t actual = checksum(bytes.substr(0, endStart));
    if (stored != actual)
        return failure("checksum mismatch: the file says " + hex8(stored) + ", its contents give " + hex8(actual));

    // The checksum matched, so what follows only fails for a file we did not write.
    Decoded d;
    // With no entries endStart is headerEnd + 1, so the body is empty and the loop is skipped.
    std::string_view body = bytes.substr(headerEnd + 1, endStart - headerEnd - 1);
    size_t lineNo = 1, entries = 0;
    std::string key;
    while (!body.empty()) {
        ++lineNo;
        size_t nl = body.find('\n'); // every line of body ends with '\n'
        std::string_view line = body.substr(0, nl);
        body.remove_prefix(nl + 1);
        size_t sp = line.find(' ');
        if (sp == std::string_view::npos) return failure(lineError(lineNo, "has no value"));
        if (!unescapeKey(line.substr(0, sp), key)) return failure(lineError(lineNo, "has a malformed key"));
        int32_t value = 0;
        if (!parseInt32(line.substr(sp + 1), value)) return failure(lineError(lineNo, "has a malformed value"));
        // Each key must be strictly greater than the one before, so a duplicate fails here just as
        // a wrong order does. The empty() test keeps rbegin() from being read at the first entry.
        if (!d.values.empty() && !(d.values.rbegin()->first < key))
            return failure(lineError(lineNo, "repeats a key or breaks the key order"));
        d.values.emplace_hint(d.values.end(), key, value);
        ++entries;
    }
    if (entries != count)
        return failure("it holds " + std::to_string(entries) + " entries but its end marker says " +
                       std::to_string(count));
    d.ok = true;
    return d;
}

} // namespace kb
