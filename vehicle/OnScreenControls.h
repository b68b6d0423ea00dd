#pragma once
// What the driving interface's on-screen widgets report: plain data that the widgets write every
// frame and VehicleInput reads according to the control scheme. One per engine, main thread only.
#include "engine/core/Math.h"

namespace kb {
class Engine;
}

namespace kb::vehicle {

struct OnScreenControls {
    // Full lock of the steering-wheel widget, either way.
    static constexpr float kWheelLockDeg = 180.0f;

    // Touch buttons (TouchScreen). The two pedals also serve the Gyro and SteeringWheel layouts.
    bool left = false;
    bool right = false;
    bool accelerate = false;
    bool brake = false; // brakes while rolling forward, then reverses: there is no reverse button
    // Steering-wheel widget (SteeringWheel): degrees turned, positive clockwise (to the right).
    float wheelAngle = 0;
    // Joystick widget (Joystick): x to the right, y forward, each -1..1.
    Vec2 joystick{};

    void clear() { *this = OnScreenControls{}; }
};

// The widgets' report in `engine`.
OnScreenControls& onScreenControls(Engine& engine);

} // namespace kb::vehicle
