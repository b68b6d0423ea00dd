#pragma once
// Two small functions the planner calls millions of times a plan, each the same to the bit as the
// library call it stands for on the values it meets.
#include "game/level/maps/OrientedBox.h"

#include <cmath>
#include <cstdint>

namespace kb::game::autopilot {

// wrapAngle of OrientedBox.h, without its fmod for the angles a planner meets (a little outside
// (-pi, pi]): fmod(t, 2 pi) is t itself for 0 < t < 2 pi.
inline float wrapNear(float a) {
    float t = a + kPi;
    if (t > 0 && t < 2 * kPi) return t - kPi;
    return wrapAngle(a);
}

// static_cast<int>(std::floor(v)) for v in int's range, without the call (the baseline x86-64
// target has no rounding instruction).
inline int floorToInt(float v) {
    int i = static_cast<int>(v);
    return i - (static_cast<float>(i) > v ? 1 : 0);
}
inline int64_t floorToInt64(float v) {
    auto i = static_cast<int64_t>(v);
    return i - (static_cast<float>(i) > v ? 1 : 0);
}

// Divides by `by`, multiplying instead when `by` is a power of two (then the two are the same to the
// bit: the reciprocal is exact).
class Divider {
public:
    explicit Divider(float by) : m_by(by) {
        int exponent = 0;
        m_exact = std::frexp(by, &exponent) == 0.5f;
        m_inverse = 1.0f / by;
    }
    float operator()(float x) const { return m_exact ? x * m_inverse : x / m_by; }

private:
    float m_by, m_inverse;
    bool m_exact;
};

} // namespace kb::game::autopilot
