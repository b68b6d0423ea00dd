#pragma once
// The five player cars. They differ in size, mass, acceleration, top speed and turning; the level
// rules (lane widths, turns, bays) are made so that every one of them can clear every level.
#include <array>
#include <string_view>

namespace kb::vehicle {

struct CarSpec {
    std::string_view name;
    float length;        // m, bumper to bumper
    float width;         // m, body
    float height;        // m
    float wheelBase;     // m, axle to axle
    float mass;          // kg
    float engineForce;   // N at full throttle per driven wheel
    float brakeForce;    // N per wheel
    float topSpeed;      // m/s forward
    float reverseSpeed;  // m/s
    float maxSteerDeg;   // front wheel angle at full lock
};

// Each pair of cars differs by a tenth or more in at least two of top speed, acceleration (twice
// the engine force over the mass, m/s²) and turning circle: the Hatch does everything fairly well,
// the Mini turns tightest and is the slowest, the Sedan is the quickest, the Cruiser pulls hard for
// its size, the Pickup is heavy, slow at the top and wide in its turns.
inline constexpr std::array<CarSpec, 5> kCarSpecs = {{
    {"Hatch", 4.0f, 1.75f, 1.45f, 2.55f, 1150, 1800, 60, 22, 6, 35},      // 3.1 m/s²
    {"Mini", 3.6f, 1.60f, 1.45f, 2.35f, 950, 1250, 50, 18, 6, 38},        // 2.6 m/s²
    {"Sedan", 4.4f, 1.80f, 1.40f, 2.75f, 1350, 2900, 70, 27, 6, 33},      // 4.3 m/s²
    {"Cruiser", 4.8f, 1.95f, 1.70f, 2.90f, 1900, 3515, 90, 23, 6, 33},    // 3.7 m/s²
    {"Pickup", 5.2f, 2.00f, 1.80f, 3.20f, 2200, 3630, 100, 19.5f, 6, 34}, // 3.3 m/s²
}};

// Minimum turning radius of the car's centre line at full lock (bicycle model).
float minTurnRadius(const CarSpec& spec);

} // namespace kb::vehicle
