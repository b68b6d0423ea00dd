/*
 * Hands its three speed fields unscaled to one rotate call per update; at their zero defaults the
 * object stays still.
 */
#include "csRotate.h"

namespace kb::game {

void csRotate::update() { transform().rotate({XRotateSpeed, YRotateSpeed, ZRotateSpeed}); }

void csRotate::describe(ClassBuilder<csRotate>& c) {
    c.field("XRotateSpeed", &csRotate::XRotateSpeed)
        .field("YRotateSpeed", &csRotate::YRotateSpeed)
        .field("ZRotateSpeed", &csRotate::ZRotateSpeed);
}

} // namespace kb::game
