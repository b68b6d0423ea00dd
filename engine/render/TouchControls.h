#pragma once
// The on-screen driving controls. Put a TouchControls (with a RectTransform stretched over the
// canvas) in the driving interface: while it is shown, the renderer draws the widgets of the
// current control layout over it and presses that start on a widget drive it instead of the UI.
// What the widgets report goes to the output sink each frame (the app connects it to the
// vehicle package's OnScreenControls).
//   Buttons   steer left / steer right buttons bottom left, brake and gas pedals bottom right
//   Tilt      the pedals, and a tilt sign where the buttons would be (the device's tilt steers)
//   Wheel     a steering wheel bottom left (turn it by dragging round it), the pedals
//   Joystick  a stick bottom left: x steers, up drives, down brakes and reverses
#include "engine/core/GameObject.h"

#include <functional>

namespace kb {

// The same numbers as the vehicle package's control schemes.
enum class TouchLayout { Buttons = 0, Tilt = 1, Wheel = 2, Joystick = 3 };

struct TouchControlsOutput {
    bool left = false, right = false;
    bool accelerate = false, brake = false;
    float wheelAngle = 0; // degrees, positive clockwise, within +-kWheelLockDeg
    Vec2 joystick{};      // x right, y forward, each -1..1
    bool operator==(const TouchControlsOutput&) const = default;
};

class TouchControls : public Component {
public:
    static constexpr float kWheelLockDeg = 180.0f;
    // -1: the layout the layout source reports (the player's control scheme); 0..3 a fixed one.
    int layout = -1;
    float opacity = 0.92f;

    TouchLayout currentLayout() const;
    static void describe(ClassBuilder<TouchControls>& c);

    // Where the player's scheme comes from in `engine` (the app connects the vehicle package's
    // setting).
    static void setLayoutSource(Engine& engine, std::function<int()> source);
    // Receives the widgets' state once a frame (also when no controls are shown: all released).
    static void setOutputSink(Engine& engine, std::function<void(const TouchControlsOutput&)> sink);
    static void publish(Engine& engine, const TouchControlsOutput& out);
};

} // namespace kb
