#include "ImageDecode.h"

#include "engine/core/Log.h"

#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The one compiled copy of stb_image in the engine, kept private to this file (static functions), so
// no other library's copy can clash with it. Only the two formats the game ships or downloads.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// A hard ceiling inside the decoder as well, for any path that does not ask for the size first.
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>

namespace kb {

namespace {
void refuse(std::string_view what, const std::string& why) {
    logWarning("cannot decode " + std::string(what) + " as an image: " + why);
}

// The stb_image that Debian ships (2.27) trusts the symbol counts of a JPEG's Huffman tables and writes
// up to 4080 values into a 256-entry table. Walking the segments first and refusing such tables (as
// later stb_image releases do) closes that hole; so does refusing segments that run past the end, which
// stb_image would read on as zeros, and scans that use tables never defined. Returns what is wrong, or null.
const char* jpegSegmentProblem(const uint8_t* d, size_t n) {
    // stb_image takes fill bytes (0xFF) before the start marker too.
    bool defined[2][4] = {}; // [DC, AC][table id]
    size_t i = 0;
    if (n < 2 || d[i++] != 0xFF) return nullptr;
    while (i < n && d[i] == 0xFF) ++i;
    if (i >= n || d[i++] != 0xD8) return nullptr; // not a JPEG: nothing to check here
    while (i < n) {
        if (d[i] != 0xFF) {
            // Entropy-coded data after a scan header: skip to the next real marker (0xFF00 is a stuffed
            // byte, 0xFFD0..D7 a restart marker inside the scan).
            ++i;
            continue;
        }
        while (i < n && d[i] == 0xFF) ++i; // fill bytes
        if (i >= n) break;
        const uint8_t m = d[i++];
        if (m == 0x00 || (m >= 0xD0 && m <= 0xD7) || m == 0x01 || m == 0xD8) continue;
        if (m == 0xD9) break; // end of image
        if (i + 2 > n) break;
        const size_t len = (static_cast<size_t>(d[i]) << 8) | d[i + 1];
        // stb_image reads missing bytes as zeros and would go on; a header cut short is damage.
        if (len < 2 || i + len > n) return "a segment runs past the end of the data";
        if (m == 0xC4) {
            size_t p = i + 2, end = i + len;
            while (p < end) {
                if (p + 17 > end) return "a Huffman table segment is cut short";
                size_t symbols = 0;
                for (size_t k = 1; k <= 16; ++k) symbols += d[p + k];
                if (symbols > 256) return "a Huffman table claims more than 256 symbols";
                const int kind = d[p] >> 4, id = d[p] & 15;
                if (kind <= 1 && id <= 3) defined[kind][id] = true;
                p += 17 + symbols;
            }
        } else if (m == 0xDA) {
            // A scan that decodes with a table never defined makes stb_image read uninitialised memory
            // as a table. DC coefficients (scans from 0) need DC tables, AC ones (scans past 0) AC tables.
            const size_t count = len >= 3 ? d[i + 2] : 0;
            if (len < 2 + 1 + 2 * count + 3) return "a scan header is cut short";
            const size_t tail = i + 3 + 2 * count;
            const bool dc = d[tail] == 0, ac = d[tail + 1] > 0;
            for (size_t c = 0; c < count; ++c) {
                const int tables = d[i + 3 + 2 * c + 1], dcId = tables >> 4, acId = tables & 15;
                if (dcId > 3 || acId > 3) return "a scan names a Huffman table that cannot exist";
                if ((dc && !defined[0][dcId]) || (ac && !defined[1][acId]))
                    return "a scan uses a Huffman table that was never defined";
            }
        }
        i += len;
    }
    return nullptr;
}

// stb_image grows its buffer to a PNG data chunk's declared length before it looks for the bytes, so a
// few bytes that claim a 2 GiB chunk cost 2 GiB: every chunk must fit in the data we actually have.
// Empty data chunks are legal but make stb_image copy zero bytes from a null buffer, so a PNG that has
// any is passed on without them (in `cleaned`). Returns what is wrong, or null.
const char* pngChunkProblem(const uint8_t* d, size_t n, std::vector<uint8_t>& cleaned) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n < 8 || std::memcmp(d, signature, 8) != 0) return nullptr; // not a PNG: nothing to check here
    std::vector<std::pair<size_t, size_t>> keep; // byte ranges of the chunks to pass on
    bool dropped = false;
    size_t i = 8;
    while (i + 8 <= n) {
        const size_t len = (static_cast<size_t>(d[i]) << 24) | (static_cast<size_t>(d[i + 1]) << 16) |
                           (static_cast<size_t>(d[i + 2]) << 8) | d[i + 3];
        if (len > n - i - 8 || n - i - 8 - len < 4) return "a chunk runs past the end of the data";
        const bool emptyData = len == 0 && std::memcmp(d + i + 4, "IDAT", 4) == 0;
        if (emptyData) dropped = true;
        else keep.emplace_back(i, 12 + len);
        i += 12 + len;
        if (std::memcmp(d + i - 8 - len, "IEND", 4) == 0) break;
    }
    if (dropped) {
        cleaned.assign(d, d + 8);
        for (auto [from, count] : keep) cleaned.insert(cleaned.end(), d + from, d + from + count);
        cleaned.insert(cleaned.end(), d + i, d + n);
    }
    return nullptr;
}
} // namespace

