/*
 * Registers the camera's editable settings and projects world points through a pinhole view,
 * giving points behind the eye a unit direction instead of a position.
 */
#include "Camera.h"

#include <algorithm>
#include <cmath>

namespace kb {

void Camera::describe(ClassBuilder<Camera>& c) {
    c.field("fov", &Camera::fov)
        .field("near", &Camera::near)
        .field("far", &Camera::far)
        .field("clearColor", &Camera::clearColor)
        .field("sky", &Camera::sky);
}

ViewPoint projectPoint(Vec3 eye, Quat rotation, float fovDeg, float aspect, Vec3 world) {
    const Vec3 v = rotation.inverse().rotate(world - eye);
    // The clamp keeps the tangent positive and finite. At 90 degrees ty is 1, so a point 5 up and
    // 10 ahead lands at y 0.5.
    const float ty = std::tan(std::clamp(fovDeg, 1.0f, 170.0f) * 0.5f * kDegToRad);
    const float tx = ty * (aspect > 0 ? aspect : 1.0f);
    ViewPoint p;
    p.depth = v.z;
    p.inFront = v.z > 1e-3f;
    if (p.inFront) {
        p.ndc = {v.x / (v.z * tx), v.y / (v.z * ty)};
    } else {
        // Behind: only which way it lies is of use (an edge marker points there).
        const float len = std::sqrt(v.x * v.x + v.y * v.y);
        p.ndc = len > 1e-6f ? Vec2{v.x / len, v.y / len} : Vec2{0, -1};
    }
    return p;
}

} // namespace kb
