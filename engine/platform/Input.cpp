/*
 * Looks up the InputState held in the given engine's context.
 */
#include "Input.h"

#include "engine/core/Engine.h"

namespace kb {
InputState& input(Engine& engine) { return engine.context<InputState>(); }
} // namespace kb
