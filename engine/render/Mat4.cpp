/*
 * Composes and inverts the renderer's 4x4 transforms, builds model, projection and camera
 * matrices, and cuts a view-projection into culling planes. Vectors are columns, so in A * B the
 * right-hand matrix acts first: a full chain reads projection * view * model. Cells are addressed
 * as (row, column), while inverse() works on the flat column-major array. A new matrix starts as
 * the identity, so most builders write just the cells that differ. Frustum::from() relies on the
 * -w..w clip range that the projections here produce.
 */
#include "Mat4.h"

#include <cmath>

namespace kb {

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int rr = 0; rr < 4; ++rr) {
            // Row rr of this matrix times column c of o. The sum goes into a separate result, so a
            // = a * b works: neither operand changes while it is still being read.
            float s = 0;
            for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
            r.at(rr, c) = s;
        }
    return r;
}

Vec4 Mat4::operator*(Vec4 v) const {
    return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z + at(0, 3) * v.w,
            at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z + at(1, 3) * v.w,
            at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z + at(2, 3) * v.w,
            at(3, 0) * v.x + at(3, 1) * v.y + at(3, 2) * v.z + at(3, 3) * v.w};
}

Vec3 Mat4::transformPoint(Vec3 p) const {
    Vec4 r = *this * Vec4{p.x, p.y, p.z, 1};
    // For an affine matrix w is 1 and the divide changes nothing. A w within 1e-12 of zero becomes
    // +1e-12, giving huge coordinates instead of a division by zero. Under perspective(), a point
    // behind the camera has a negative w and comes out mirrored.
    float w = std::fabs(r.w) > 1e-12f ? r.w : 1e-12f;
    return {r.x / w, r.y / w, r.z / w};
}

Vec3 Mat4::transformVector(Vec3 v) const {
    // With w = 0 the translation column drops out. The result keeps the matrix's scale and is not
    // normalised.
    Vec4 r = *this * Vec4{v.x, v.y, v.z, 0};
    return {r.x, r.y, r.z};
}

// Inverts by cofactors: inv holds the transposed cofactor matrix, which becomes the inverse once
// divided by the determinant. The work is done in a local array, so `out` may be this same matrix.
bool Mat4::inverse(Mat4& out) const {
    const auto& a = m;
    std::array<float, 16> inv{};
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Column 0 of the matrix times row 0 of the cofactors gives the determinant, so no further
    // products are needed.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // The limit is absolute, not relative to the matrix's size: a uniform scale of 1e-7 has
    // determinant 1e-21 and counts as not invertible.
    if (std::fabs(det) < 1e-20f) {
        out = identity();
        return false;
    }
    float id = 1.0f / det;
    for (size_t i = 0; i < 16; ++i) out.m[i] = inv[i] * id;
    return true;
}

Mat4 Mat4::translation(Vec3 t) {
    Mat4 r;
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}

Mat4 Mat4::scale(Vec3 s) {
    Mat4 r;
    r.at(0, 0) = s.x;
    r.at(1, 1) = s.y;
    r.at(2, 2) = s.z;
    return r;
}

// The columns are the images of the x, y and z axes, so q should be of unit length or the matrix
// scales as well.
Mat4 Mat4::rotation(Quat q) {
    Vec3 x = q.rotate({1, 0, 0}), y = q.rotate({0, 1, 0}), z = q.rotate({0, 0, 1});
    Mat4 r;
    r.at(0, 0) = x.x; r.at(1, 0) = x.y; r.at(2, 0) = x.z;
    r.at(0, 1) = y.x; r.at(1, 1) = y.y; r.at(2, 1) = y.z;
    r.at(0, 2) = z.x; r.at(1, 2) = z.y; r.at(2, 2) = z.z;
    return r;
}

// Same result as translation(t) * rotation(q) * scale(s) without the two products. Each scale
// factor multiplies a whole column, so scaling happens along the object's own axes, before the
// turn.
Mat4 Mat4::trs(Vec3 t, Quat q, Vec3 s) {
    Vec3 x = q.rotate({1, 0, 0}) * s.x, y = q.rotate({0, 1, 0}) * s.y, z = q.rotate({0, 0, 1}) * s.z;
    Mat4 r;
    r.at(0, 0) = x.x; r.at(1, 0) = x.y; r.at(2, 0) = x.z;
    r.at(0, 1) = y.x; r.at(1, 1) = y.y; r.at(2, 1) = y.z;
    r.at(0, 2) = z.x; r.at(1, 2) = z.y; r.at(2, 2) = z.z;
    r.at(0, 3) = t.x; r.at(1, 3) = t.y; r.at(2, 3) = t.z;
    return r;
}

Mat4 Mat4::perspective(float fovY, float aspect, float n, float f) {
    float t = 1.0f / std::tan(fovY * kDegToRad * 0.5f);
    Mat4 r;
    // The identity's diagonal must go: (3, 3) has to be 0 so that w becomes -z, the distance in
    // front of the eye.
    r.m.fill(0);
    r.at(0, 0) = t / aspect;
    r.at(1, 1) = t;
    // With the next cell this maps z = -n to -1 and z = -f to 1 after the divide. n and f must
    // differ, and n must be above 0 for a usable depth range.
    r.at(2, 2) = (f + n) / (n - f);
    r.at(2, 3) = 2 * f * n / (n - f);
    r.at(3, 2) = -1;
    return r;
}

