#pragma once
// A small CPU canvas for the procedural sprite art: shapes given as signed-distance functions are
// composited with anti-aliased edges (premultiplied "over"), soft shadows and glows come from the
// same distances. Coordinates are in the current frame's units: setFrame() maps a square of
// `size` pixels at (x, y) to the unit square, setPixelFrame() makes one unit one pixel.
#include "ArtShapes.h"
#include "SpriteArt.h"

#include <atomic>
#include <cmath>
#include <vector>

namespace kb::art {

struct RGB {
    float r = 1, g = 1, b = 1;
    constexpr RGB operator*(float s) const { return {r * s, g * s, b * s}; }
};
struct RGBA {
    float r = 1, g = 1, b = 1, a = 1;
};
// A colour with alpha, straight (not premultiplied); components above 1 are clamped.
inline RGBA lin(RGB c, float a = 1) { return {std::min(c.r, 1.0f), std::min(c.g, 1.0f), std::min(c.b, 1.0f), a}; }
inline RGB lighten(RGB c, float t) { return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t}; }

class Painter {
public:
    Painter(int width, int height) : Painter(width, height, 0, height) {}
    // Rows [firstRow, firstRow + rows) of a `width` x `height` canvas, drawn with the whole canvas's
    // coordinates: bands of one picture drawn apart and put one under the other give the same
    // bytes as the picture drawn whole.
    Painter(int width, int height, int firstRow, int rows)
        : m_w(width), m_h(std::clamp(rows, 0, std::max(height - firstRow, 0))), m_y0(firstRow),
          m_px(static_cast<size_t>(width) * static_cast<size_t>(m_h) * 4, 0.0f) {}

    void setFrame(float x, float y, float size) { m_ox = x; m_oy = y; m_s = size; }
    void setPixelFrame() { setFrame(0, 0, 1); }
    float frameX() const { return m_ox; }
    float frameY() const { return m_oy; }
    float frameSize() const { return m_s; }

    template <class Sdf> void fill(Sdf sdf, RGBA c) {
        eachNear(sdf, 0.5f, [&](V p, float& r, float& g, float& b, float& a) { over(r, g, b, a, c, coverage(sdf(p))); });
    }
    // A vertical gradient from `top` at y0 to `bottom` at y1 (frame units).
    template <class Sdf> void fillGradient(Sdf sdf, RGBA top, RGBA bottom, float y0, float y1) {
        eachNear(sdf, 0.5f, [&](V p, float& r, float& g, float& b, float& a) {
            float t = y1 > y0 ? std::clamp((p.y - y0) / (y1 - y0), 0.0f, 1.0f) : 0.0f;
            RGBA c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t,
                   top.a + (bottom.a - top.a) * t};
            over(r, g, b, a, c, coverage(sdf(p)));
        });
    }
    template <class Sdf> void fillGradientUnits(Sdf sdf, RGBA top, RGBA bottom, float y0, float y1) {
        fillGradient(sdf, top, bottom, y0, y1);
    }
    template <class Sdf, class Shade> void fillShaded(Sdf sdf, Shade shade) {
        eachNear(sdf, 0.5f, [&](V p, float& r, float& g, float& b, float& a) { over(r, g, b, a, shade(p), coverage(sdf(p))); });
    }
    // A soft dark shadow of the shape, `blurPx` wide and moved `dropPx` down; draw it before the shape.
    template <class Sdf> void dropShadow(Sdf sdf, float alpha, float blurPx, float dropPx) {
        float blur = std::max(blurPx, 0.5f);
        auto moved = [&](V p) { return sdf(V{p.x, p.y - dropPx / m_s}); };
        eachNear(moved, blur, [&](V p, float& r, float& g, float& b, float& a) {
            float d = moved(p) * m_s;
            float t = 1.0f - smooth(-blur, blur, d);
            over(r, g, b, a, RGBA{0, 0, 0, alpha}, t);
        });
    }
    template <class Sdf> void dropShadowUnits(Sdf sdf, float alpha, float blurPx, float dropPx) {
        dropShadow(sdf, alpha, blurPx, dropPx);
    }
    // A glow of colour `c` fading out over `widthUnits` outside the shape.
    template <class Sdf> void glowUnits(Sdf sdf, RGBA c, float widthUnits) {
        float w = std::max(widthUnits * m_s, 0.5f);
        eachNear(sdf, w, [&](V p, float& r, float& g, float& b, float& a) {
            float d = sdf(p) * m_s;
            over(r, g, b, a, c, 1.0f - smooth(-w * 0.2f, w, d));
        });
    }

    ArtImage finish() const;

    // Whether fills, shadows and glows skip the tiles their shape cannot reach (on unless a check
    // compares against every pixel worked out; see eachNear()).
    static void setSkipsFarTiles(bool on);
    static bool skipsFarTiles();

