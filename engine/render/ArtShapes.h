#pragma once
// Signed distances of the 2D shapes the sprite art is built from: negative inside, in whatever
// unit the points are given in. Exact where cheap (circle, box, segment, polygon), a close bound
// elsewhere (ellipse); combining them with min (union) and max(a, -b) (cut-out) keeps them usable
// for anti-aliased coverage.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>

namespace kb::art {

struct V {
    float x = 0, y = 0;
    V operator+(V o) const { return {x + o.x, y + o.y}; }
    V operator-(V o) const { return {x - o.x, y - o.y}; }
    V operator*(float s) const { return {x * s, y * s}; }
};
inline float dot(V a, V b) { return a.x * b.x + a.y * b.y; }
inline float len(V a) { return std::sqrt(dot(a, a)); }

// Turns `p` about `c` by `deg` degrees (y down: positive turns clockwise on screen).
inline V rotate(V p, V c, float deg) {
    float a = deg * 3.14159265f / 180.0f, s = std::sin(a), co = std::cos(a);
    V d = p - c;
    return {c.x + d.x * co - d.y * s, c.y + d.x * s + d.y * co};
}

inline float sdCircle(V p, V c, float r) { return len(p - c) - r; }

inline float sdEllipse(V p, V c, V r) {
    V d = p - c;
    float k0 = len({d.x / r.x, d.y / r.y});
    float k1 = len({d.x / (r.x * r.x), d.y / (r.y * r.y)});
    if (k1 <= 1e-6f) return -std::min(r.x, r.y);
    return k0 * (k0 - 1.0f) / k1;
}

// A rectangle centred on `c` with half extents `half` and corner radius `r`.
inline float sdBox(V p, V c, V half, float r) {
    r = std::min({r, half.x, half.y});
    V q{std::fabs(p.x - c.x) - half.x + r, std::fabs(p.y - c.y) - half.y + r};
    V m{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return len(m) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// A capsule: the segment a-b thickened by `r`.
inline float sdSegment(V p, V a, V b, float r) {
    V pa = p - a, ba = b - a;
    float dd = dot(ba, ba);
    float h = dd > 0 ? std::clamp(dot(pa, ba) / dd, 0.0f, 1.0f) : 0.0f;
    return len(pa - ba * h) - r;
}

// A simple polygon, either winding.
inline float sdPolyOf(V p, const V* pts, size_t n) {
    float d = dot(p - pts[0], p - pts[0]);
    float s = 1;
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        V vi = pts[i], vj = pts[j];
        V e = vj - vi, w = p - vi;
        float ee = dot(e, e);
        V b = w - e * (ee > 0 ? std::clamp(dot(w, e) / ee, 0.0f, 1.0f) : 0.0f);
        d = std::min(d, dot(b, b));
        bool c1 = p.y >= vi.y, c2 = p.y < vj.y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}
inline float sdPoly(V p, std::initializer_list<V> pts) { return sdPolyOf(p, pts.begin(), pts.size()); }

inline float sdRing(V p, V c, float r, float halfThickness) { return std::fabs(len(p - c) - r) - halfThickness; }

// Part of a ring from angle a0 to a1 (degrees, measured from +x towards +y, i.e. clockwise on screen).
inline float sdArc(V p, V c, float r, float halfThickness, float a0, float a1) {
    constexpr float kRad = 3.14159265f / 180.0f;
    V d = p - c;
    float ang = std::atan2(d.y, d.x) / kRad;
    float span = a1 - a0;
    float rel = std::fmod(ang - a0, 360.0f);
    if (rel < 0) rel += 360.0f;
    if (rel <= span) return std::fabs(len(d) - r) - halfThickness;
    V e0{c.x + r * std::cos(a0 * kRad), c.y + r * std::sin(a0 * kRad)};
    V e1{c.x + r * std::cos(a1 * kRad), c.y + r * std::sin(a1 * kRad)};
    return std::min(len(p - e0), len(p - e1)) - halfThickness;
}

// A star with `n` points, the first pointing up.
inline float sdStar(V p, V c, float outer, float inner, int n) {
    V pts[24];
    int m = std::min(n, 12) * 2;
    for (int i = 0; i < m; ++i) {
        float a = (-90.0f + 180.0f * static_cast<float>(i) / static_cast<float>(m / 2)) * 3.14159265f / 180.0f;
        float r = (i % 2 == 0) ? outer : inner;
        pts[i] = {c.x + r * std::cos(a), c.y + r * std::sin(a)};
    }
    return sdPolyOf(p, pts, static_cast<size_t>(m));
}

} // namespace kb::art
