#pragma once
// Encodes RGBA pixels as a PNG (8-bit RGBA, stored deflate blocks), so tests can make exact images of any
// size and know every pixel they should decode to.
#include <cstdint>
#include <string>
#include <vector>

namespace kb::test {

inline uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void putBE32(std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
}

inline void pngChunk(std::string& out, const char* kind, const std::string& data) {
    putBE32(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(kind, 4) + data;
    out += body;
    putBE32(out, crc32(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
}

// `rgba` holds width * height * 4 bytes, rows top to bottom. The header may claim another size than the
// pixels have (`claimWidth`/`claimHeight` > 0), to make images that lie about themselves.
inline std::string encodePng(int width, int height, const std::vector<uint8_t>& rgba, int claimWidth = 0,
                             int claimHeight = 0) {
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0'); // filter: none
        raw.append(reinterpret_cast<const char*>(rgba.data()) + static_cast<size_t>(y) * width * 4,
                   static_cast<size_t>(width) * 4);
    }
    std::string z = "\x78\x01";
    size_t pos = 0;
    do {
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<char>(n & 0xFF));
        z.push_back(static_cast<char>(n >> 8));
        z.push_back(static_cast<char>(~n & 0xFF));
        z.push_back(static_cast<char>((~n >> 8) & 0xFF));
        z.append(raw, pos, n);
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    putBE32(z, (b << 16) | a);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    putBE32(ihdr, static_cast<uint32_t>(claimWidth > 0 ? claimWidth : width));
    putBE32(ihdr, static_cast<uint32_t>(claimHeight > 0 ? claimHeight : height));
    ihdr += std::string("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA, deflate, no interlace
    pngChunk(png, "IHDR", ihdr);
    pngChunk(png, "IDAT", z);
    pngChunk(png, "IEND", "");
    return png;
}

// A deterministic pattern: every pixel differs from its neighbours in every channel.
inline std::vector<uint8_t> patternPixels(int width, int height) {
    std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>(x * 41 + y * 7);
            p[1] = static_cast<uint8_t>(y * 67 + x * 3);
            p[2] = static_cast<uint8_t>((x ^ y) * 29);
            p[3] = static_cast<uint8_t>(255 - (x + y) * 13);
        }
    return px;
}

} // namespace kb::test
