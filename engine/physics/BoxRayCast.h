#pragma once
// Rays against the world's boxes, for raycast() and the wheels of the vehicle package. Bullet's
// broadphase picks the candidates; the hit itself is an exact slab test in each box's own frame.
// Bullet's own convex ray casts lose the hit on boxes a few hundred metres across, or far from
// their centre (a road), which would drop a car through its road. Internal to engine/physics and
// the vehicle package.
#include <btBulletCollisionCommon.h>

namespace kb::physics_detail {

struct BoxRayHit {
    const btCollisionObject* object = nullptr;
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 0, 0};
    btScalar fraction = 1; // along from -> to
};

// The nearest box entered along from -> to among objects whose broadphase group and mask accept
// (group, mask), `ignore` left out. A ray starting inside a box does not hit that box.
bool castRay(const btCollisionWorld& world, const btVector3& from, const btVector3& to, int group, int mask,
             const btCollisionObject* ignore, BoxRayHit& hit);

} // namespace kb::physics_detail
