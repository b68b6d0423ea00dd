/*
 * Turns simple solids into a flat list of triangles in which every three vertices form one face.
 * Shapes work out corner points and a rough outward direction, then hand them to quad() and tri(),
 * which settle the winding and drop empty triangles before emit() stores the vertices. The fan is
 * the exception: it calls emit() itself and must get the winding right on its own. The current
 * paint is shared state, stamped into each vertex as it is emitted, so a colour has to be set
 * before the shape it belongs to. build() copies the result and measures its bounds.
 */
#include "MeshBuilder.h"

#include <algorithm>
#include <cmath>

namespace kb {

namespace {
// Clamps to 0..1 and rounds to nearest: 0.5 gives 128, and 1.3 gives 255 instead of wrapping
// round.
uint8_t byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
// Packs the paint mode into one byte. Glow is spread over 1..254 so that it can't collide with the
// two fixed markers: 0.5 gives 1 + 127 = 128, and 1 gives 254. `paint` wins over any glow.
uint8_t kindOf(const Paint& p) {
    if (p.paint) return kPaintedColour;
    if (p.glow <= 0) return kFixedColour;
    return static_cast<uint8_t>(1 + std::lround(std::clamp(p.glow, 0.0f, 1.0f) * 253.0f));
}
} // namespace

void MeshBuilder::emit(Vec3 p, Vec3 n) {
    // Texture coordinates by projection on the plane the face mostly faces: a texture shows on any
    // mesh without authored coordinates.
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    float u, v;
    // The largest component of n picks the plane, with ties going to y and then x. One unit of
    // length is one texture repeat, and the 0.5 makes a unit box centred on the origin run from 0
    // to 1. The sign of n turns u or v so that opposite faces don't show the texture mirrored.
    if (ay >= ax && ay >= az) {
        u = p.x + 0.5f;
        v = (n.y > 0 ? -p.z : p.z) + 0.5f;
    } else if (ax >= az) {
        u = (n.x > 0 ? p.z : -p.z) + 0.5f;
        v = 0.5f - p.y;
    } else {
        u = (n.z > 0 ? -p.x : p.x) + 0.5f;
        v = 0.5f - p.y;
    }
    m_vertices.push_back({p.x, p.y, p.z, u, v, byte(m_paint.r), byte(m_paint.g), byte(m_paint.b), kindOf(m_paint)});
}

void MeshBuilder::tri(Vec3 a, Vec3 b, Vec3 c, Vec3 outward) {
    Vec3 n = (b - a).cross(c - a);
    // The cross product's length is twice the area. Returning before the first emit() keeps the
    // vertex count a multiple of three.
    if (n.length() < 1e-12f) return; // degenerate: nothing to see
    // Swapping two corners reverses the normal. Just the sign of the product counts, so `outward`
    // needs no unit length and may be rough, as long as it is not at right angles to the face.
    if (n.dot(outward) < 0) {
        std::swap(b, c);
        n = -n;
    }
    n = n.normalized();
    emit(a, n);
    emit(b, n);
    emit(c, n);
}

// Splits along a-c, so the corners must follow each other round the outline. Where two
// neighbouring corners coincide, tri() drops the empty half and one triangle remains.
void MeshBuilder::quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward) {
    tri(a, b, c, outward);
    tri(a, c, d, outward);
}

