/*
 * Finds an engine's vehicle settings and turns control schemes into names and back.
 */
#include "ControlScheme.h"

#include "engine/core/Engine.h"

namespace kb::vehicle {

VehicleSettings& VehicleSettings::of(Engine& engine) { return engine.context<VehicleSettings>(); }

const char* controlSchemeName(ControlScheme s) {
    switch (s) {
    case ControlScheme::TouchScreen: return "TouchScreen";
    case ControlScheme::Gyro: return "Gyro";
    case ControlScheme::SteeringWheel: return "SteeringWheel";
    case ControlScheme::Joystick: return "Joystick";
    }
    return "?";
}

// Matches the exact name, case included; on false, `out` is left untouched.
bool parseControlScheme(std::string_view t, ControlScheme& out) {
    // A new scheme must be listed here as well as in the switch to parse.
    for (auto s : {ControlScheme::TouchScreen, ControlScheme::Gyro, ControlScheme::SteeringWheel, ControlScheme::Joystick})
        if (t == controlSchemeName(s)) {
            out = s;
            return true;
        }
    return false;
}

} // namespace kb::vehicle
