/*
 * Builds low-polygon props, grounds and skyline rings in code and hands each finished mesh, with
 * its name, to a callback. Small helpers add shapes to a MeshBuilder, whose colour is set before
 * the shapes it applies to; one function per mesh combines them and returns the result, mostly
 * through a common finishing step that marks how it is to be drawn. Skylines are laid out by angle
 * round the origin with a seeded number sequence, so the order of the draws is part of their
 * design. Each ring is then cut into angular sectors before it is handed over.
 */
#include "SceneryMeshes.h"

#include "MeshLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace kb {

namespace {

constexpr float kPi = 3.14159265f;

// The same sequence on every run, so every skyline is the same wherever the game runs.
struct Dice {
    // The seed is the whole state and each draw moves it on, so one draw added or removed in a
    // mesh changes whatever is drawn after it there.
    uint32_t state;
    float next() {
        state = state * 1664525u + 1013904223u;
        // Drops the low 8 bits, the least random of this kind of generator, and divides the
        // remaining 24 by 2^24. A float holds 24 bits exactly, so the result is at least 0 and
        // below 1.
        return static_cast<float>(state >> 8) / 16777216.0f;
    }
    float in(float lo, float hi) { return lo + (hi - lo) * next(); }
    // Because next() stays below 1, a chance of 1 always succeeds and a chance of 0 never does.
    bool chance(float p) { return next() < p; }
};

struct Rgb {
    float r, g, b;
};

void fixedColour(MeshBuilder& b, Rgb c) { b.fixed(c.r, c.g, c.b); }

// A point at `radius` from the origin at `angle` (radians, 0 = +z, growing towards +x).
Vec3 polar(float radius, float angle, float y = 0) { return {std::sin(angle) * radius, y, std::cos(angle) * radius}; }

// An ellipsoid made of flat facets; `lowerHalf` false leaves out the part below its centre (a dune).
void ellipsoid(MeshBuilder& b, Vec3 c, float rx, float ry, float rz, int rings, int segs, bool lowerHalf = true) {
    // Ring 0 is the top pole and ring `rings` the bottom one; seg == segs comes back to the start
    // and closes the shape.
    auto pt = [&](int ring, int seg) {
        float th = kPi * static_cast<float>(ring) / static_cast<float>(rings);
        float ph = 2 * kPi * static_cast<float>(seg) / static_cast<float>(segs);
        return Vec3{c.x + rx * std::sin(th) * std::cos(ph), c.y + ry * std::cos(th), c.z + rz * std::sin(th) * std::sin(ph)};
    };
    // Rings are halved as integers, so `rings` must be even for the cut to fall on the equator: 6
    // stops after 3, at exactly a quarter turn from the pole.
    int lastRing = lowerHalf ? rings : rings / 2;
    for (int r = 0; r < lastRing; ++r)
        for (int s = 0; s < segs; ++s) {
            Vec3 p0 = pt(r, s), p1 = pt(r, s + 1), q0 = pt(r + 1, s), q1 = pt(r + 1, s + 1);
            // Each facet is split along p0-q1 and turned away from the centre. At the top pole p0
            // and p1 coincide, so this triangle has no area and the other one alone forms the cap.
            b.triAway(p0, p1, q1, c);
            b.triAway(p0, q1, q0, c);
        }
}

// A cone or frustum standing on `base`.
void frustum(MeshBuilder& b, Vec3 base, float r0, float r1, float height, int segs) {
    // The cylinder is given by its middle and half its height, hence the lift by height / 2. An r1
    // of 0 makes a cone.
    b.cylinder({base.x, base.y + height / 2, base.z}, 'y', r0, r1, height / 2, segs);
}

// A broadleaf tree `size` times the "tree" mesh's, its canopy in the current colour.
void broadleaf(MeshBuilder& b, Vec3 at, float size, Paint canopy, Dice& d) {
    b.fixed(0.36f, 0.25f, 0.16f);
    // At size 1 the trunk ends at 2.6 while the canopy starts at 3.5 - 1.35 = 2.15, so its top is
    // buried in the leaves and no gap shows.
    frustum(b, at, 0.15f * size, 0.1f * size, 2.6f * size, 6);
    b.setPaint(canopy);
    ellipsoid(b, {at.x, at.y + 3.5f * size, at.z}, 1.5f * size, 1.35f * size, 1.5f * size, 4, 7);
    // One draw turns the smaller upper crown to a random side, 0.6 off the trunk's axis; it is the
    // only random part of the tree.
    float a = d.in(0, 2 * kPi);
    ellipsoid(b, {at.x + std::sin(a) * 0.6f * size, at.y + 4.4f * size, at.z + std::cos(a) * 0.6f * size}, 0.95f * size,
              0.85f * size, 0.95f * size, 4, 6);
}

// Three cones overlap like skirts: at size 1 they span 0.8 to 3.2, 2.0 to 4.3 and 3.2 to 5.4, each
// narrower than the one below. The trunk reaches 1.0 and so ends inside the lowest.
void conifer(MeshBuilder& b, Vec3 at, float size, Paint needles) {
    b.fixed(0.33f, 0.23f, 0.15f);
    frustum(b, at, 0.16f * size, 0.12f * size, 1.0f * size, 5);
    b.setPaint(needles);
    frustum(b, {at.x, at.y + 0.8f * size, at.z}, 1.6f * size, 0, 2.4f * size, 7);
    frustum(b, {at.x, at.y + 2.0f * size, at.z}, 1.25f * size, 0, 2.3f * size, 7);
    frustum(b, {at.x, at.y + 3.2f * size, at.z}, 0.9f * size, 0, 2.2f * size, 7);
}

// Trees far off, in few facets: a trunk without ends, one canopy; cones without bases.
void farBroadleaf(MeshBuilder& b, Vec3 at, float size, Paint canopy) {
    b.fixed(0.36f, 0.25f, 0.16f);
    b.cylinder({at.x, at.y + 1.3f * size, at.z}, 'y', 0.16f * size, 0.11f * size, 1.3f * size, 4, false);
    b.setPaint(canopy);
    // Three rings of six make this canopy, against two ellipsoids with four rings each in the near
    // tree. It hangs down to 2.1 at size 1 and hides the open top of the trunk at 2.6.
    ellipsoid(b, {at.x, at.y + 3.7f * size, at.z}, 1.7f * size, 1.6f * size, 1.7f * size, 3, 6);
}

void farConifer(MeshBuilder& b, Vec3 at, float size, Paint needles) {
    b.fixed(0.33f, 0.23f, 0.15f);
    b.cylinder({at.x, at.y + 0.5f * size, at.z}, 'y', 0.16f * size, 0.12f * size, 0.5f * size, 4, false);
    b.setPaint(needles);
    // The cones are placed by their middles: at size 1 they span 0.8 to 3.4 and 2.4 to 5.4, the
    // same total height as the near conifer with one cone fewer.
    b.cylinder({at.x, at.y + 2.1f * size, at.z}, 'y', 1.6f * size, 0, 1.3f * size, 6, false);
    b.cylinder({at.x, at.y + 3.9f * size, at.z}, 'y', 1.1f * size, 0, 1.5f * size, 6, false);
}

// A flat leaf seen from both sides.
void leaf(MeshBuilder& b, Vec3 root, Vec3 mid, Vec3 tip, Vec3 side) {
    Vec3 l = mid - side, r = mid + side;
    // The two halves meet along the line from root to tip; `mid` is no vertex itself and only
    // places the side corners. Each half is added twice with opposite facing directions, so that
    // neither side vanishes when back faces are left out.
    Vec3 up = (l - root).cross(tip - root);
    b.tri(root, l, tip, up);
    b.tri(root, tip, r, up);
    b.tri(root, l, tip, -up);
    b.tri(root, tip, r, -up);
}

// A tapered tube from p0 to p1.
void tube(MeshBuilder& b, Vec3 p0, Vec3 p1, float r0, float r1, int segs) {
    Vec3 axis = (p1 - p0).normalized();
    // Any direction across the axis will do for `u`, but a cross product with a nearly parallel
    // vector shrinks towards zero. Within about 26 degrees of vertical (cosine 0.9) the x axis is
    // therefore used in place of y. The points p0 and p1 must differ.
    Vec3 u = std::fabs(axis.y) < 0.9f ? axis.cross({0, 1, 0}).normalized() : axis.cross({1, 0, 0}).normalized();
    // Both inputs are unit vectors at right angles, so `v` needs no normalizing.
    Vec3 v = axis.cross(u);
    Vec3 mid = (p0 + p1) / 2;
    for (int i = 0; i < segs; ++i) {
        float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segs), a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segs);
        Vec3 d0 = u * std::cos(a0) + v * std::sin(a0), d1 = u * std::cos(a1) + v * std::sin(a1);
        // The sides face along the average of their two edge directions. No end caps are made, so
        // the ends have to be covered by a neighbour.
        b.quad(p0 + d0 * r0, p0 + d1 * r0, p1 + d1 * r1, p1 + d0 * r1, (d0 + d1) * 0.5f + (p0 - mid) * 0.0f);
    }
}

