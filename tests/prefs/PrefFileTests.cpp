// The file format on its own: what is written, what is accepted, what is refused.
#include "PrefTestFiles.h"

#include "engine/prefs/PrefFile.h"

#include <gtest/gtest.h>

#include <climits>

using namespace kb;
using namespace kb::test;

namespace {

// Pins the text format from both directions: what encode() writes must decode to the same values,
// and damaged or hand-written bytes must come back with ok false and a reason in why. sample()
// supplies the well-formed file that several tests cut short, alter or extend. Bodies written by
// hand go through sealedFile(), which adds the header and end marker, so the verdict depends on
// the entry lines. The tests share only constant data and can run in any order.
PrefValues sample() {
    return {{"Music", 3}, {"Respawn", 4}, {"coins", 12345}, {"gadi3", 2}, {"level", 60}, {"neg", -17}};
}

TEST(PrefFile, WritesTheDocumentedLayout) {
    std::string bytes = PrefFile::encode({{"coins", 50}, {"level", -1}});
    std::string body = "kerbloom-prefs 1\ncoins 50\nlevel -1\n";
    // Eight hex digits plus the terminating NUL; %08x keeps leading zeros, so the checksum field
    // has a fixed width.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", PrefFile::checksum(body));
    // The checksum covers the header and the entry lines but not the end line that carries it.
    EXPECT_EQ(bytes, body + "end 2 " + crc + "\n");
}

TEST(PrefFile, ChecksumIsStandardCrc32) {
    // The check value of CRC-32/ISO-HDLC, so other tools can verify a file.
    EXPECT_EQ(PrefFile::checksum("123456789"), 0xCBF43926u);
    EXPECT_EQ(PrefFile::checksum(""), 0u);
}

TEST(PrefFile, EmptyStoreRoundTrips) {
    std::string bytes = PrefFile::encode({});
    auto d = PrefFile::decode(bytes);
    ASSERT_TRUE(d.ok) << d.why;
    EXPECT_TRUE(d.values.empty());
}

TEST(PrefFile, ValuesRoundTripIncludingTheInt32Extremes) {
    PrefValues v = sample();
    // The magnitude of INT32_MIN does not fit in an int32, so a parser that read the digits first
    // and negated afterwards would overflow here.
    v["min"] = INT32_MIN;
    v["max"] = INT32_MAX;
    v["zero"] = 0;
    auto d = PrefFile::decode(PrefFile::encode(v));
    ASSERT_TRUE(d.ok) << d.why;
    EXPECT_EQ(d.values, v);
}

// Keys hold any bytes; each must survive and the line must still be one line.
struct OddKey {
    const char* what;
    // A std::string carries its length, so a key may contain a NUL; the row that does passes the
    // length 3 explicitly.
    std::string key;
};
// Keys must differ from row to row. The row "%41" shows why the percent sign itself is escaped: it
// is written as %2541, since a bare %41 would read back as "A".
const OddKey kOddKeys[] = {
    {"empty", ""},
    {"space", " "},
    {"inner space", "a b"},
    {"percent", "%"},
    {"looks escaped", "%41"},
    {"newline", "\n"},
    {"crlf", "line\r\n"},
    {"tab", "\t"},
    {"equals", "key=value"},
    {"looks like the end marker", "end 0 00000000"},
    {"looks like the header", "kerbloom-prefs 1"},
    {"utf-8", "m\xC3\xBCnze"},
    {"high byte", "\xFF\xFE"},
    {"control", "\x01\x1F\x7F"},
    {"nul inside", std::string("a\0b", 3)},
    {"long", std::string(5000, 'k')},
    {"upper case twin", "LEVEL"},
    {"lower case twin", "level"},
};

TEST(PrefFile, OddKeysRoundTripAndStayOnOneLine) {
    PrefValues v;
    int i = 0;
    // Each key gets its row number as value, so two keys swapped or merged on the way show up as a
    // mismatch.
    for (auto& k : kOddKeys) v[k.key] = ++i;
    ASSERT_EQ(v.size(), std::size(kOddKeys)) << "two rows share a key";
    std::string bytes = PrefFile::encode(v);
    auto d = PrefFile::decode(bytes);
    ASSERT_TRUE(d.ok) << d.why;
    EXPECT_EQ(d.values, v);
    // Header, one line per key, end marker.
    EXPECT_EQ(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')), v.size() + 2);
    for (auto& k : kOddKeys) {
        SCOPED_TRACE(k.what);
        std::string escaped = PrefFile::escapeKey(k.key);
        for (char c : escaped) {
            auto b = static_cast<unsigned char>(c);
            // A raw space would end the key early, because the first space on a line separates key
            // from value. The unsigned cast makes a byte such as 0xC3 print as 195 where plain
            // char is signed.
            EXPECT_TRUE(b > 0x20 && b < 0x7F) << "raw byte " << int(b) << " in " << escaped;
        }
    }
}

// Every way the encoder's output can be cut short is refused.
TEST(PrefFile, EveryTruncationIsRefused) {
    std::string bytes = PrefFile::encode(sample());
    // Runs from the empty file up to the one lacking just its final newline; the complete file is
    // left out because it is valid.
    for (size_t n = 0; n < bytes.size(); ++n) {
        auto d = PrefFile::decode(std::string_view(bytes).substr(0, n));
        EXPECT_FALSE(d.ok) << "accepted the first " << n << " of " << bytes.size() << " bytes";
        EXPECT_FALSE(d.why.empty());
        // Entries that were intact before the cut must not leak out of a refused file.
        EXPECT_TRUE(d.values.empty());
    }
}

// Every single-byte change anywhere in the file is refused, whatever the bits.
TEST(PrefFile, EveryChangedByteIsRefused) {
    std::string good = PrefFile::encode(sample());
    // No mask is zero, so each one really changes the byte. 0x20 swaps letter case, turning a
    // checksum digit 'a' into 'A', which must be refused even though it means the same number.
    const unsigned char masks[] = {0x01, 0x02, 0x10, 0x20, 0x80, 0xFF, 0x5A};
    for (size_t pos = 0; pos < good.size(); ++pos) {
        for (unsigned char m : masks) {
            std::string bad = good;
            bad[pos] = static_cast<char>(static_cast<unsigned char>(bad[pos]) ^ m);
            auto d = PrefFile::decode(bad);
            EXPECT_FALSE(d.ok) << "accepted byte " << pos << " xor " << int(m);
        }
    }
}

struct Refused {
    // Label for SCOPED_TRACE, so a failure names its row.
    const char* what;
    // A whole file in the first table that uses this type, but only the entry lines in the second,
    // where the loop seals them.
    std::string bytes;
    const char* whyContains;
};

TEST(PrefFile, RefusesDamageWithAReason) {
    std::string good = PrefFile::encode(sample());
    // Cutting at find("end ") relies on no sample key putting that text earlier in the file. The
    // wrong-checksum row drops the last 9 bytes, eight digits and a newline, before adding its
    // own.
    const Refused cases[] = {
        {"empty", "", "empty"},
        {"garbage", "\x89PNG\r\n\x1a\n some picture", "not a preference file"},
        {"all zeros", std::string(200, '\0'), "not a preference file"},
        {"header cut", "kerbloom-pr", "truncated inside its header"},
        {"header only", "kerbloom-prefs 1\n", "end marker is missing"},
        {"last newline missing", good.substr(0, good.size() - 1), "last line is incomplete"},
        {"end marker missing", good.substr(0, good.find("end ")), "end marker is missing"},
        {"newer version", sealedFile("a 1\n", 2), "format version 2"},
        {"version zero", sealedFile("a 1\n", 0), "format version 0"},
        {"version not a number", "kerbloom-prefs x\nend 0 00000000\n", "no valid format version"},
        {"too large", std::string(PrefFile::kMaxBytes + 1, 'x'), "too large"},
        {"checksum wrong", good.substr(0, good.size() - 9) + "00000000\n", "checksum mismatch"},
        {"checksum upper case", "kerbloom-prefs 1\nend 0 FFFFFFFF\n", "end marker is malformed"},
        {"count missing", "kerbloom-prefs 1\nend \n", "end marker is malformed"},
        {"line after the end marker", good + "a 1\n", "end marker is missing"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = PrefFile::decode(c.bytes);
        EXPECT_FALSE(d.ok);
        EXPECT_NE(d.why.find(c.whyContains), std::string::npos) << d.why;
    }
}

// Lines the encoder never writes are refused even under a correct checksum: a file
// that parses is byte for byte what encode() gives for its values.
TEST(PrefFile, RefusesAnythingTheEncoderWouldNotWrite) {
    // Each row breaks one rule of the single permitted spelling. In "abc  1" the key ends at the
    // first space, which leaves " 1" as the value, and that is malformed.
    const Refused cases[] = {
        {"needless escape", "%41 1\n", "malformed key"},
        {"lower-case escape", "%0a 1\n", "malformed key"},
        {"escape cut short", "a%2 1\n", "malformed key"},
        {"raw tab in key", "a\tb 1\n", "malformed key"},
        {"raw high byte in key", "\xC3\xBC 1\n", "malformed key"},
        {"no value", "abc\n", "has no value"},
        {"empty value", "abc \n", "malformed value"},
        {"two spaces", "abc  1\n", "malformed value"},
        {"trailing space", "abc 1 \n", "malformed value"},
        {"carriage return", "abc 1\r\n", "malformed value"},
        {"plus sign", "abc +1\n", "malformed value"},
        {"leading zero", "abc 007\n", "malformed value"},
        {"minus zero", "abc -0\n", "malformed value"},
        {"lone minus", "abc -\n", "malformed value"},
        {"above int32", "abc 2147483648\n", "malformed value"},
        {"below int32", "abc -2147483649\n", "malformed value"},
        {"far above int32", "abc 99999999999999999999999\n", "malformed value"},
        {"keys out of order", "b 1\na 2\n", "key order"},
        {"key repeated", "a 1\na 2\n", "repeats a key"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Sealing gives the body a matching count and checksum, so the refusal has to come from
        // the line itself.
        auto d = PrefFile::decode(sealedFile(c.bytes));
        EXPECT_FALSE(d.ok);
        EXPECT_NE(d.why.find(c.whyContains), std::string::npos) << d.why;
    }
}

TEST(PrefFile, EndMarkerCountMustMatch) {
    std::string text = "kerbloom-prefs 1\na 1\nb 2\n";
    char crc[9];
    // Computed over the real two-entry text, so the count of 3 is the only thing wrong.
    std::snprintf(crc, sizeof crc, "%08x", PrefFile::checksum(text));
    auto d = PrefFile::decode(text + "end 3 " + crc + "\n");
    EXPECT_FALSE(d.ok);
    EXPECT_NE(d.why.find("holds 2 entries but its end marker says 3"), std::string::npos) << d.why;
}

TEST(PrefFile, AcceptsTheEdgesOfWhatTheEncoderWrites) {
    struct Accepted {
        const char* what;
        std::string body;
        PrefValues values;
    };
    // The last row shows that order follows the decoded key as unsigned bytes: 0x42, 0x61, 0xC3.
    // Sorted as written, "%C3" would come first, since '%' is 0x25.
    const Accepted cases[] = {
        {"empty key", " 5\n", {{"", 5}}},
        {"escaped space", "%20 -1\n", {{" ", -1}}},
        {"escaped percent", "%25 0\n", {{"%", 0}}},
        {"escaped nul", "a%00b 7\n", {{std::string("a\0b", 3), 7}}},
        {"int32 min", "m -2147483648\n", {{"m", INT32_MIN}}},
        {"int32 max", "m 2147483647\n", {{"m", INT32_MAX}}},
        {"byte order, not locale order", "B 1\na 2\n%C3 3\n", {{"B", 1}, {"a", 2}, {"\xC3", 3}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = sealedFile(c.body);
        auto d = PrefFile::decode(file);
        ASSERT_TRUE(d.ok) << d.why;
        EXPECT_EQ(d.values, c.values);
        // Encoding again must reproduce the file exactly, which proves the accepted spelling is
        // the one the encoder uses.
        EXPECT_EQ(PrefFile::encode(d.values), file);
    }
}

} // namespace
