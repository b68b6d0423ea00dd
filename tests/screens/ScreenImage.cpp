/*
 * Turns a PNG on disk into RGBA bytes and boils a box of them down to one figure that a caller can
 * hold against a tolerance. load fills the image once and the measures only read it. Each measure
 * first cuts its box to the image with clamp, then walks it row by row through at(), which does no
 * bounds check of its own. Alpha is ignored throughout.
 */
#include "ScreenImage.h"

#include "engine/core/Assets.h"
#include "engine/platform/ImageDecode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace kb::test {

bool isGreen(int r, int g, int b) { return g > 120 && g > r + 50 && g > b + 40; }
bool isBlue(int r, int g, int b) { return b > 150 && r < 0.55 * b && b > g + 25; }
// The kinds overlap, so the shares of two kinds can add up to more than 1: (200, 145, 50) passes
// both this test and isOrange.
bool isYellow(int r, int g, int b) { return r > 180 && g > 0.7 * r && b < 0.6 * r; }
bool isRed(int r, int g, int b) { return r > 90 && g < 0.5 * r && b < 0.6 * r; }
bool isOrange(int r, int g, int b) { return r > 190 && g > 0.45 * r && g < 0.75 * r && b < 0.45 * r; }
bool isAdBlue(int r, int g, int b) {
    return std::abs(r - 41) < 40 && std::abs(g - 107) < 40 && std::abs(b - 242) < 35;
}

std::optional<ScreenImage> ScreenImage::load(const std::string& png, std::string& error) {
    std::ifstream in(png, std::ios::binary);
    if (!in) {
        error = "cannot read " + png;
        return std::nullopt;
    }
    // istreambuf_iterator copies raw bytes; a formatted read would skip those that look like
    // whitespace.
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Texture t;
    if (!decodeImage(bytes.data(), bytes.size(), t, png)) {
        error = png + " is not a PNG this decoder reads";
        return std::nullopt;
    }
    ScreenImage img;
    img.m_w = t.width;
    img.m_h = t.height;
    img.m_rgba = std::move(t.rgba);
    return img;
}

// A box wholly off the image collapses to an empty one: at a width of 960, x from 1000 to 1100
// becomes 960 to 960, and the loops over it never run.
Box ScreenImage::clamp(const Box& b) const {
    return {std::clamp(b.x0, 0, m_w), std::clamp(b.y0, 0, m_h), std::clamp(b.x1, 0, m_w),
            std::clamp(b.y1, 0, m_h)};
}

double ScreenImage::share(const Box& box, const PixelTest& test) const {
    Box b = clamp(box);
    long n = 0, hits = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x, ++n) {
            const uint8_t* p = at(x, y);
            if (test(p[0], p[1], p[2])) ++hits;
        }
    return n ? static_cast<double>(hits) / static_cast<double>(n) : 0;
}

Rgb ScreenImage::mean(const Box& box) const {
    Box b = clamp(box);
    Rgb m;
    long n = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x, ++n) {
            const uint8_t* p = at(x, y);
            m.r += p[0];
            m.g += p[1];
            m.b += p[2];
        }
    if (n) {
        m.r /= static_cast<double>(n);
        m.g /= static_cast<double>(n);
        m.b /= static_cast<double>(n);
    }
    return m;
}

double ScreenImage::luminanceSpread(const Box& box) const {
    Box b = clamp(box);
    double sum = 0, sum2 = 0;
    long n = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x, ++n) {
            const uint8_t* p = at(x, y);
            double l = Rgb{double(p[0]), double(p[1]), double(p[2])}.luminance();
            sum += l;
            sum2 += l * l;
        }
    if (!n) return 0;
    double m = sum / static_cast<double>(n);
    // Variance is the mean square less the squared mean: half 0 and half 200 give 20000 - 10000, a
    // spread of 100. Rounding can take a flat box just below zero, where sqrt would return NaN.
    return std::sqrt(std::max(0.0, sum2 / static_cast<double>(n) - m * m));
}

std::optional<std::pair<double, double>> ScreenImage::centroid(const Box& box, const PixelTest& test) const {
    Box b = clamp(box);
    double sx = 0, sy = 0;
    long hits = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
            const uint8_t* p = at(x, y);
            if (!test(p[0], p[1], p[2])) continue;
            // Summed in image coordinates, not relative to the box.
            sx += x;
            sy += y;
            ++hits;
        }
    if (!hits) return std::nullopt;
    return std::pair{sx / static_cast<double>(hits), sy / static_cast<double>(hits)};
}

double ScreenImage::meanDifference(const ScreenImage& other, const Box& box) const {
    // Cut to both images, so shots of different sizes are compared only where they overlap and
    // neither at() reads past its pixels.
    Box b = clamp(other.clamp(box));
    double sum = 0;
    long n = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x, ++n) {
            const uint8_t* p = at(x, y);
            const uint8_t* q = other.at(x, y);
            int d = 0;
            for (int c = 0; c < 3; ++c)
                d = std::max(d, std::abs(p[c] - q[c]));
            sum += d;
        }
    return n ? sum / static_cast<double>(n) : 0;
}

} // namespace kb::test