void palmTree(MeshBuilder& b, Vec3 at, float size, Paint fronds, float lean) {
    b.fixed(0.55f, 0.45f, 0.3f);
    Vec3 prev = at;
    for (int i = 1; i <= 6; ++i) {
        float t = static_cast<float>(i) / 6;
        // The bend grows with the square of the height: at lean 1 and size 1 the trunk is 0.33 off
        // at half height and 1.3 at the top, 6 up. A negative lean bends it the other way.
        Vec3 next{at.x + lean * 1.3f * t * t * size, at.y + 6.0f * t * size, at.z};
        // The start radius is the previous segment's end radius, since t - 1/6 is the previous t,
        // so the joints have no step. The trunk narrows from 0.21 to 0.21 * 0.65, about 0.137.
        tube(b, prev, next, 0.21f * size * (1 - 0.35f * (t - 1.0f / 6)), 0.21f * size * (1 - 0.35f * t), 6);
        prev = next;
    }
    Vec3 top = prev;
    b.fixed(0.42f, 0.34f, 0.22f);
    // A small crown covers the open end of the last tube and the point where the fronds meet.
    ellipsoid(b, top, 0.3f * size, 0.3f * size, 0.3f * size, 3, 5);
    b.setPaint(fronds);
    for (int k = 0; k < 9; ++k) {
        float a = static_cast<float>(k) * 2 * kPi / 9 + 0.3f;
        // Fronds alternate between a high and a low arch. With nine of them the last and the first
        // are both high.
        float rise = k % 2 == 0 ? 0.45f : 0.15f;
        // `side` is `dir` turned a quarter turn in the ground plane, so a frond is 0.64 wide at
        // size 1 whichever way it points.
        Vec3 dir{std::sin(a), 0, std::cos(a)}, side{std::cos(a) * 0.32f * size, 0, -std::sin(a) * 0.32f * size};
        leaf(b, top, top + dir * (1.1f * size) + Vec3{0, rise * size, 0}, top + dir * (2.3f * size) + Vec3{0, -1.2f * size, 0}, side);
    }
}

// A box standing on `base`, turned so that its local +z points away from the ring's middle.
void ringBox(MeshBuilder& b, float radius, float angle, Vec3 size) {
    // The radius is that of the box's middle, so callers add half the depth to line up the near
    // faces. The yaw is in degrees while angles elsewhere here are in radians.
    b.yawedBox(polar(radius, angle), size, angle * 180.0f / kPi);
}

// Windows on the face of a ring box that looks at the ring's middle; some glow at night, some stay dark.
void windows(MeshBuilder& b, float radius, float angle, Vec3 size, float spacingX, float spacingY, float lit, Dice& d) {
    // The panes sit 0.06 in front of the near face; in the same plane as the wall they would
    // flicker against it.
    Vec3 centre = polar(radius - size.z / 2 - 0.06f, angle);
    Vec3 along{std::cos(angle), 0, -std::sin(angle)}, in = -polar(1, angle);
    // Leaves 1.5 of the width and 2.5 of the height free, but makes at least one window each way.
    // A face 20 wide with a spacing of 3.2 gives 18.5 / 3.2 = 5.78, so 5 columns, centred at -6.4,
    // -3.2, 0, 3.2 and 6.4.
    int cols = std::max(1, static_cast<int>((size.x - 1.5f) / spacingX));
    int rows = std::max(1, static_cast<int>((size.y - 2.5f) / spacingY));
    float w = spacingX * 0.55f, h = spacingY * 0.5f;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col) {
            float x = (static_cast<float>(col) - static_cast<float>(cols - 1) / 2) * spacingX;
            float y = 1.8f + static_cast<float>(row) * spacingY;
            Vec3 c = centre + along * x + Vec3{0, y, 0};
            // A lit window takes a second draw for its brightness and a dark one does not, so
            // changing `lit` or the spacing also reshuffles the buildings placed later in the same
            // ring.
            float glow = d.chance(lit) ? d.in(0.55f, 1.0f) : 0.02f;
            b.glowing(0.2f, 0.25f, 0.32f, glow);
            b.quad(c - along * (w / 2), c + along * (w / 2), c + along * (w / 2) + Vec3{0, h, 0}, c - along * (w / 2) + Vec3{0, h, 0},
                   in);
        }
}

