#pragma once
// A screenshot read back from its PNG, and the measures the screen tests judge it by: share of
// pixels of a kind of colour in a box, mean colour, spread of brightness, difference between two
// shots. Boxes are in pixels of the shot, origin top-left, right and bottom edges excluded.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kb::test {

struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool intersects(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

struct Rgb {
    double r = 0, g = 0, b = 0;
    double luminance() const { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }
};

using PixelTest = std::function<bool(int r, int g, int b)>;

// Colour kinds, loose enough for shading, gradients and filtering.
bool isGreen(int r, int g, int b);  // the green buttons and the full fuel bar
bool isBlue(int r, int g, int b);   // the blue buttons and the logo
bool isYellow(int r, int g, int b); // gold: titles, stars, locks, the garage's arrows
bool isRed(int r, int g, int b);    // car paint, the fuel can
bool isOrange(int r, int g, int b); // the orange buttons
bool isAdBlue(int r, int g, int b); // the stand-in ad network's banner fill

class ScreenImage {
  public:
    static std::optional<ScreenImage> load(const std::string& png, std::string& error);

    int width() const { return m_w; }
    int height() const { return m_h; }

    double share(const Box& box, const PixelTest& test) const;
    Rgb mean(const Box& box) const;
    // Standard deviation of the pixels' luminance: near zero on a blank or flat frame.
    double luminanceSpread(const Box& box) const;
    // Centre of the pixels that pass `test` (nothing when none do).
    std::optional<std::pair<double, double>> centroid(const Box& box, const PixelTest& test) const;
    // Mean over the box of the largest per-channel difference between the two shots.
    double meanDifference(const ScreenImage& other, const Box& box) const;

    Box whole() const { return {0, 0, m_w, m_h}; }

  private:
    const uint8_t* at(int x, int y) const { return &m_rgba[(static_cast<size_t>(y) * m_w + x) * 4]; }
    Box clamp(const Box& b) const;
    int m_w = 0, m_h = 0;
    std::vector<uint8_t> m_rgba;
};

} // namespace kb::test