private:
    static float smooth(float e0, float e1, float x) {
        float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
        return t * t * (3 - 2 * t);
    }
    // Pixel coverage of a shape whose distance at the pixel centre is `dUnits`.
    float coverage(float dUnits) const { return std::clamp(0.5f - dUnits * m_s, 0.0f, 1.0f); }
    static void over(float& r, float& g, float& b, float& a, const RGBA& c, float cov) {
        if (cov <= 0) return;
        float sa = c.a * cov;
        float k = 1 - sa;
        r = c.r * sa + r * k;
        g = c.g * sa + g * k;
        b = c.b * sa + b * k;
        a = sa + a * k;
    }
    template <class Fn> void each(Fn& fn) { eachIn(0, 0, m_w, m_h, fn); }
    // fn for each pixel of the band's rectangle [x0, x1) x [y0, y1), at the pixel's centre.
    template <class Fn> void eachIn(int x0, int y0, int x1, int y1, Fn& fn) {
        const float inv = 1.0f / m_s;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                float* q = &m_px[(static_cast<size_t>(y) * m_w + x) * 4];
                V p{(static_cast<float>(x) + 0.5f - m_ox) * inv, (static_cast<float>(y + m_y0) + 0.5f - m_oy) * inv};
                fn(p, q[0], q[1], q[2], q[3]);
            }
    }

    // each(), but only over the 8 x 8 tiles that may lie within `reachPx` pixels of the shape: fn
    // changes nothing farther out (no coverage, no shadow, no glow). The shapes' distances grow no
    // faster than the distance itself (exact distances, and their unions, intersections, offsets and
    // shells), so a tile whose centre is farther than its half-diagonal plus `reachPx` (and a pixel
    // of slack for rounding) from the shape is wholly out of reach: the same bytes, for a fraction
    // of the work on a picture made of many small shapes.
    template <class Sdf, class Fn> void eachNear(Sdf& sdf, float reachPx, Fn fn) {
        if (!skipsFarTiles()) {
            each(fn);
            return;
        }
        constexpr int kTile = 8;
        const float inv = 1.0f / m_s;
        for (int ty = 0; ty < m_h; ty += kTile) {
            const int y1 = std::min(ty + kTile, m_h);
            for (int tx = 0; tx < m_w; tx += kTile) {
                const int x1 = std::min(tx + kTile, m_w);
                const float w = static_cast<float>(x1 - tx), h = static_cast<float>(y1 - ty);
                V c{(static_cast<float>(tx) + w * 0.5f - m_ox) * inv, (static_cast<float>(ty + m_y0) + h * 0.5f - m_oy) * inv};
                if (sdf(c) * m_s >= reachPx + 0.5f * std::sqrt(w * w + h * h) + 1.0f) continue;
                eachIn(tx, ty, x1, y1, fn);
            }
        }
    }

    int m_w, m_h; // of this band
    int m_y0;     // the band's first row in the canvas
    std::vector<float> m_px; // premultiplied
    float m_ox = 0, m_oy = 0, m_s = 1;
};

} // namespace kb::art