Mat4 Mat4::ortho(float l, float rt, float b, float t, float n, float f) {
    Mat4 r;
    // Scale and offset together map l..rt to -1..1: for 0..10 they are 0.2 and -1, so 0 gives -1
    // and 10 gives 1. Opposite bounds must differ, or this divides by zero.
    r.at(0, 0) = 2 / (rt - l);
    r.at(1, 1) = 2 / (t - b);
    r.at(2, 2) = -2 / (f - n);
    r.at(0, 3) = -(rt + l) / (rt - l);
    r.at(1, 3) = -(t + b) / (t - b);
    r.at(2, 3) = -(f + n) / (f - n);
    return r;
}

namespace {
// Rows: right, up, back. The world is left-handed and GL's eye space right-handed; this basis
// change is a reflection on purpose, so that what is on the camera's right shows on the right.
Mat4 viewBasis(Vec3 eye, Vec3 right, Vec3 up, Vec3 fwd) {
    Mat4 r;
    r.at(0, 0) = right.x; r.at(0, 1) = right.y; r.at(0, 2) = right.z;
    r.at(1, 0) = up.x;    r.at(1, 1) = up.y;    r.at(1, 2) = up.z;
    r.at(2, 0) = -fwd.x;  r.at(2, 1) = -fwd.y;  r.at(2, 2) = -fwd.z;
    // Minus each row's product with the eye, so the eye lands at the origin. The third row is
    // already negated, hence the plus sign there; a point 5 ahead of the eye gets z = -5.
    r.at(0, 3) = -right.dot(eye);
    r.at(1, 3) = -up.dot(eye);
    r.at(2, 3) = fwd.dot(eye);
    return r;
}
} // namespace

Mat4 Mat4::view(Vec3 eye, Quat rot) { return viewBasis(eye, rot.rotate({1, 0, 0}), rot.rotate({0, 1, 0}), rot.rotate({0, 0, 1})); }

Mat4 Mat4::lookAt(Vec3 eye, Vec3 target, Vec3 up) {
    Vec3 f = (target - eye).normalized();
    if (f.length() < 1e-6f) f = {0, 0, 1};
    // In the left-handed world up x forward points right.
    Vec3 r = up.cross(f).normalized();
    // Looking along `up` leaves no sideways direction, so world z stands in for it. Looking
    // straight down with up = +y gives right = +x and, from the next line, up = +z.
    if (r.length() < 1e-6f) r = Vec3{0, 0, 1}.cross(f).normalized();
    Vec3 u = f.cross(r);
    return viewBasis(eye, r, u, f);
}

// Moves a point by twice its signed distance back along n. For the plane y = 2 (n = +y, d = -2) a
// point at y = 5 goes to -5 + 4 = -1. A mirror reverses triangle winding, which matters to face
// culling.
Mat4 Mat4::reflection(Vec3 n, float d) {
    Mat4 r;
    r.at(0, 0) = 1 - 2 * n.x * n.x; r.at(0, 1) = -2 * n.x * n.y;    r.at(0, 2) = -2 * n.x * n.z;    r.at(0, 3) = -2 * n.x * d;
    r.at(1, 0) = -2 * n.y * n.x;    r.at(1, 1) = 1 - 2 * n.y * n.y; r.at(1, 2) = -2 * n.y * n.z;    r.at(1, 3) = -2 * n.y * d;
    r.at(2, 0) = -2 * n.z * n.x;    r.at(2, 1) = -2 * n.z * n.y;    r.at(2, 2) = 1 - 2 * n.z * n.z; r.at(2, 3) = -2 * n.z * d;
    return r;
}

Frustum Frustum::from(const Mat4& m) {
    Frustum f;
    auto row = [&](int r) { return Vec4{m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3)}; };
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    auto add = [](Vec4 a, Vec4 b, float s) { return Vec4{a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w + b.w * s}; };
    // Clip space keeps -w <= x <= w, so row 3 plus or minus row 0 is a plane whose inside is
    // positive; rows 1 and 2 give y and z alike. The planes lie in the space the matrix maps from,
    // world space for a view-projection.
    f.planes[0] = add(r3, r0, 1);
    f.planes[1] = add(r3, r0, -1);
    f.planes[2] = add(r3, r1, 1);
    f.planes[3] = add(r3, r1, -1);
    f.planes[4] = add(r3, r2, 1);
    f.planes[5] = add(r3, r2, -1);
    for (auto& p : f.planes) {
        // With a unit normal the plane equation yields a true distance, which intersects()
        // compares with a radius. A plane without a normal is left as it is, to avoid dividing by
        // zero.
        float l = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        if (l > 0) p = {p.x / l, p.y / l, p.z / l, p.w / l};
    }
    return f;
}

// Rejects a sphere as soon as one plane has it wholly behind: at distance -2 a radius of 1 is
// culled and a radius of 3 kept. A sphere just outside a corner can still pass, which costs a draw
// but loses nothing visible.
bool Frustum::intersects(Vec3 c, float r) const {
    for (const auto& p : planes)
        if (p.x * c.x + p.y * c.y + p.z * c.z + p.w < -r) return false;
    return true;
}

} // namespace kb