// A house with a pitched roof, its ridge along the ring.
void house(MeshBuilder& b, float radius, float angle, float width, float depth, float wallH, Rgb wall, Rgb roof, Dice& d) {
    fixedColour(b, wall);
    ringBox(b, radius, angle, {width, wallH, depth});
    Vec3 c = polar(radius, angle), along{std::cos(angle), 0, -std::sin(angle)}, out = polar(1, angle);
    // The roof rises 0.35 of the depth, 2.8 for a house 8 deep, and overhangs the walls by 0.3 at
    // the ends and 0.4 at the eaves.
    float roofH = depth * 0.35f, hw = width / 2 + 0.3f, hd = depth / 2 + 0.4f;
    // The e points are the eaves towards the ring's middle, the f points the eaves behind, and the
    // r points the ends of the ridge.
    Vec3 e0 = c - along * hw - out * hd + Vec3{0, wallH, 0}, e1 = c + along * hw - out * hd + Vec3{0, wallH, 0};
    Vec3 f0 = c - along * hw + out * hd + Vec3{0, wallH, 0}, f1 = c + along * hw + out * hd + Vec3{0, wallH, 0};
    Vec3 r0 = c - along * hw + Vec3{0, wallH + roofH, 0}, r1 = c + along * hw + Vec3{0, wallH + roofH, 0};
    fixedColour(b, roof);
    // A point inside the roof space. Directions taken from it to the slopes and gables lead
    // outwards, which gives each face its facing side.
    Vec3 mid = c + Vec3{0, wallH + roofH * 0.4f, 0};
    b.quad(e0, e1, r1, r0, (e0 + r1) / 2 - mid);
    b.quad(f0, f1, r1, r0, (f0 + r1) / 2 - mid);
    fixedColour(b, wall);
    b.triAway(e0, f0, r0, mid);
    b.triAway(e1, f1, r1, mid);
    windows(b, radius, angle, {width, wallH + 0.6f, depth}, 2.6f, 2.6f, 0.7f, d);
}

// Sets the draw flags after the build, `weathered` in every case. The light pool, the coin and the
// two car glows call build() themselves so as not to get that flag here.
MeshData finish(MeshBuilder& b, Surface surface = Surface::Plain, bool flat = false, bool distant = false) {
    MeshData m = b.build();
    m.surface = surface;
    m.flat = flat;
    m.weathered = true;
    m.distant = distant;
    return m;
}

// ---- the lot's furniture ------------------------------------------------------------------------

MeshData wall() {
    // The wall fills a unit cube standing on y = 0, so an object's scale is its size. The foot and
    // the cap are fractions of the height: on a wall 3 high the foot is 0.18. Only the middle
    // takes the renderer's colour.
    MeshBuilder b;
    b.fixed(0.42f, 0.42f, 0.41f);
    b.box({-0.5f, 0, -0.5f}, {0.5f, 0.06f, 0.5f});
    b.painted(0.72f, 0.72f, 0.7f);
    b.box({-0.5f, 0.06f, -0.5f}, {0.5f, 0.93f, 0.5f});
    b.fixed(0.86f, 0.86f, 0.83f);
    b.box({-0.5f, 0.93f, -0.5f}, {0.5f, 1, 0.5f});
    return finish(b, Surface::Panels);
}

MeshData sandstoneWall() {
    // Also a unit cube to be scaled, with a thin darker course at 0.3 to 0.36 and a cap from 0.9
    // up. The paint has to be set again after the course, because a colour holds until the next
    // one is chosen.
    MeshBuilder b;
    b.painted(0.84f, 0.7f, 0.5f);
    b.box({-0.5f, 0, -0.5f}, {0.5f, 0.3f, 0.5f});
    b.fixed(0.7f, 0.55f, 0.38f);
    b.box({-0.5f, 0.3f, -0.5f}, {0.5f, 0.36f, 0.5f});
    b.painted(0.84f, 0.7f, 0.5f);
    b.box({-0.5f, 0.36f, -0.5f}, {0.5f, 0.9f, 0.5f});
    b.fixed(0.72f, 0.57f, 0.4f);
    b.box({-0.5f, 0.9f, -0.5f}, {0.5f, 1, 0.5f});
    return finish(b);
}

MeshData hedge() {
    MeshBuilder b;
    // A fixed-colour foot fills the lowest tenth, so tinting the hedge changes its leaves alone.
    b.fixed(0.44f, 0.4f, 0.36f);
    b.box({-0.5f, 0, -0.5f}, {0.5f, 0.1f, 0.5f});
    b.painted(0.24f, 0.45f, 0.2f);
    b.box({-0.5f, 0.1f, -0.5f}, {0.5f, 1, 0.5f});
    return finish(b, Surface::Leaves);
}

// Runs along x, its back (the wall's side) at z = 0 and its face towards -z.
MeshData kerb(Surface surface) {
    MeshBuilder b;
    b.painted(0.74f, 0.74f, 0.72f);
    // The outline is 0.2 deep and 0.13 tall, with its front top edge cut off between 0.09 and
    // 0.13. The run is one unit long, from -0.5 to 0.5, and can be stretched along x.
    b.extrudeX({{0, 0}, {-0.2f, 0}, {-0.2f, 0.09f}, {-0.16f, 0.13f}, {0, 0.13f}}, 0.5f, 0.5f, 0, 0.13f);
    return finish(b, surface);
}

MeshData lampPost() {
    MeshBuilder b;
    b.painted(0.3f, 0.32f, 0.35f);
    b.box({-0.18f, 0, -0.18f}, {0.18f, 0.35f, 0.18f});
    // The pole's middle is at 3.2 with a half height of 2.85, so it starts on top of the foot at
    // 0.35 and ends at 6.05, just above the arm.
    b.cylinder({0, 3.2f, 0}, 'y', 0.08f, 0.055f, 2.85f, 8);
    b.box({-0.04f, 5.9f, -0.05f}, {0.04f, 6.0f, 1.55f});
    b.box({-0.2f, 5.82f, 1.3f}, {0.2f, 6.02f, 2.0f});
    b.glowing(0.92f, 0.92f, 0.88f, 1);
    // The lens hangs from the underside of the head at 5.82. Its middle is at z = 1.65, so the
    // light sits that far in front of the pole.
    b.box({-0.16f, 5.79f, 1.36f}, {0.16f, 5.82f, 1.94f});
    return finish(b);
}

