#pragma once
// Turns the player's devices into one DriveCommand, the same way for every scheme:
//  - InputState::driveOverride (a script's drive line, the autopilot) wins over everything;
//  - the desktop keyboard (arrows or WASD, space brakes) and a gamepad (left stick steers, right
//    trigger drives, left trigger brakes and reverses) work whatever the scheme;
//  - on top, the scheme's own widgets (OnScreenControls):
//      TouchScreen    left/right buttons steer, the pedals drive;
//      Gyro           the device tilt steers (InputState::tilt; without a sensor the gamepad stick,
//                     or else the mouse's x across the screen while its button is held), the
//                     pedals drive;
//      SteeringWheel  the wheel widget's angle steers, the pedals drive;
//      Joystick       the stick's x steers, its y drives (forward up, reverse down).
// Contributions add up and are clamped: throttle and steer -1..1, brake 0..1.
#include "ControlScheme.h"
#include "OnScreenControls.h"

#include "engine/platform/Input.h"

namespace kb::vehicle {

class VehicleInput {
public:
    // Tilt (from level) that gives full lock.
    static constexpr float kFullTiltDeg = 30.0f;
    // Stick travel that counts as centred.
    static constexpr float kDeadZone = 0.15f;
    // The mouse stands in for tilt on a desktop: its x across this reference width, while held.
    static constexpr float kMouseWidth = 1280.0f;

    // What `engine`'s player gives: its scheme (VehicleSettings), its input() and onScreenControls().
    static DriveCommand read(Engine& engine);
    static DriveCommand read(ControlScheme scheme, const InputState& in, const OnScreenControls& screen);
};

} // namespace kb::vehicle
