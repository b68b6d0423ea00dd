#pragma once
// The few numbers of a car the autopilot needs. Poses handed to the autopilot are the car's
// centre (its object's position); plans are made for the rear axle, the point whose path the
// steering bends into exact arcs (kinematic bicycle: heading rate = speed * tan(wheel) / wheelBase).
#include "game/level/maps/OrientedBox.h"
#include "vehicle/CarSpec.h"

#include <cmath>

namespace kb::game::autopilot {

struct CarDims {
    float length = 4.0f;
    float width = 1.8f;
    float wheelBase = 2.6f;
    float maxSteer = 0.6f; // front wheel angle at full lock, radians

    static CarDims of(const vehicle::CarSpec& spec) {
        return {spec.length, spec.width, spec.wheelBase, spec.maxSteerDeg * kPi / 180.0f};
    }
    // The axles sit symmetrically about the centre.
    float centreAhead() const { return wheelBase / 2; }
    Pose rearAxle(const Pose& centre) const {
        return {centre.x - centre.fx() * centreAhead(), centre.z - centre.fz() * centreAhead(), centre.heading};
    }
    Pose centre(const Pose& rear) const {
        return {rear.x + rear.fx() * centreAhead(), rear.z + rear.fz() * centreAhead(), rear.heading};
    }
    // The body around a rear-axle pose, grown by `margin` on every side.
    OrientedBox footprint(const Pose& rear, float margin = 0) const {
        Pose c = centre(rear);
        return {c.x, c.z, c.heading, width / 2 + margin, length / 2 + margin};
    }
    // Path curvature (1/m, positive turning right) of a wheel angle, and back.
    float curvature(float wheel) const { return std::tan(wheel) / wheelBase; }
    float wheelFor(float curvature) const { return std::atan(curvature * wheelBase); }
};

} // namespace kb::game::autopilot
