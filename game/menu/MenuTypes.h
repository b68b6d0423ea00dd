#pragma once

namespace kb::game {

// Registers the splash's SceneLoad and the main menu's MenuController by their class names, so scene
// files can create them and buttons can call their operations. Idempotent.
void registerMenuTypes();

} // namespace kb::game
