#pragma once
// Where the renderer's drawing meets the vehicle package, for the app to connect once at start:
// the on-screen controls follow the player's control scheme and report to the package's
// OnScreenControls, and the cars' wheels are drawn where each CarController has them (steered,
// rolling, on their suspension). It lives in bridges/, beside app/, so the engine never depends on
// the package.
namespace kb {

class Engine;

void installVehicleBridge(Engine& engine);
void uninstallVehicleBridge(Engine& engine);

} // namespace kb
