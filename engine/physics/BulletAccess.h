#pragma once
// Bullet-level access for packages built on the physics world (the vehicle package's raycast
// vehicle). Game code has no business here.
#include <cstdint>

class btDiscreteDynamicsWorld;
class btRigidBody;

namespace kb {
class PhysicsSystem;
class Rigidbody;
} // namespace kb

namespace kb::physics_detail {

// The current scene's world; null until the first step builds it.
btDiscreteDynamicsWorld* bulletWorld(PhysicsSystem& system);
// Changes every time a world is built: anything made for an older world is gone with it.
uint64_t worldGeneration(PhysicsSystem& system);
// The body of `rb` while it is in the current world, else null.
btRigidBody* bulletBody(const Rigidbody& rb);

} // namespace kb::physics_detail
