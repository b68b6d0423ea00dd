#pragma once

namespace kb::game {

// Registers the gameplay scenes' classes by their names — finishscript, LoadRestart, LoadingTime,
// DemoLevel — so scene files can create them and buttons and the ad manager can call their
// operations. The "level" scene generator the scenes use is registered by registerLevelGenerator().
// Idempotent.
void registerLevelTypes();

} // namespace kb::game
