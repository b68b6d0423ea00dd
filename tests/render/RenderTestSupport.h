/*
 * The header gives tests an opaque canvas to draw art on, numbers to check it by and a way to keep
 * it as a PNG. Art arrives as an ArtImage with premultiplied alpha; a nine-slice patch is first
 * stretched to its target size, then blended onto an RgbaImage, which is saved under a path from
 * artefactPath. Pixels are four bytes each, in rows from the top with no gap between them.
 */
#pragma once
// Image helpers for the render tests: an RGBA buffer with region statistics, compositing of
// sprite art, and the folder the tests leave their PNGs in.
#include "engine/platform/PngWriter.h"
#include "engine/render/SpriteArt.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kb::test {

// Creates the folder on each call, which does nothing if it exists, so a test can write its file
// without any setup. A folder that cannot be created throws.
inline std::string artefactPath(const std::string& file) {
    std::filesystem::create_directories(KB_ARTEFACT_DIR);
    return std::string(KB_ARTEFACT_DIR) + "/" + file;
}

// Means are on the 0 to 255 scale; everything stays 0 for a region with no pixels.
struct RegionStats {
    double meanR = 0, meanG = 0, meanB = 0;
    double fractionDiffering = 0; // share of pixels far from the reference colour
};

class RgbaImage {
public:
    RgbaImage() = default;
    RgbaImage(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 255) {}
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    // No bounds check: callers clip or clamp first.
    uint8_t* at(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    void fill(uint8_t r, uint8_t g, uint8_t b) {
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = r;
            rgba[i + 1] = g;
            rgba[i + 2] = b;
            rgba[i + 3] = 255;
        }
    }
    // x0 and y0 may be negative, as parts off the canvas are skipped. The canvas alpha is left
    // alone.
    void blendPremultiplied(const ArtImage& img, int x0, int y0) {
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                int dx = x0 + x, dy = y0 + y;
                if (dx < 0 || dy < 0 || dx >= width || dy >= height) continue;
                const uint8_t* s = img.at(x, y);
                uint8_t* d = at(dx, dy);
                int k = 255 - s[3];
                // With source 128 at alpha 128 over 100, k is 127 and the result is 128 + 49 =
                // 177. The cap stops a colour rounded one above its alpha from wrapping past 255.
                for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(std::min(255, s[c] + d[c] * k / 255));
            }
    }
    bool save(const std::string& path) const { return writePng(path, width, height, rgba.data()); }

    // Mean colour of a region (pixels, origin top-left) and how many pixels differ from `ref` by
    // more than `tolerance` in any channel.
    RegionStats region(int x0, int y0, int x1, int y1, const uint8_t ref[3] = nullptr, int tolerance = 24) const {
        RegionStats s;
        // x1 and y1 are exclusive.
        x0 = std::clamp(x0, 0, width);
        x1 = std::clamp(x1, 0, width);
        y0 = std::clamp(y0, 0, height);
        y1 = std::clamp(y1, 0, height);
        long n = 0, differing = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = at(x, y);
                s.meanR += p[0];
                s.meanG += p[1];
                s.meanB += p[2];
                ++n;
                if (ref && (std::abs(p[0] - ref[0]) > tolerance || std::abs(p[1] - ref[1]) > tolerance ||
                            std::abs(p[2] - ref[2]) > tolerance))
                    ++differing;
            }
        if (n > 0) {
            s.meanR /= static_cast<double>(n);
            s.meanG /= static_cast<double>(n);
            s.meanB /= static_cast<double>(n);
            s.fractionDiffering = static_cast<double>(differing) / static_cast<double>(n);
        }
        return s;
    }
};

// Stretches a nine-slice patch to w x h (nearest pixel), as the renderer does on the GPU.
inline ArtImage expandNineSlice(const ArtImage& src, int w, int h) {
    ArtImage out;
    out.width = w;
    out.height = h;
    out.rgba.resize(static_cast<size_t>(w) * h * 4);
    out.padLeft = src.padLeft;
    out.padRight = src.padRight;
    out.padTop = src.padTop;
    out.padBottom = src.padBottom;
    // Borders keep their size and only the middle stretches. For a 24 pixel source with borders of
    // 10 drawn at 100, 5 stays 5, 50 maps to 10 + 40 * 4 / 80 = 12, and 95 to 24 - 5 = 19.
    auto map = [](int v, int size, int lo, int hi, int srcSize) {
        if (v < lo) return v;
        if (v >= size - hi) return srcSize - (size - v);
        int midSrc = srcSize - lo - hi, midDst = size - lo - hi;
        return lo + (midDst > 0 ? (v - lo) * midSrc / midDst : 0);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sx = map(x, w, src.sliceLeft, src.sliceRight, src.width);
            int sy = map(y, h, src.sliceTop, src.sliceBottom, src.height);
            sx = std::clamp(sx, 0, src.width - 1);
            sy = std::clamp(sy, 0, src.height - 1);
            std::copy_n(src.at(sx, sy), 4, &out.rgba[(static_cast<size_t>(y) * w + x) * 4]);
        }
    return out;
}

} // namespace kb::test
