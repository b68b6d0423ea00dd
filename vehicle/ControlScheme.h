#pragma once
// The vehicle package's phone input type. It lives in the package's settings, one per engine (so
// for the life of the game's process), and is never stored: every start begins with the
// configured default.
#include <string_view>

namespace kb {
class Engine;
}

namespace kb::vehicle {

enum class ControlScheme { TouchScreen = 0, Gyro = 1, SteeringWheel = 2, Joystick = 3 };

class VehicleSettings {
public:
    // The settings of `engine` (made with the configured default on first use).
    static VehicleSettings& of(Engine& engine);

    ControlScheme mobileInputType() const { return m_current; }
    void setMobileInputType(ControlScheme scheme) { m_current = scheme; }
    // The scheme an engine starts with (the build's setting; overridable for tests and the command line).
    ControlScheme configuredDefault() const { return m_default; }
    void setConfiguredDefault(ControlScheme scheme) { m_default = scheme; }
    // Back to the configured default, as at start.
    void reset() { m_current = m_default; }

private:
    // Touch buttons are what a new player understands at once.
    ControlScheme m_default = ControlScheme::TouchScreen;
    ControlScheme m_current = ControlScheme::TouchScreen;
};

const char* controlSchemeName(ControlScheme s);
bool parseControlScheme(std::string_view text, ControlScheme& out);

} // namespace kb::vehicle
