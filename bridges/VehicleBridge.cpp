#include "VehicleBridge.h"

#include "engine/core/Engine.h"
#include "engine/render/RenderScene.h"
#include "engine/render/TouchControls.h"
#include "vehicle/CarController.h"
#include "vehicle/ControlScheme.h"
#include "vehicle/OnScreenControls.h"

namespace kb {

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
        // The controller sits on the car's object, or on a parent of the body's renderer.
        const GameObject* holder = &car;
        Vec3 offset{};
        const vehicle::CarController* ctl = car.get<vehicle::CarController>();
        for (int up = 0; !ctl && up < 2 && holder->parent(); ++up) {
            offset = offset + holder->transform().localPosition();
            holder = holder->parent();
            ctl = holder->get<vehicle::CarController>();
        }
        if (!ctl || !ctl->running()) return false;
        vehicle::WheelState w = ctl->wheel(index);
        pose.position = w.localPosition - offset;
        pose.steerDeg = w.steerDeg;
        pose.spinDeg = w.spinDeg;
        return true;
    });
}

void uninstallVehicleBridge(Engine& engine) {
    TouchControls::setLayoutSource(engine, nullptr);
    TouchControls::setOutputSink(engine, nullptr);
    setWheelPoseProvider(engine, nullptr);
}

} // namespace kb
