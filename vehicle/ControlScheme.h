#pragma once
// The vehicle package's phone input type. It lives in the package's settings for the life of
// the process and is never stored: every start begins with the configured default.
#include <string_view>

namespace kb::vehicle {

enum class ControlScheme { TouchScreen = 0, Gyro = 1, SteeringWheel = 2, Joystick = 3 };

class VehicleSettings {
public:
    static ControlScheme mobileInputType();
    static void setMobileInputType(ControlScheme scheme);
    // The scheme a new process starts with (the build's setting; overridable for tests and the command line).
    static ControlScheme configuredDefault();
    static void setConfiguredDefault(ControlScheme scheme);
    // Back to the configured default, as at process start.
    static void reset();
};

const char* controlSchemeName(ControlScheme s);
bool parseControlScheme(std::string_view text, ControlScheme& out);

} // namespace kb::vehicle
