#pragma once
// A box with the sine and cosine of its heading worked out once. The planner tests the same body
// against the distance field, the course's boxes and the goal several times; each test used to take
// the sine and cosine again. The functions here do the arithmetic of OrientedBox.h in the same order
// with the stored values, so they give the same answers to the bit.
#include "game/level/maps/OrientedBox.h"

#include <cmath>

namespace kb::game::autopilot {

struct TurnedBox {
    OrientedBox box;
    float s = 0, c = 1; // sin and cos of box.heading

    TurnedBox() = default;
    explicit TurnedBox(const OrientedBox& b) : box(b), s(std::sin(b.heading)), c(std::cos(b.heading)) {}
    TurnedBox(const OrientedBox& b, float sine, float cosine) : box(b), s(sine), c(cosine) {}

    float extentX() const { return std::abs(c) * box.halfWidth + std::abs(s) * box.halfLength; }
    float extentZ() const { return std::abs(s) * box.halfWidth + std::abs(c) * box.halfLength; }
    bool contains(float px, float pz) const {
        float dx = px - box.x, dz = pz - box.z;
        float along = dx * s + dz * c, across = dx * c - dz * s;
        return std::abs(along) <= box.halfLength && std::abs(across) <= box.halfWidth;
    }
};

// overlaps(a.box, b.box) of OrientedBox.h.
inline bool overlaps(const TurnedBox& a, const TurnedBox& b) {
    float dx = b.box.x - a.box.x, dz = b.box.z - a.box.z;
    if (std::abs(dx) > a.extentX() + b.extentX() || std::abs(dz) > a.extentZ() + b.extentZ()) return false;
    const TurnedBox* boxes[2] = {&a, &b};
    for (const TurnedBox* t : boxes) {
        const float axes[2][2] = {{t->s, t->c}, {t->c, -t->s}};
        for (const auto& ax : axes) {
            auto radius = [&](const TurnedBox& o) {
                return o.box.halfLength * std::abs(o.s * ax[0] + o.c * ax[1]) +
                       o.box.halfWidth * std::abs(o.c * ax[0] - o.s * ax[1]);
            };
            float dist = std::abs(dx * ax[0] + dz * ax[1]);
            if (dist > radius(a) + radius(b)) return false;
        }
    }
    return true;
}

} // namespace kb::game::autopilot
