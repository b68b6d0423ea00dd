/*
 * Hands widgets and input the same report, held by the engine.
 */
#include "OnScreenControls.h"

#include "engine/core/Engine.h"

namespace kb::vehicle {

OnScreenControls& onScreenControls(Engine& engine) { return engine.context<OnScreenControls>(); }

} // namespace kb::vehicle
