#pragma once
// The size of the page's drawing buffer for a canvas of `cssWidth` x `cssHeight` CSS pixels on a
// screen of `devicePixelRatio`: the device's own pixels where that is affordable, else fewer,
// scaled up by the browser. A phone's screen holds many more pixels than the game needs to look
// sharp, and every one of them is shaded in every frame: past kMaxPixelRatio, or past kMaxPixels
// in all, the frame would cost more than it shows.
#include <algorithm>
#include <cmath>

namespace kb {

struct CanvasPixels {
    int width = 1, height = 1;
    double ratio = 1; // drawing-buffer pixels per CSS pixel
};

inline constexpr double kMaxPixelRatio = 2.0;
inline constexpr double kMaxPixels = 1920.0 * 1080.0;

inline CanvasPixels canvasPixels(double cssWidth, double cssHeight, double devicePixelRatio) {
    CanvasPixels out;
    if (!(cssWidth >= 1) || !(cssHeight >= 1)) return out; // not laid out yet (or NaN)
    double ratio = std::clamp(std::isfinite(devicePixelRatio) ? devicePixelRatio : 1.0, 0.25, kMaxPixelRatio);
    const double css = cssWidth * cssHeight;
    if (css * ratio * ratio > kMaxPixels) ratio = std::sqrt(kMaxPixels / css);
    out.ratio = ratio;
    out.width = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
    out.height = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
    return out;
}

} // namespace kb