// A pool of lamp light on the ground, 1 m in radius: bright in the middle, gone at the rim.
MeshData lightPool() {
    MeshBuilder b;
    b.fixed(1, 1, 1);
    // The brightness list has one more entry than the radii, the first being for the middle. The
    // height of 0.045 keeps the pool above the lot at 0 and the lane lines at 0.012.
    b.fan({0, 0.045f, 0}, {0.3f, 0.65f, 1.0f}, {1.0f, 0.85f, 0.4f, 0.0f}, 24);
    MeshData m = b.build();
    // Not weathered like the other scenery: this is light added to the ground, not a surface of
    // its own.
    m.flat = m.emissive = m.additive = true;
    return m;
}

MeshData tree() {
    MeshBuilder b;
    Dice d{11};
    broadleaf(b, {0, 0, 0}, 1, {0.3f, 0.55f, 0.25f, true}, d);
    return finish(b);
}

MeshData pine() {
    MeshBuilder b;
    conifer(b, {0, 0, 0}, 1, {0.16f, 0.36f, 0.22f, true});
    return finish(b);
}

MeshData palm() {
    MeshBuilder b;
    palmTree(b, {0, 0, 0}, 1, {0.3f, 0.55f, 0.2f, true}, 1);
    return finish(b);
}

MeshData bush() {
    MeshBuilder b;
    b.painted(0.28f, 0.5f, 0.24f);
    // The ellipsoid reaches from -0.1 to 1.0, so its narrow underside is sunk in the ground and
    // the bush does not appear to balance on a point.
    ellipsoid(b, {0, 0.45f, 0}, 0.75f, 0.55f, 0.75f, 4, 7);
    return finish(b);
}

// A shipping container 6 m long (x), 3 m wide, 2.6 m tall, base at y = 0: corrugated sides in
// the renderer's colour, a dark frame.
MeshData container() {
    MeshBuilder b;
    b.painted(0.7f, 0.3f, 0.2f);
    b.box({-2.95f, 0.05f, -1.46f}, {2.95f, 2.55f, 1.46f});
    for (int i = 0; i < 10; ++i) {
        // Ten ribs from -2.56 to 2.57 on each long side. They stand 0.04 proud of the body and end
        // at 1.5, level with the frame.
        float x = -2.56f + 0.57f * static_cast<float>(i);
        b.box({x - 0.07f, 0.1f, -1.5f}, {x + 0.07f, 2.5f, -1.46f});
        b.box({x - 0.07f, 0.1f, 1.46f}, {x + 0.07f, 2.5f, 1.5f});
    }
    b.fixed(0.2f, 0.2f, 0.22f);
    // These are the low corners of the four posts; adding 0.14 brings the far ones to exactly 3.0
    // and 1.5, the outer size.
    for (float x : {-3.0f, 2.86f})
        for (float z : {-1.5f, 1.36f}) b.box({x, 0, z}, {x + 0.14f, 2.6f, z + 0.14f});
    b.box({-3, 0, -1.5f}, {3, 0.08f, 1.5f});
    b.box({-3, 2.52f, -1.5f}, {3, 2.6f, 1.5f});
    return finish(b);
}

// The far ground: a disc 1 m in radius at y = 0 (scaled out to the horizon).
MeshData farGround(Surface surface) {
    MeshBuilder b;
    b.painted(0.4f, 0.5f, 0.3f);
    b.disc({0, 0, 0}, 1, 64);
    // Marked flat and distant, whereas the lot's own ground is only flat.
    return finish(b, surface, true, true);
}