bool decodeImage(const uint8_t* data, size_t size, Texture& into, std::string_view what, int maxDimension) {
    if (!data || size == 0) {
        refuse(what, "there are no bytes");
        return false;
    }
    if (size > static_cast<size_t>(INT_MAX)) {
        refuse(what, "it is larger than " + std::to_string(INT_MAX) + " bytes");
        return false;
    }
    if (const char* problem = jpegSegmentProblem(data, size)) {
        refuse(what, std::string("the JPEG is damaged (") + problem + ")");
        return false;
    }
    std::vector<uint8_t> cleaned;
    if (const char* problem = pngChunkProblem(data, size, cleaned)) {
        refuse(what, std::string("the PNG is damaged (") + problem + ")");
        return false;
    }
    if (!cleaned.empty()) {
        data = cleaned.data();
        size = cleaned.size();
    }
    const int len = static_cast<int>(size);
    int w = 0, h = 0, channels = 0;
    // The header alone first, so an image that claims a huge size is refused before any memory goes to it.
    if (!stbi_info_from_memory(data, len, &w, &h, &channels)) {
        const char* reason = stbi_failure_reason();
        refuse(what, std::string("not a PNG or JPEG this decoder reads (") + (reason ? reason : "unknown") + ")");
        return false;
    }
    if (w <= 0 || h <= 0 || w > maxDimension || h > maxDimension) {
        refuse(what, std::to_string(w) + "x" + std::to_string(h) + " is over the limit of " +
                         std::to_string(maxDimension) + " pixels a side");
        return false;
    }
    int dw = 0, dh = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, len, &dw, &dh, &channels, 4);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        refuse(what, std::string("the image data is damaged (") + (reason ? reason : "unknown") + ")");
        return false;
    }
    if (dw != w || dh != h) {
        stbi_image_free(pixels);
        refuse(what, "its header and its data disagree about its size");
        return false;
    }
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    into.width = w;
    into.height = h;
    into.rgba.assign(pixels, pixels + bytes);
    ++into.version;
    stbi_image_free(pixels);
    return true;
}

void fillMissingImage(Texture& into, int width, int height) {
    width = width < 1 ? 1 : width;
    height = height < 1 ? 1 : height;
    into.width = width;
    into.height = height;
    into.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool magenta = ((x / 2) + (y / 2)) % 2 == 0;
            uint8_t* p = &into.rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = magenta ? 255 : 40;
            p[1] = magenta ? 0 : 40;
            p[2] = magenta ? 255 : 40;
            p[3] = 255;
        }
    ++into.version;
}

Texture* missingImageTexture(Assets& assets) {
    Texture* texture = assets.texture("missing image");
    if (texture->rgba.empty()) fillMissingImage(*texture, 8, 8);
    return texture;
}

} // namespace kb
