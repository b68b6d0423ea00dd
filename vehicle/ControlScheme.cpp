#include "ControlScheme.h"

#include <atomic>

namespace kb::vehicle {

namespace {
// Touch buttons are what a new player understands at once.
std::atomic<ControlScheme> g_default{ControlScheme::TouchScreen};
std::atomic<ControlScheme> g_current{ControlScheme::TouchScreen};
} // namespace

ControlScheme VehicleSettings::mobileInputType() { return g_current.load(); }
void VehicleSettings::setMobileInputType(ControlScheme scheme) { g_current.store(scheme); }
ControlScheme VehicleSettings::configuredDefault() { return g_default.load(); }
void VehicleSettings::setConfiguredDefault(ControlScheme scheme) { g_default.store(scheme); }
void VehicleSettings::reset() { g_current.store(g_default.load()); }

const char* controlSchemeName(ControlScheme s) {
    switch (s) {
    case ControlScheme::TouchScreen: return "TouchScreen";
    case ControlScheme::Gyro: return "Gyro";
    case ControlScheme::SteeringWheel: return "SteeringWheel";
    case ControlScheme::Joystick: return "Joystick";
    }
    return "?";
}

bool parseControlScheme(std::string_view t, ControlScheme& out) {
    for (auto s : {ControlScheme::TouchScreen, ControlScheme::Gyro, ControlScheme::SteeringWheel, ControlScheme::Joystick})
        if (t == controlSchemeName(s)) {
            out = s;
            return true;
        }
    return false;
}

} // namespace kb::vehicle