MeshData lotGround(Surface surface, Rgb colour) {
    MeshBuilder b;
    b.painted(colour.r, colour.g, colour.b);
    // One square metre centred on the origin, to be scaled to the lot's size; the pattern comes
    // from the surface kind, not from the geometry.
    b.quad({-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, {0, 1, 0});
    return finish(b, surface, true);
}

MeshData laneLine() {
    MeshBuilder b;
    b.painted(0.95f, 0.95f, 0.92f);
    // Raised 0.012 so that the line does not share a plane with the ground and flicker.
    b.quad({-0.5f, 0.012f, -0.5f}, {0.5f, 0.012f, -0.5f}, {0.5f, 0.012f, 0.5f}, {-0.5f, 0.012f, 0.5f}, {0, 1, 0});
    return finish(b, Surface::Dashes, true);
}

// ---- the skyline rings (kSkylineRadius) --------------------------------------------------------

MeshData skylineCity() {
    MeshBuilder b;
    Dice d{7};
    const Rgb facades[] = {{0.7f, 0.7f, 0.68f}, {0.78f, 0.72f, 0.6f}, {0.42f, 0.5f, 0.6f},
                           {0.58f, 0.42f, 0.34f}, {0.52f, 0.56f, 0.62f}, {0.84f, 0.84f, 0.82f}};
    const float R = kSkylineRadius;
    for (int row = 0; row < 2; ++row) {
        float radius = row == 0 ? R : R + 34;
        float a = d.in(0, 0.1f);
        // Walks round the ring by angle, where a length divided by the radius is the angle it
        // covers. It stops a little before the full turn, so that no building starts right on top
        // of the first.
        while (a < 2 * kPi - 0.05f) {
            float w = row == 0 ? d.in(12, 24) : d.in(16, 30);
            float depth = d.in(10, 18);
            // The front row is mostly 10 to 34 high, with about one tower in seven. The back row's
            // 28 to 80 lets it rise behind the gaps and low roofs.
            float h = row == 0 ? (d.chance(0.15f) ? d.in(46, 66) : d.in(10, 34)) : d.in(28, 80);
            float at = a + w / 2 / radius;
            // The cast drops the fraction, so a range up to 5.99 gives 0 to 5 for the six colours.
            // The bound must follow the table's length if that changes.
            fixedColour(b, facades[static_cast<int>(d.in(0, 5.99f))]);
            Vec3 size{w, h, depth};
            ringBox(b, radius + depth / 2, at, size);
            if (d.chance(0.5f)) {
                b.fixed(0.5f, 0.5f, 0.5f);
                // This box stands on the ground like the building and passes through it; only the
                // top 1.5 to 3.5 shows, as a structure on the roof.
                ringBox(b, radius + depth / 2 + d.in(-2, 2), at + d.in(-0.02f, 0.02f), {d.in(3, 6), h + d.in(1.5f, 3.5f), d.in(3, 5)});
            }
            windows(b, radius + depth / 2, at, size, 3.2f, 3.6f, row == 0 ? 0.65f : 0.45f, d);
            a += (w + d.in(2, 7)) / radius;
        }
    }
    // Street trees in front of the buildings.
    for (int i = 0; i < 36; ++i) {
        float a = (static_cast<float>(i) + d.in(0, 0.5f)) * 2 * kPi / 36;
        farBroadleaf(b, polar(R - 4, a), d.in(0.9f, 1.2f), {0.3f, 0.5f, 0.26f, false});
    }
    return finish(b, Surface::Plain, false, true);
}

MeshData skylineSuburb() {
    MeshBuilder b;
    Dice d{21};
    const Rgb walls[] = {{0.92f, 0.88f, 0.78f}, {0.85f, 0.86f, 0.84f}, {0.7f, 0.8f, 0.88f}, {0.93f, 0.86f, 0.6f}, {0.8f, 0.7f, 0.6f}};
    const Rgb roofs[] = {{0.62f, 0.3f, 0.22f}, {0.35f, 0.37f, 0.42f}, {0.45f, 0.32f, 0.25f}};
    const float R = kSkylineRadius;
    float a = 0;
    while (a < 2 * kPi - 0.08f) {
        float w = d.in(8, 12), depth = d.in(7, 10);
        // Houses have either low walls of 3 to 3.6 or tall ones of 5.5 to 6.5, with nothing
        // between. The 6 added to the radius leaves room for the row of trees in front.
        house(b, R + 6 + depth / 2, a + w / 2 / R, w, depth, d.chance(0.5f) ? d.in(3, 3.6f) : d.in(5.5f, 6.5f),
              walls[static_cast<int>(d.in(0, 4.99f))], roofs[static_cast<int>(d.in(0, 2.99f))], d);
        a += (w + d.in(5, 10)) / R;
    }
    for (int row = 0; row < 2; ++row) {
        int n = row == 0 ? 40 : 60;
        float radius = row == 0 ? R - 2 : R + 34;
        for (int i = 0; i < n; ++i) {
            // Each tree moves on by at most 0.7 of its slot, so neighbours stay at least 0.3 of a
            // slot apart and no large gap opens.
            float at = (static_cast<float>(i) + d.in(0, 0.7f)) * 2 * kPi / static_cast<float>(n);
            Paint canopy = d.chance(0.6f) ? Paint{0.3f, 0.55f, 0.25f, true} : Paint{0.22f, 0.42f, 0.2f, false};
            // Conifers grow in the back row only. The row is tested first, so the front row does
            // not spend a draw on the question.
            if (row > 0 && d.chance(0.3f)) farConifer(b, polar(radius + d.in(-4, 4), at), d.in(1.1f, 1.8f), {0.16f, 0.34f, 0.2f, false});
            else farBroadleaf(b, polar(radius + d.in(-3, 3), at), row == 0 ? d.in(0.9f, 1.2f) : d.in(1.3f, 2.1f), canopy);
        }
    }
    return finish(b, Surface::Plain, false, true);
}

MeshData skylinePark() {
    MeshBuilder b;
    Dice d{33};
    const float R = kSkylineRadius;
    for (int row = 0; row < 3; ++row) {
        int n = 44 + 8 * row;
        float radius = R + 12 * static_cast<float>(row);
        for (int i = 0; i < n; ++i) {
            float at = (static_cast<float>(i) + d.in(0, 0.8f)) * 2 * kPi / static_cast<float>(n);
            // One draw decides both colour and kind: below 0.65 green, up to 0.82 yellow, above
            // that dark green. Above 0.92 the tree is a conifer and the canopy goes unused, which
            // leaves about a tenth as dark broadleaves.
            float u = d.next();
            Paint canopy = u < 0.65f ? Paint{0.3f, 0.55f, 0.25f, true}
                                     : (u < 0.82f ? Paint{0.86f, 0.7f, 0.24f, false} : Paint{0.2f, 0.36f, 0.2f, false});
            if (u > 0.92f) farConifer(b, polar(radius + d.in(-3, 3), at), d.in(1.2f, 1.9f), {0.15f, 0.32f, 0.2f, false});
            else farBroadleaf(b, polar(radius + d.in(-3, 3), at), d.in(1.2f, 2.2f) * (1 + 0.15f * static_cast<float>(row)), canopy);
        }
    }
    return finish(b, Surface::Plain, false, true);
}

MeshData skylinePines() {
    MeshBuilder b;
    Dice d{45};
    const float R = kSkylineRadius;
    for (int row = 0; row < 3; ++row) {
        int n = 50 + 10 * row;
        float radius = R + 11 * static_cast<float>(row);
        for (int i = 0; i < n; ++i) {
            float at = (static_cast<float>(i) + d.in(0, 0.8f)) * 2 * kPi / static_cast<float>(n);
            // Sizes grow by 0.15 per row, up to 1.3 times in the third, so the back rows show
            // above the front ones.
            farConifer(b, polar(radius + d.in(-3, 3), at), d.in(1.3f, 2.4f) * (1 + 0.15f * static_cast<float>(row)), {0.16f, 0.36f, 0.22f, true});
        }
    }
    // Mountains far off, snow on their tops.
    float a = 0;
    while (a < 2 * kPi - 0.1f) {
        float r = d.in(3.2f, 4.4f) * R, h = d.in(60, 140), base = d.in(70, 130);
        Vec3 c = polar(r, a + base / r / 2);
        float snowAt = 0.62f;
        b.fixed(0.42f, 0.45f, 0.52f);
        // The rock stops at 0.62 of the height with 0.38 of the base radius, and the snow goes on
        // from there to a point. A peak 100 high on a base of 100 changes at height 62 and radius
        // 38, with one even slope throughout.
        frustum(b, c, base, base * (1 - snowAt), h * snowAt, 6);
        b.fixed(0.95f, 0.96f, 1.0f);
        frustum(b, {c.x, c.y + h * snowAt, c.z}, base * (1 - snowAt), 0, h * (1 - snowAt), 6);
        // `base` is a radius, so a step of 0.9 to 1.4 of it is less than a mountain's width and
        // the peaks run together as a range.
        a += base * d.in(0.9f, 1.4f) / r;
    }
    return finish(b, Surface::Plain, false, true);
}

MeshData skylineDesert() {
    MeshBuilder b;
    Dice d{57};
    const float R = kSkylineRadius;
    for (int i = 0; i < 26; ++i) {
        float at = (static_cast<float>(i) + d.in(0, 0.6f)) * 2 * kPi / 26;
        b.fixed(0.87f, 0.73f, 0.52f);
        float rx = d.in(14, 30);
        Vec3 c = polar(R + d.in(8, 30), at);
        // The centre lies on the ground and only the upper half is made. Six rings are even, so
        // the cut falls exactly at ground level.
        ellipsoid(b, c, rx, d.in(4, 10), rx * d.in(0.6f, 1.0f), 6, 9, false);
    }
    float a = d.in(0, 0.3f);
    while (a < 2 * kPi - 0.2f) {
        float r = d.in(2.4f, 3.4f) * R, width = d.in(24, 52), h = d.in(18, 44);
        Vec3 c = polar(r, a);
        b.fixed(0.68f, 0.42f, 0.28f);
        // The table mountain narrows to 0.78 of its radius at 0.8 of its height, where the paler
        // cap takes over with the same radius.
        frustum(b, c, width, width * 0.78f, h * 0.8f, 7);
        b.fixed(0.78f, 0.55f, 0.36f);
        frustum(b, {c.x, c.y + h * 0.8f, c.z}, width * 0.78f, width * 0.74f, h * 0.2f, 7);
        // `width` is a radius here, so the step is the full foot plus a gap of 30 to 120, which
        // keeps these hills mostly apart.
        a += (width * 2 + d.in(30, 120)) / r;
    }
    for (int i = 0; i < 14; ++i) {
        float at = d.in(0, 2 * kPi);
        palmTree(b, polar(R - 4 + d.in(0, 6), at), d.in(0.9f, 1.3f), {0.34f, 0.55f, 0.22f, false}, d.chance(0.5f) ? 1.0f : -1.0f);
    }
    return finish(b, Surface::Plain, false, true);
}

MeshData skylineHarbour() {
    MeshBuilder b;
    Dice d{69};
    const float R = kSkylineRadius, quay = R + 16;
    // The quay: a concrete apron out to its edge, then a wall down to the water.
    b.fixed(0.58f, 0.58f, 0.56f);
    // The apron runs under the lot as well, so it lies 0.03 lower to keep clear of the ground at
    // 0.
    b.disc({0, -0.03f, 0}, quay, 72);
    b.fixed(0.36f, 0.36f, 0.35f);
    b.arcWall({0, 0, 0}, quay, -2.2f, -0.03f, 0, 360, 72, false);
    // Stacks of containers on the apron, leaving the view of the water open in places.
    const Rgb boxes[] = {{0.75f, 0.25f, 0.18f}, {0.16f, 0.38f, 0.68f}, {0.2f, 0.55f, 0.35f}, {0.9f, 0.55f, 0.15f},
                         {0.6f, 0.6f, 0.62f}, {0.85f, 0.82f, 0.7f}, {0.45f, 0.25f, 0.45f}};
    for (int block = 0; block < 9; ++block) {
        float a0 = (static_cast<float>(block) + d.in(0, 0.3f)) * 2 * kPi / 9;
        int cols = static_cast<int>(d.in(3, 6.99f));
        for (int col = 0; col < cols; ++col)
            for (int lane = 0; lane < 2; ++lane) {
                int high = static_cast<int>(d.in(1, 4.99f));
                float radius = R + 1.5f + 2.6f * static_cast<float>(lane);
                // Containers are 6 long and placed every 6.4 along the arc, which leaves 0.4
                // between them. The lanes are 2.6 apart for boxes 2.45 deep.
                float at = a0 + static_cast<float>(col) * 6.4f / radius;
                for (int k = 0; k < high; ++k) {
                    fixedColour(b, boxes[static_cast<int>(d.in(0, 6.99f))]);
                    // Levels are 2.6 apart for boxes 2.55 tall, leaving a thin dark seam between
                    // stacked containers.
                    b.yawedBox(polar(radius, at, 2.6f * static_cast<float>(k)), {6, 2.55f, 2.45f}, at * 180 / kPi);
                }
            }
    }
    // Gantry cranes along the quay, their booms out over the water.
    for (int i = 0; i < 4; ++i) {
        // The cranes stand at 0.55, 0.82, 1.09 and 1.36 of a half turn, so they fill one side of
        // the harbour only.
        float at = (static_cast<float>(i) * 0.27f + 0.55f) * kPi;
        Vec3 along{std::cos(at), 0, -std::sin(at)}, out = polar(1, at);
        Vec3 c = polar(quay - 6, at);
        b.fixed(0.85f, 0.45f, 0.15f);
        for (float s : {-1.0f, 1.0f})
            for (float o : {-5.0f, 5.0f}) {
                // Legs stand 7 to each side and 5 in and out of a centre 6 inside the edge; the
                // outer pair is thus 1 short of the drop.
                Vec3 leg = c + along * (s * 7) + out * o;
                b.box({leg.x - 0.5f, 0, leg.z - 0.5f}, {leg.x + 0.5f, 30, leg.z + 0.5f});
            }
        // Each boom is 62 long with its middle 17 out from the crane, so it reaches from 20 inside
        // the quay's edge to 42 beyond it. The ship's near side is at 51, clear of the ends.
        for (float s : {-1.0f, 1.0f}) b.yawedBox(c + along * (s * 7) + out * 17 + Vec3{0, 30, 0}, {1.2f, 2, 62}, at * 180 / kPi);
        b.fixed(0.9f, 0.9f, 0.88f);
        b.yawedBox(c - out * 8 + Vec3{0, 30, 0}, {16, 4, 6}, at * 180 / kPi);
    }
    // A ship at anchor.
    float at = 0.9f * kPi;
    b.fixed(0.22f, 0.24f, 0.34f);
    // The hull starts at -2 and is 9 tall, so its deck is at 7, the height the bridge and the
    // cargo are placed on.
    b.yawedBox(polar(quay + 60, at, -2), {110, 9, 18}, at * 180 / kPi);
    b.fixed(0.62f, 0.16f, 0.14f);
    // The red band is 0.2 larger than the hull on every side; at the same size the two would
    // flicker against each other.
    b.yawedBox(polar(quay + 60, at, -2.2f), {110.4f, 2, 18.4f}, at * 180 / kPi);
    b.fixed(0.94f, 0.94f, 0.92f);
    Vec3 along{std::cos(at), 0, -std::sin(at)};
    b.yawedBox(polar(quay + 60, at, 7) + along * 44, {14, 12, 16}, at * 180 / kPi);
    for (int k = 0; k < 10; ++k) {
        fixedColour(b, boxes[static_cast<int>(d.in(0, 6.99f))]);
        // The ten stacks are centred from -40 to 27.5 along the ship. The last ends at 30.6, short
        // of the bridge, which begins at 37.
        b.yawedBox(polar(quay + 60, at, 7) + along * (-40 + 7.5f * static_cast<float>(k)), {6.2f, 2.5f * d.in(1, 3), 16}, at * 180 / kPi);
    }
    return finish(b, Surface::Plain, false, true);
}

MeshData skylineIndustry() {
    MeshBuilder b;
    Dice d{81};
    const float R = kSkylineRadius;
    float a = 0;
    while (a < 2 * kPi - 0.1f) {
        float w = d.in(24, 40), depth = d.in(14, 22), h = d.in(7, 12);
        float at = a + w / 2 / R;
        b.fixed(0.62f, 0.63f, 0.62f);
        ringBox(b, R + depth / 2 + 4, at, {w, h, depth});
        // A sawtooth roof of north lights.
        Vec3 along{std::cos(at), 0, -std::sin(at)}, out = polar(1, at);
        Vec3 c = polar(R + depth / 2 + 4, at, h);
        // Teeth are 4 deep and only whole ones are made: a hall 18 deep gets four, and the last 2
        // at the back stay flat.
        int teeth = static_cast<int>(depth / 4);
        for (int t = 0; t < teeth; ++t) {
            float z0 = -depth / 2 + 4 * static_cast<float>(t), z1 = z0 + 4;
            Vec3 l0 = c - along * (w / 2) + out * z0, r0 = c + along * (w / 2) + out * z0;
            Vec3 l1 = c - along * (w / 2) + out * z1 + Vec3{0, 2.2f, 0}, r1 = c + along * (w / 2) + out * z1 + Vec3{0, 2.2f, 0};
            b.fixed(0.5f, 0.52f, 0.55f);
            // The slope climbs 2.2 from the edge nearer the ring's middle; the upright pane that
            // closes the tooth faces outwards. The two triangles below shut its ends.
            b.quad(l0, r0, r1, l1, Vec3{0, 1, 0} - out);
            b.glowing(0.32f, 0.4f, 0.48f, 0.6f);
            Vec3 l2 = c - along * (w / 2) + out * z1, r2 = c + along * (w / 2) + out * z1;
            b.quad(l2, r2, r1, l1, out);
            b.fixed(0.62f, 0.63f, 0.62f);
            b.tri(l0, l2, l1, -along);
            b.tri(r0, r2, r1, along);
        }
        windows(b, R + depth / 2 + 4, at, {w, h, depth}, 4.5f, 4.0f, 0.5f, d);
        // Nearly half of the halls get a chimney. Of the others half get three tanks, so about 27
        // in 100 have neither.
        if (d.chance(0.45f)) {
            Vec3 s = polar(R + depth + 12 + d.in(0, 10), at + d.in(-0.05f, 0.05f));
            float sh = d.in(30, 55);
            for (int k = 0; k < 6; ++k) {
                if (k % 2 == 0) b.fixed(0.75f, 0.2f, 0.16f);
                else b.fixed(0.92f, 0.92f, 0.9f);
                // Six bands of equal height alternate red and white. Each starts 0.05 wider than
                // the top of the one below: the first narrows from 1.7 to 1.6 and the second
                // begins at 1.65.
                frustum(b, {s.x, s.y + sh * static_cast<float>(k) / 6, s.z}, 1.7f - 0.05f * static_cast<float>(k),
                        1.65f - 0.05f * static_cast<float>(k + 1), sh / 6, 8);
            }
        } else if (d.chance(0.5f)) {
            Vec3 s = polar(R + depth + 10, at + d.in(-0.04f, 0.04f));
            b.fixed(0.8f, 0.8f, 0.78f);
            for (int k = 0; k < 3; ++k) {
                // The tanks are 9 apart with a radius of 4, so 1 is left between them; the shallow
                // cones then sit on their tops at 18.
                Vec3 p = s + along * (9.0f * static_cast<float>(k - 1));
                frustum(b, p, 4, 4, 18, 10);
                frustum(b, {p.x, 18, p.z}, 4, 0.6f, 2.5f, 10);
            }
        }
        a += (w + d.in(6, 16)) / R;
    }
    return finish(b, Surface::Plain, false, true);
}

MeshData coin() {
    MeshBuilder b;
    // A raised rim round a recessed face, and a star struck in the middle, on both faces.
    b.painted(1.0f, 0.77f, 0.12f);
    b.ring({0, 0, 0}, 'z', 0.33f, 0.4f, 0.05f, 40);
    b.fixed(0.93f, 0.68f, 0.1f);
    // The disc is slightly larger than the rim's inner radius of 0.33, so the two overlap without
    // a crack. It is thinner than the rim, which makes the face look recessed.
    b.cylinder({0, 0, 0}, 'z', 0.335f, 0.335f, 0.032f, 40);
    b.fixed(1.0f, 0.86f, 0.34f);
    std::vector<Vec2> star;
    for (int i = 0; i < 10; ++i) {
        // Even points are tips at 0.2, odd ones the notches between at 0.085, all 36 degrees
        // apart.
        float a = static_cast<float>(i) * kPi / 5, r = i % 2 == 0 ? 0.2f : 0.085f;
        star.push_back({std::sin(a) * r, std::cos(a) * r});
    }
    // The star's points, each a prism from the middle: a star is not convex, its arms are.
    for (int i = 0; i < 10; i += 2) {
        // Adding 9 and taking the remainder by 10 steps back one point without going negative: tip
        // 0 has notches 9 and 1.
        Vec2 tip = star[static_cast<size_t>(i)], l = star[static_cast<size_t>((i + 9) % 10)], r = star[static_cast<size_t>(i + 1)];
        for (float side : {-1.0f, 1.0f}) {
            // The star rises from the face at 0.032 to 0.046 and so stays below the rim at 0.05.
            // `side` mirrors it onto the other face.
            float z0 = side * 0.032f, z1 = side * 0.046f;
            Vec3 o1{0, 0, z1};
            Vec3 t0{tip.x, tip.y, z0}, t1{tip.x, tip.y, z1}, l0{l.x, l.y, z0}, l1{l.x, l.y, z1}, r0{r.x, r.y, z0}, r1{r.x, r.y, z1};
            b.tri(o1, l1, t1, {0, 0, side});
            b.tri(o1, t1, r1, {0, 0, side});
            // A point on the coin's axis at half the star's thickness; the directions from it to
            // the edge walls lead outwards.
            Vec3 in = Vec3{0, 0, (z0 + z1) / 2};
            b.quad(l0, t0, t1, l1, ((l0 + t1) / 2 - in));
            b.quad(t0, r0, r1, t1, ((t0 + r1) / 2 - in));
        }
    }
    return b.build();
}

MeshData carGlow() {
    MeshBuilder b;
    b.fixed(1, 1, 1);
    b.quad({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
    MeshData m = b.build();
    // A unit square facing -z that is emissive but, unlike the halo, not additive, so it covers
    // what is behind it.
    m.emissive = true;
    return m;
}

// A soft glow round a light, facing -z: a fan stood up.
MeshData carHalo() {
    MeshBuilder b;
    b.fixed(1, 1, 1);
    b.fan({0, 0, 0}, {0.2f, 0.5f}, {0.9f, 0.45f, 0.0f}, 20);
    MeshData m = b.build();
    for (auto& v : m.vertices) {
        float y = v.y, z = v.z;
        // A quarter turn about x: y takes z and z takes -y. The sign makes it a rotation and not a
        // mirror image, which would reverse the triangles' winding.
        v.y = z;
        v.z = -y;
    }
    // The vertices were moved after the build, so the bounds are set again by hand, to the fan's
    // outer radius of 0.5 in the new plane.
    m.boundsMin = {-0.5f, -0.5f, 0};
    m.boundsMax = {0.5f, 0.5f, 0};
    m.emissive = m.additive = true;
    return m;
}

} // namespace

// A ring cut into kSkylineSectors meshes by the angle of each triangle's middle, so that the
// renderer can leave out the ones behind the camera.
void putSectors(const std::function<void(const char*, MeshData)>& put, const std::string& name, const MeshData& ring) {
    std::vector<MeshData> out(kSkylineSectors);
    for (size_t k = 0; k < kSkylineSectors; ++k) {
        // Copying the ring passes its surface and draw flags on to every sector; only the vertices
        // are then replaced.
        out[k] = ring;
        out[k].vertices.clear();
    }
    // Vertices come in threes, one triangle after another, with no index list. A triangle goes
    // whole into one sector, so a wide one may reach past the sector's edge.
    for (size_t i = 0; i + 2 < ring.vertices.size(); i += 3) {
        const MeshVertex* v = &ring.vertices[i];
        float x = (v[0].x + v[1].x + v[2].x) / 3, z = (v[0].z + v[1].z + v[2].z) / 3;
        float a = std::atan2(x, z); // 0 along +z, growing towards +x
        if (a < 0) a += 2 * kPi;
        // With 8 sectors, for example, an angle of 100 degrees gives 2.2 and so sector 2. Rounding
        // can bring an angle just under a full turn up to the sector count itself, and the minimum
        // keeps that within the list.
        size_t k = std::min(kSkylineSectors - 1, static_cast<size_t>(a / (2 * kPi) * static_cast<float>(kSkylineSectors)));
        out[k].vertices.insert(out[k].vertices.end(), v, v + 3);
    }
    for (size_t k = 0; k < kSkylineSectors; ++k) {
        MeshData& m = out[k];
        // The bounds must shrink to the sector's own triangles, since the copy still has those of
        // the whole ring. An empty sector keeps the ring's bounds.
        if (!m.vertices.empty()) {
            m.boundsMin = m.boundsMax = {m.vertices[0].x, m.vertices[0].y, m.vertices[0].z};
            for (const MeshVertex& v : m.vertices) {
                m.boundsMin = {std::min(m.boundsMin.x, v.x), std::min(m.boundsMin.y, v.y), std::min(m.boundsMin.z, v.z)};
                m.boundsMax = {std::max(m.boundsMax.x, v.x), std::max(m.boundsMax.y, v.y), std::max(m.boundsMax.z, v.z)};
            }
        }
        // Empty sectors are handed over too, so the names run from _0 upwards without a break. The
        // name's text lives only for this call, so the callback must copy it to keep it.
        put((name + "_" + std::to_string(k)).c_str(), std::move(m));
    }
}

// Calls `put` before returning and keeps nothing afterwards. Kerbs, lots and far grounds reuse one
// shape under several names with another surface or colour; each skyline arrives as numbered
// sectors, not under its bare name.
void buildSceneryMeshes(const std::function<void(const char*, MeshData)>& put) {
    put("wall", wall());
    put("sandstonewall", sandstoneWall());
    put("hedge", hedge());
    put("kerb", kerb(Surface::Plain));
    put("kerbstriped", kerb(Surface::Bands));
    put("laneline", laneLine());
    put("lamppost", lampPost());
    put("lightpool", lightPool());
    put("tree", tree());
    put("pine", pine());
    put("palm", palm());
    put("bush", bush());
    put("container", container());
    put("ground", lotGround(Surface::Asphalt, {0.3f, 0.31f, 0.33f}));
    put("concreteground", lotGround(Surface::Concrete, {0.62f, 0.62f, 0.6f}));
    put("sandground", lotGround(Surface::Sand, {0.78f, 0.66f, 0.48f}));
    put("field", farGround(Surface::Grass));
    put("sandfield", farGround(Surface::Sand));
    put("snowfield", farGround(Surface::Plain));
    put("yard", farGround(Surface::Concrete));
    put("water", farGround(Surface::Water));
    putSectors(put, "skyline_city", skylineCity());
    putSectors(put, "skyline_suburb", skylineSuburb());
    putSectors(put, "skyline_park", skylinePark());
    putSectors(put, "skyline_pines", skylinePines());
    putSectors(put, "skyline_desert", skylineDesert());
    putSectors(put, "skyline_harbour", skylineHarbour());
    putSectors(put, "skyline_industry", skylineIndustry());
    put("coin", coin());
    put("carglow", carGlow());
    put("carhalo", carHalo());
}

} // namespace kb
