#pragma once
// Poses and rectangles on the ground plane, in world metres in the level's own frame.
// Headings follow the engine's yaw: 0 looks along +z (north on a map), pi/2 along +x (east);
// a right turn makes the heading grow. Forward is (sin h, cos h) as (x, z).
#include <array>
#include <cmath>

namespace kb::game {

inline constexpr float kPi = 3.14159265358979323846f;

// Wraps an angle to (-pi, pi].
inline float wrapAngle(float a) {
    a = std::fmod(a + kPi, 2 * kPi);
    if (a <= 0) a += 2 * kPi;
    return a - kPi;
}

struct Pose {
    float x = 0, z = 0;
    float heading = 0; // radians
    float fx() const { return std::sin(heading); }
    float fz() const { return std::cos(heading); }
};

struct Point2 {
    float x = 0, z = 0;
};

// A rectangle turned by `heading`: `halfWidth` across the heading, `halfLength` along it.
struct OrientedBox {
    float x = 0, z = 0;
    float heading = 0;
    float halfWidth = 0, halfLength = 0;

    static OrientedBox aligned(float minX, float minZ, float maxX, float maxZ) {
        return {(minX + maxX) / 2, (minZ + maxZ) / 2, 0, (maxX - minX) / 2, (maxZ - minZ) / 2};
    }
    static OrientedBox around(const Pose& p, float halfWidth, float halfLength) {
        return {p.x, p.z, p.heading, halfWidth, halfLength};
    }

    std::array<Point2, 4> corners() const {
        float s = std::sin(heading), c = std::cos(heading);
        // Along: (s, c); across (to the right): (c, -s).
        float ax = s * halfLength, az = c * halfLength, rx = c * halfWidth, rz = -s * halfWidth;
        return {{{x + ax + rx, z + az + rz}, {x + ax - rx, z + az - rz}, {x - ax - rx, z - az - rz},
                 {x - ax + rx, z - az + rz}}};
    }
    // Half extents of the axis-aligned box around this one.
    float extentX() const { return std::abs(std::cos(heading)) * halfWidth + std::abs(std::sin(heading)) * halfLength; }
    float extentZ() const { return std::abs(std::sin(heading)) * halfWidth + std::abs(std::cos(heading)) * halfLength; }

    bool contains(float px, float pz, float tolerance = 0) const {
        float s = std::sin(heading), c = std::cos(heading);
        float dx = px - x, dz = pz - z;
        float along = dx * s + dz * c, across = dx * c - dz * s;
        return std::abs(along) <= halfLength + tolerance && std::abs(across) <= halfWidth + tolerance;
    }
    // Every corner of `other` lies inside this box (grown by `tolerance`).
    bool containsBox(const OrientedBox& other, float tolerance = 0) const {
        for (const auto& p : other.corners())
            if (!contains(p.x, p.z, tolerance)) return false;
        return true;
    }
    OrientedBox grown(float by) const { return {x, z, heading, halfWidth + by, halfLength + by}; }
};

// Separating-axis test; touching edges count as overlapping.
inline bool overlaps(const OrientedBox& a, const OrientedBox& b) {
    float dx = b.x - a.x, dz = b.z - a.z;
    if (std::abs(dx) > a.extentX() + b.extentX() || std::abs(dz) > a.extentZ() + b.extentZ()) return false;
    const OrientedBox* boxes[2] = {&a, &b};
    for (const OrientedBox* box : boxes) {
        float s = std::sin(box->heading), c = std::cos(box->heading);
        // The box's two axes: along (s, c) and across (c, -s).
        const float axes[2][2] = {{s, c}, {c, -s}};
        for (const auto& ax : axes) {
            auto radius = [&](const OrientedBox& o) {
                float os = std::sin(o.heading), oc = std::cos(o.heading);
                return o.halfLength * std::abs(os * ax[0] + oc * ax[1]) + o.halfWidth * std::abs(oc * ax[0] - os * ax[1]);
            };
            float dist = std::abs(dx * ax[0] + dz * ax[1]);
            if (dist > radius(a) + radius(b)) return false;
        }
    }
    return true;
}

} // namespace kb::game
