#include "CarSpec.h"

#include <cmath>

namespace kb::vehicle {

float minTurnRadius(const CarSpec& spec) {
    // The rear axle turns about a point wheelBase / tan(lock) to the side; the car's centre sits
    // half a wheel base ahead of the rear axle.
    constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
    const float rear = spec.wheelBase / std::tan(spec.maxSteerDeg * kDegToRad);
    const float half = 0.5f * spec.wheelBase;
    return std::sqrt(rear * rear + half * half);
}

} // namespace kb::vehicle