void MeshBuilder::box(Vec3 lo, Vec3 hi) {
    Vec3 p[8];
    // Bits 0, 1 and 2 of the index choose the high x, y and z: p[5] is high x, low y, high z. The
    // face directions below are fixed, so lo must not exceed hi on any axis, or those faces would
    // point inwards.
    for (int i = 0; i < 8; ++i) p[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    quad(p[0], p[2], p[6], p[4], {-1, 0, 0});
    quad(p[1], p[3], p[7], p[5], {1, 0, 0});
    quad(p[0], p[1], p[5], p[4], {0, -1, 0});
    quad(p[2], p[3], p[7], p[6], {0, 1, 0});
    quad(p[0], p[1], p[3], p[2], {0, 0, -1});
    quad(p[4], p[5], p[7], p[6], {0, 0, 1});
}

// In each profile point x holds z and y holds y. Sides and caps share the same corner function, so
// they meet exactly even when the width varies. Fewer than three points make no shape and add
// nothing.
void MeshBuilder::extrudeX(const std::vector<Vec2>& zy, float hwLow, float hwHigh, float yLow, float yHigh, float xc, bool capLow,
                           bool capHigh) {
    const size_t n = zy.size();
    if (n < 3) return;
    auto hw = [&](float y) {
        // How far y lies between the two levels, held to 0..1 outside them. From 1.0 at y = 0 to
        // 0.8 at y = 2, a point at y = 0.5 gets 0.95. If yHigh is not above yLow, hwLow applies
        // throughout and nothing is divided by zero.
        float t = yHigh > yLow ? std::clamp((y - yLow) / (yHigh - yLow), 0.0f, 1.0f) : 0.0f;
        return hwLow + (hwHigh - hwLow) * t;
    };
    Vec3 centre{xc, 0, 0};
    // The mean of the corners lies inside a convex profile, which is what lets it serve below to
    // tell outward from inward.
    for (auto& q : zy) {
        centre.y += q.y / static_cast<float>(n);
        centre.z += q.x / static_cast<float>(n);
    }
    auto at = [&](size_t i, float side) { return Vec3{xc + side * hw(zy[i].y), zy[i].y, zy[i].x}; };
    for (size_t i = 1; i + 1 < n; ++i) {
        if (capHigh) tri(at(0, 1), at(i, 1), at(i + 1, 1), {1, 0, 0});
        if (capLow) tri(at(0, -1), at(i, -1), at(i + 1, -1), {-1, 0, 0});
    }
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        Vec3 a = at(i, -1), b = at(j, -1), c = at(j, 1), d = at(i, 1);
        // Outward in the profile plane: away from the polygon's centre.
        Vec3 mid = (a + b + c + d) / 4.0f;
        Vec3 out{0, mid.y - centre.y, mid.z - centre.z};
        quad(a, b, c, d, out);
    }
}

namespace {
// A point `along` the axis through `c` and (s, t) across it, the two others in turn (x: y, z; y: x, z;
// z: x, y).
Vec3 onAxis(Vec3 c, char axis, float along, float s, float t) {
    switch (axis) {
    case 'x': return {c.x + along, c.y + s, c.z + t};
    case 'z': return {c.x + s, c.y + t, c.z + along};
    default: return {c.x + s, c.y + along, c.z + t};
    }
}
Vec3 axisDirection(char axis) { return axis == 'x' ? Vec3{1, 0, 0} : (axis == 'z' ? Vec3{0, 0, 1} : Vec3{0, 1, 0}); }
} // namespace

// `half` is half the length, so the solid spans -half..half about c. With one radius at zero it
// becomes a cone: one triangle of each side quad vanishes and that end gets no cap.
void MeshBuilder::cylinder(Vec3 c, char axis, float r0, float r1, float half, int segs, bool caps) {
    auto place = [&](float along, float s, float t) { return onAxis(c, axis, along, s, t); };
    Vec3 axisDir = axisDirection(axis);
    const float step = 2.0f * 3.14159265f / static_cast<float>(segs);
    for (int i = 0; i < segs; ++i) {
        float a0 = step * static_cast<float>(i), a1 = step * static_cast<float>(i + 1);
        Vec3 p0 = place(-half, std::cos(a0) * r0, std::sin(a0) * r0), p1 = place(-half, std::cos(a1) * r0, std::sin(a1) * r0);
        Vec3 q0 = place(half, std::cos(a0) * r1, std::sin(a0) * r1), q1 = place(half, std::cos(a1) * r1, std::sin(a1) * r1);
        // Direction through the middle of the segment, taken at radius 1 so that it keeps its
        // length when an end radius is 0.
        Vec3 mid = place(0, std::cos((a0 + a1) * 0.5f), std::sin((a0 + a1) * 0.5f)) - c;
        quad(p0, p1, q1, q0, mid);
        if (caps) {
            if (r0 > 0) tri(place(-half, 0, 0), p0, p1, -axisDir);
            if (r1 > 0) tri(place(half, 0, 0), q0, q1, axisDir);
        }
    }
}

