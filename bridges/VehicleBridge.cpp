#include "VehicleBridge.h"

#include "engine/core/Engine.h"
#include "engine/render/RenderScene.h"
#include "engine/render/TouchControls.h"
#include "vehicle/CarController.h"
#include "vehicle/ControlScheme.h"
#include "vehicle/OnScreenControls.h"

namespace kb {

namespace {

// The controller sits on the car's object, or on a parent of the body's renderer; `offset` is
// where the body's object is in the controller's.
const vehicle::CarController* controllerOf(const GameObject& car, Vec3& offset) {
    const GameObject* holder = &car;
    offset = {};
    const vehicle::CarController* ctl = car.get<vehicle::CarController>();
    for (int up = 0; !ctl && up < 2 && holder->parent(); ++up) {
        offset = offset + holder->transform().localPosition();
        holder = holder->parent();
        ctl = holder->get<vehicle::CarController>();
    }
    return ctl;
}

} // namespace

CarLights carLightsFor(const DriveCommand& cmd, float speed, bool frozen) {
    CarLights lit;
    if (frozen) return lit;
    constexpr float kPedal = 0.05f, kBacking = 0.2f;
    const float against = vehicle::CarController::kDirectionSwitchSpeed;
    // The brake pedal, or the one pedal pressed against the way the car rolls (which brakes it).
    lit.brake = cmd.brake > kPedal || (cmd.throttle < -kPedal && speed > against) || (cmd.throttle > kPedal && speed < -against);
    lit.reverse = speed < -kBacking;
    return lit;
}

void installVehicleBridge(Engine& engine) {
    // These live in the engine's own state and go with it: the engine they point at is always there.
    Engine* e = &engine;
    TouchControls::setLayoutSource(engine, [e] { return static_cast<int>(vehicle::VehicleSettings::of(*e).mobileInputType()); });
    TouchControls::setOutputSink(engine, [e](const TouchControlsOutput& o) {
        vehicle::OnScreenControls& s = vehicle::onScreenControls(*e);
        s.left = o.left;
        s.right = o.right;
        s.accelerate = o.accelerate;
        s.brake = o.brake;
        s.wheelAngle = o.wheelAngle;
        s.joystick = o.joystick;
    });
    setWheelPoseProvider(engine, [](const GameObject& car, int index, WheelPose& pose) {
        Vec3 offset;
        const vehicle::CarController* ctl = controllerOf(car, offset);
        if (!ctl || !ctl->running()) return false;
        vehicle::WheelState w = ctl->wheel(index);
        pose.position = w.localPosition - offset;
        pose.steerDeg = w.steerDeg;
        pose.spinDeg = w.spinDeg;
        return true;
    });
    setCarLightsProvider(engine, [](const GameObject& car, CarLights& lights) {
        Vec3 offset;
        const vehicle::CarController* ctl = controllerOf(car, offset);
        if (!ctl || !ctl->running()) return false;
        lights = carLightsFor(ctl->command(), ctl->speed(), ctl->frozen());
        return true;
    });
}

void uninstallVehicleBridge(Engine& engine) {
    TouchControls::setLayoutSource(engine, nullptr);
    TouchControls::setOutputSink(engine, nullptr);
    setWheelPoseProvider(engine, nullptr);
    setCarLightsProvider(engine, nullptr);
}

} // namespace kb
