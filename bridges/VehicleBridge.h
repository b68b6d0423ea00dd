#pragma once
// Where the renderer's drawing meets the vehicle package, for the app to connect once at start:
// the on-screen controls follow the player's control scheme and report to the package's
// OnScreenControls, the cars' wheels are drawn where each CarController has them (steered,
// rolling, on their suspension) and their rear lamps lit as each one drives. It lives in bridges/, beside app/, so the engine never depends on
// the package.
#include "engine/platform/Input.h"
#include "engine/render/RenderScene.h"

namespace kb {

class Engine;

// Which rear lamps a car shows: the brake lamps while a pedal brakes it (the brake, or the
// throttle against the way it rolls), the reversing lamps while it goes backwards; none once it is
// frozen in place. `speed` is along the car's forward axis, negative backwards.
CarLights carLightsFor(const DriveCommand& cmd, float speed, bool frozen);

void installVehicleBridge(Engine& engine);
void uninstallVehicleBridge(Engine& engine);

} // namespace kb