void MeshBuilder::disc(Vec3 c, float radius, int segs, bool up) {
    const float step = 2.0f * 3.14159265f / static_cast<float>(segs);
    for (int i = 0; i < segs; ++i) {
        float a0 = step * static_cast<float>(i), a1 = step * static_cast<float>(i + 1);
        tri(c, {c.x + std::cos(a0) * radius, c.y, c.z + std::sin(a0) * radius},
            {c.x + std::cos(a1) * radius, c.y, c.z + std::sin(a1) * radius}, {0, up ? 1.0f : -1.0f, 0});
    }
}

void MeshBuilder::sphere(Vec3 c, float radius, int rings, int segs) {
    const float pi = 3.14159265f;
    // Ring 0 is the +y pole and ring `rings` the -y pole; with 8 rings, ring 4 is the equator.
    auto pt = [&](int ring, int seg) {
        float th = pi * static_cast<float>(ring) / static_cast<float>(rings);
        float ph = 2 * pi * static_cast<float>(seg) / static_cast<float>(segs);
        return Vec3{c.x + radius * std::sin(th) * std::cos(ph), c.y + radius * std::cos(th), c.z + radius * std::sin(th) * std::sin(ph)};
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segs; ++s) {
            Vec3 a = pt(r, s), b = pt(r, s + 1), d = pt(r + 1, s), e = pt(r + 1, s + 1);
            // At the poles one of the two is degenerate and tri() drops it.
            triAway(a, b, e, c);
            triAway(a, e, d, c);
        }
}

// Angles start at +z and turn towards +x, and y0 and y1 are heights above c.y. Each edge is
// computed as a fraction of the whole arc, so rounding doesn't build up: -150 to 150 in 30
// segments gives 10 degree steps.
void MeshBuilder::arcWall(Vec3 c, float radius, float y0, float y1, float a0, float a1, int segs, bool facingIn) {
    for (int i = 0; i < segs; ++i) {
        float t0 = (a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(segs)) * kDegToRad;
        float t1 = (a0 + (a1 - a0) * static_cast<float>(i + 1) / static_cast<float>(segs)) * kDegToRad;
        Vec3 p0{c.x + std::sin(t0) * radius, c.y + y0, c.z + std::cos(t0) * radius};
        Vec3 p1{c.x + std::sin(t1) * radius, c.y + y0, c.z + std::cos(t1) * radius};
        Vec3 q0{p0.x, c.y + y1, p0.z}, q1{p1.x, c.y + y1, p1.z};
        Vec3 radial = Vec3{std::sin((t0 + t1) * 0.5f), 0, std::cos((t0 + t1) * 0.5f)};
        quad(p0, p1, q1, q0, facingIn ? -radial : radial);
    }
}

void MeshBuilder::ring(Vec3 c, char axis, float rIn, float rOut, float half, int segs) {
    auto place = [&](float along, float s, float t) { return onAxis(c, axis, along, s, t); };
    Vec3 axisDir = axisDirection(axis);
    const float step = 2.0f * 3.14159265f / static_cast<float>(segs);
    for (int i = 0; i < segs; ++i) {
        float a0 = step * static_cast<float>(i), a1 = step * static_cast<float>(i + 1);
        float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        Vec3 radial = place(0, std::cos((a0 + a1) * 0.5f), std::sin((a0 + a1) * 0.5f)) - c;
        // The two flat faces, then below them the outer wall facing away from the axis and the
        // inner wall facing towards it. rIn must be below rOut for those directions to hold.
        for (float side : {-1.0f, 1.0f}) {
            // A face: the band between the two radii.
            Vec3 p0 = place(side * half, c0 * rIn, s0 * rIn), p1 = place(side * half, c1 * rIn, s1 * rIn);
            Vec3 q0 = place(side * half, c0 * rOut, s0 * rOut), q1 = place(side * half, c1 * rOut, s1 * rOut);
            quad(p0, p1, q1, q0, axisDir * side);
        }
        quad(place(-half, c0 * rOut, s0 * rOut), place(-half, c1 * rOut, s1 * rOut), place(half, c1 * rOut, s1 * rOut),
             place(half, c0 * rOut, s0 * rOut), radial);
        quad(place(-half, c0 * rIn, s0 * rIn), place(-half, c1 * rIn, s1 * rIn), place(half, c1 * rIn, s1 * rIn),
             place(half, c0 * rIn, s0 * rIn), -radial);
    }
}

