#pragma once
// 4x4 matrices for the renderer, column-major as GL takes them. The world follows the content's
// convention (x right, y up, z forward); view() turns it into GL's eye space (looking down -z).
#include "engine/core/Math.h"

#include <array>

namespace kb {

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};

struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& at(int row, int col) { return m[static_cast<size_t>(col * 4 + row)]; }
    float at(int row, int col) const { return m[static_cast<size_t>(col * 4 + row)]; }
    const float* data() const { return m.data(); }

    Mat4 operator*(const Mat4& o) const;
    Vec4 operator*(Vec4 v) const;
    Vec3 transformPoint(Vec3 p) const;  // with the perspective divide
    Vec3 transformVector(Vec3 v) const; // no translation
    // False (and identity) when not invertible.
    bool inverse(Mat4& out) const;

    static Mat4 identity() { return {}; }
    static Mat4 translation(Vec3 t);
    static Mat4 scale(Vec3 s);
    static Mat4 rotation(Quat q);
    static Mat4 trs(Vec3 t, Quat r, Vec3 s);
    // Vertical field of view in degrees; GL clip space (z -1..1).
    static Mat4 perspective(float fovYDegrees, float aspect, float nearZ, float farZ);
    static Mat4 ortho(float left, float right, float bottom, float top, float nearZ, float farZ);
    // Eye space of a camera at `eye` with rotation `rot` (looking along rot * +z).
    static Mat4 view(Vec3 eye, Quat rot);
    // Eye space looking from `eye` towards `target`.
    static Mat4 lookAt(Vec3 eye, Vec3 target, Vec3 up);
    // Mirror through the plane n.p + d = 0 (n unit length).
    static Mat4 reflection(Vec3 n, float d);
};

// The six planes of a view-projection's clip volume, for culling by bounding spheres.
struct Frustum {
    Vec4 planes[6];
    static Frustum from(const Mat4& viewProj);
    // False when the sphere lies wholly outside.
    bool intersects(Vec3 centre, float radius) const;
};

} // namespace kb
