#pragma once
// The bytes of a preference file, and back.
//
//   kerbloom-prefs 1\n            magic and format version
//   <key> <value>\n               one line per key, keys in ascending byte order
//   end <count> <crc32>\n         entry count and CRC-32 of every byte above this line
//
// A key byte outside '!'..'~', and '%' itself, is written as %XX (upper-case hex), so
// a key may hold spaces, newlines, '%', UTF-8 or NUL and a line still splits at its
// first space. Values are canonical decimal int32. The decoder accepts only what the
// encoder writes, byte for byte: anything else (truncation, a flipped byte, garbage,
// a future format) is reported, never half-loaded.
#include "PrefStore.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kb {

class PrefFile {
public:
    static constexpr int kVersion = 1;
    // Larger files are refused unread (loading) and never written (saving): the game
    // keeps a dozen keys, so anything near this is damage, not data.
    static constexpr size_t kMaxBytes = size_t{16} << 20;

    struct Decoded {
        bool ok = false;
        PrefValues values; // empty unless ok
        std::string why;   // what is wrong, for the log line; empty when ok
    };

    static std::string encode(const PrefValues& values);
    [[nodiscard]] static Decoded decode(std::string_view bytes);

    // CRC-32 (IEEE 802.3, as zlib computes it).
    static uint32_t checksum(std::string_view bytes);
    // The key as it appears in the file.
    static std::string escapeKey(std::string_view key);
};

} // namespace kb