void MeshBuilder::yawedBox(Vec3 base, Vec3 size, float yawDeg) {
    float a = yawDeg * kDegToRad, ca = std::cos(a), sa = std::sin(a);
    // Turns about the base centre, then shifts: at 90 degrees the box's own +z side points along
    // +x. Heights are unaffected, since the turn is about y.
    auto at = [&](float x, float y, float z) { return Vec3{base.x + x * ca + z * sa, base.y + y, base.z - x * sa + z * ca}; };
    float hx = size.x / 2, hz = size.z / 2, h = size.y;
    Vec3 p[8];
    for (int i = 0; i < 8; ++i) p[i] = at((i & 1) ? hx : -hx, (i & 2) ? h : 0, (i & 4) ? hz : -hz);
    Vec3 mid = at(0, h / 2, 0);
    // p[0] and p[6] are opposite corners of this face, so their sum less twice the box's centre
    // points straight out of it at any yaw. The top and bottom don't turn and keep fixed
    // directions.
    quad(p[0], p[2], p[6], p[4], p[0] + p[6] - mid * 2.0f);
    quad(p[1], p[3], p[7], p[5], p[1] + p[7] - mid * 2.0f);
    quad(p[0], p[1], p[5], p[4], {0, -1, 0});
    quad(p[2], p[3], p[7], p[6], {0, 1, 0});
    quad(p[0], p[1], p[3], p[2], p[0] + p[3] - mid * 2.0f);
    quad(p[4], p[5], p[7], p[6], p[4] + p[7] - mid * 2.0f);
}

void MeshBuilder::fan(Vec3 c, const std::vector<float>& radii, const std::vector<float>& levels, int segs) {
    // Levels need one entry more than radii: levels[0] is the centre and levels[k + 1] belongs to
    // radii[k]. Radii {1, 2} with levels {1, 0.5, 0} fade from full colour through half at 1 to
    // black at 2.
    if (radii.empty() || levels.size() != radii.size() + 1) return;
    const float step = 2.0f * 3.14159265f / static_cast<float>(segs);
    const Paint base = m_paint;
    auto vertex = [&](Vec3 p, float level) {
        // tri() would give all three corners one colour, so each vertex sets its own paint here.
        // The original is kept in `base` and put back at the end, or the next shape would take the
        // last dimmed colour.
        m_paint = {base.r * level, base.g * level, base.b * level, base.paint, base.glow};
        emit(p, {0, 1, 0});
    };
    for (int i = 0; i < segs; ++i) {
        float a0 = step * static_cast<float>(i), a1 = step * static_cast<float>(i + 1);
        // Counter-clockwise seen from above: (b - a) x (c - a) points up.
        auto at = [&](float r, float a) { return Vec3{c.x + std::cos(a) * r, c.y, c.z - std::sin(a) * r}; };
        for (size_t k = 0; k < radii.size(); ++k) {
            // The innermost band is a plain triangle to the centre, the others are two triangles
            // each. Radii must increase, or the outer bands would turn face down.
            float r0 = k == 0 ? 0 : radii[k - 1], r1 = radii[k];
            if (k == 0) {
                vertex(c, levels[0]);
                vertex(at(r1, a0), levels[1]);
                vertex(at(r1, a1), levels[1]);
            } else {
                vertex(at(r0, a0), levels[k]);
                vertex(at(r1, a0), levels[k + 1]);
                vertex(at(r1, a1), levels[k + 1]);
                vertex(at(r0, a0), levels[k]);
                vertex(at(r1, a1), levels[k + 1]);
                vertex(at(r0, a1), levels[k]);
            }
        }
    }
    m_paint = base;
}

MeshData MeshBuilder::build() const {
    MeshData d;
    d.vertices = m_vertices;
    if (m_vertices.empty()) return d;
    // Starting from the first vertex instead of zero keeps the box tight for a mesh that doesn't
    // contain the origin. An empty mesh has returned above with default bounds.
    d.boundsMin = d.boundsMax = {m_vertices[0].x, m_vertices[0].y, m_vertices[0].z};
    for (auto& v : m_vertices) {
        d.boundsMin = {std::min(d.boundsMin.x, v.x), std::min(d.boundsMin.y, v.y), std::min(d.boundsMin.z, v.z)};
        d.boundsMax = {std::max(d.boundsMax.x, v.x), std::max(d.boundsMax.y, v.y), std::max(d.boundsMax.z, v.z)};
    }
    return d;
}

} // namespace kb
