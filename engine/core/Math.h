/*
 * Plain value types for vectors, rotations and colours, with the conversions between Euler angles,
 * quaternions and radians. Angles are in degrees at the interface and become radians only inside
 * the functions. Quat::euler() builds a rotation from three axisAngle() turns and toEuler() takes
 * it apart in the same order, so the two must change together. Rotating and inverting rely on unit
 * quaternions, which normalized() restores.
 */
#pragma once
// Small value types shared by the whole engine. Rotations follow the convention
// the content uses: Euler angles in degrees, applied Z first, then X, then Y.
#include <cmath>
#include <cstdint>

namespace kb {

struct Vec2 {
    float x = 0, y = 0;
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    bool operator==(const Vec2&) const = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    bool operator==(const Vec3&) const = default;
    float dot(Vec3 o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3 cross(Vec3 o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    float length() const { return std::sqrt(dot(*this)); }
    // A zero vector stays zero instead of dividing by zero.
    Vec3 normalized() const { float l = length(); return l > 0 ? *this / l : Vec3{}; }
    Vec3 scaled(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
};

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    // Compares components exactly, so a quaternion and its negative are unequal though they turn
    // vectors alike.
    bool operator==(const Quat&) const = default;
    // In a product the right-hand rotation is applied first.
    Quat operator*(Quat o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    // Gives the same result as q * v * inverse(q) with fewer multiplications, for unit length
    // only. With 90 degrees about Y, {0, 0, 1} gives t = {1.414, 0, 0} and ends as {1, 0, 0}.
    Vec3 rotate(Vec3 v) const {
        Vec3 u{x, y, z};
        Vec3 t = u.cross(v) * 2.0f;
        return v + t * w + u.cross(t);
    }
    // This is the conjugate, which equals the inverse only at unit length.
    Quat inverse() const { return {-x, -y, -z, w}; }
    Quat normalized() const {
        float l = std::sqrt(x * x + y * y + z * z + w * w);
        // A zero quaternion becomes the identity rotation.
        return l > 0 ? Quat{x / l, y / l, z / l, w / l} : Quat{};
    }
    static Quat axisAngle(Vec3 axis, float degrees);
    // Z, then X, then Y, in degrees.
    static Quat euler(Vec3 degrees);
    static Quat euler(float x, float y, float z) { return euler(Vec3{x, y, z}); }
    Vec3 toEuler() const;
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

inline Quat Quat::axisAngle(Vec3 axis, float degrees) {
    Vec3 n = axis.normalized();
    // A quaternion holds half the angle: 90 degrees about Y gives y = w = 0.707.
    float h = degrees * kDegToRad * 0.5f, s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

inline Quat Quat::euler(Vec3 d) {
    return axisAngle({0, 1, 0}, d.y) * axisAngle({1, 0, 0}, d.x) * axisAngle({0, 0, 1}, d.z);
}

inline Vec3 Quat::toEuler() const {
    // Inverse of euler(): q = Ry * Rx * Rz.
    float sinx = 2.0f * (w * x - y * z);
    // Rounding can push the sine just past 1, where asin would return NaN.
    sinx = sinx > 1 ? 1 : (sinx < -1 ? -1 : sinx);
    float ex = std::asin(sinx);
    float ey = std::atan2(2.0f * (w * y + x * z), 1.0f - 2.0f * (x * x + y * y));
    // X comes from asin and stays within 90 degrees of zero, so other angles may come back for the
    // same rotation: {100, 0, 0} returns as about {80, 180, 180}.
    float ez = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (x * x + z * z));
    // Negative angles wrap upwards, so -10 reads as 350.
    auto deg = [](float r) { float d = r / kDegToRad; return d < 0 ? d + 360.0f : d; };
    return {deg(ex), deg(ey), deg(ez)};
}

// Nearest whole number, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
inline int32_t roundToEven(double v) {
    double r = std::nearbyint(v); // the default rounding mode is to-nearest-even
    // Clamping comes before the cast, because converting an out-of-range double to an integer is
    // undefined.
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(r);
}

} // namespace kb
