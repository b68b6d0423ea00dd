/*
 * Makes one rotate call per update from three described fields; y = 2 at 60 frames a second turns
 * 120 degrees a second.
 */
#include "RoataionScript.h"

namespace kb::game {

void RoataionScript::update() { transform().rotate({x, y, z}); }

void RoataionScript::describe(ClassBuilder<RoataionScript>& c) {
    c.field("x", &RoataionScript::x).field("y", &RoataionScript::y).field("z", &RoataionScript::z);
}

} // namespace kb::game
