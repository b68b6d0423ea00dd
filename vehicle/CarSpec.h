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

inline constexpr std::array<CarSpec, 5> kCarSpecs = {{
    {"Hatch", 4.0f, 1.75f, 1.45f, 2.55f, 1150, 1800, 60, 22, 6, 35},
    {"Mini", 3.6f, 1.60f, 1.45f, 2.35f, 950, 1500, 50, 19, 6, 38},
    {"Sedan", 4.4f, 1.80f, 1.40f, 2.75f, 1350, 2300, 70, 26, 6, 33},
    {"Cruiser", 4.8f, 1.95f, 1.70f, 2.90f, 1900, 3200, 90, 24, 6, 33},
    {"Pickup", 5.2f, 2.00f, 1.80f, 3.20f, 2200, 3600, 100, 23, 6, 34},
}};

// Minimum turning radius of the car's centre line at full lock (bicycle model).
float minTurnRadius(const CarSpec& spec);

} // namespace kb::vehicle
