#pragma once
// The input the game reads this frame, filled by the window backend (keyboard, mouse, touch,
// gamepad, tilt sensor) or by a script. Each engine has its own, main thread only.
#include "engine/core/Math.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kb {

struct DriveCommand {
    float throttle = 0; // -1 (reverse) .. 1
    float steer = 0;    // -1 (left) .. 1 (right)
    float brake = 0;    // 0 .. 1
};

// A finger on the screen.
struct TouchPoint {
    int64_t id = 0;
    Vec2 position{}; // reference-canvas units, origin bottom-left
};

struct InputState {
    std::set<std::string> keysDown; // SDL key names, lower case ("up", "w", "space", "escape")
    Vec2 mouse{};                   // reference-canvas units, origin bottom-left
    bool mouseDown = false;
    std::vector<TouchPoint> touches; // fingers down now
    Vec2 gamepadLeft{};             // -1..1 each axis
    float gamepadThrottle = 0;      // right trigger 0..1
    float gamepadBrake = 0;         // left trigger 0..1
    bool gamepadConnected = false;
    std::optional<Vec3> tilt;       // device gravity, when there is a sensor
    // A script's `drive` line or the autopilot: wins over every device until cleared.
    std::optional<DriveCommand> driveOverride;

    bool key(const std::string& name) const { return keysDown.count(name) > 0; }
};

class Engine;

// The input of `engine`.
InputState& input(Engine& engine);

} // namespace kb
