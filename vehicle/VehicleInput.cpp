#include "VehicleInput.h"

#include <algorithm>
#include <cmath>

namespace kb::vehicle {

namespace {

float clamp1(float v) { return std::clamp(v, -1.0f, 1.0f); }

// Centred inside the dead zone, then the rest of the travel rescaled so the stick still reaches 1.
float stick(float v) {
    float a = std::fabs(v);
    if (a <= VehicleInput::kDeadZone) return 0;
    return std::copysign(std::min(1.0f, (a - VehicleInput::kDeadZone) / (1.0f - VehicleInput::kDeadZone)), v);
}

float pedals(const OnScreenControls& s) { return (s.accelerate ? 1.0f : 0.0f) - (s.brake ? 1.0f : 0.0f); }

// Gravity in device axes, x to the right of the screen: a phone tilted to the right (right edge
// down) steers right.
float tiltSteer(const InputState& in) {
    if (in.tilt) {
        Vec3 g = in.tilt->normalized();
        return clamp1(g.x / std::sin(VehicleInput::kFullTiltDeg * kDegToRad));
    }
    if (in.gamepadConnected) return 0; // the stick is already counted for every scheme
    // A drag stands in for tilting: a mouse merely resting somewhere must not steer.
    const float half = VehicleInput::kMouseWidth * 0.5f;
    if (!in.mouseDown || in.mouse.x < 0 || in.mouse.x > VehicleInput::kMouseWidth) return 0;
    return stick((in.mouse.x - half) / half);
}

DriveCommand clamped(DriveCommand c) {
    c.throttle = std::isfinite(c.throttle) ? clamp1(c.throttle) : 0;
    c.steer = std::isfinite(c.steer) ? clamp1(c.steer) : 0;
    c.brake = std::isfinite(c.brake) ? std::clamp(c.brake, 0.0f, 1.0f) : 0;
    return c;
}

} // namespace

DriveCommand VehicleInput::read(Engine& engine) {
    return read(VehicleSettings::of(engine).mobileInputType(), input(engine), onScreenControls(engine));
}

DriveCommand VehicleInput::read(ControlScheme scheme, const InputState& in, const OnScreenControls& screen) {
    if (in.driveOverride) return clamped(*in.driveOverride);
    DriveCommand c;
    if (in.key("up") || in.key("w")) c.throttle += 1;
    if (in.key("down") || in.key("s")) c.throttle -= 1;
    if (in.key("left") || in.key("a")) c.steer -= 1;
    if (in.key("right") || in.key("d")) c.steer += 1;
    if (in.key("space")) c.brake = 1;
    if (in.gamepadConnected) {
        c.steer += stick(in.gamepadLeft.x);
        c.throttle += std::clamp(in.gamepadThrottle, 0.0f, 1.0f) - std::clamp(in.gamepadBrake, 0.0f, 1.0f);
    }
    switch (scheme) {
    case ControlScheme::TouchScreen:
        c.steer += (screen.right ? 1.0f : 0.0f) - (screen.left ? 1.0f : 0.0f);
        c.throttle += pedals(screen);
        break;
    case ControlScheme::Gyro:
        c.steer += tiltSteer(in);
        c.throttle += pedals(screen);
        break;
    case ControlScheme::SteeringWheel:
        c.steer += clamp1(screen.wheelAngle / OnScreenControls::kWheelLockDeg);
        c.throttle += pedals(screen);
        break;
    case ControlScheme::Joystick:
        c.steer += stick(screen.joystick.x);
        c.throttle += stick(screen.joystick.y);
        break;
    }
    return clamped(c);
}

} // namespace kb::vehicle
