/*
 * Hands the physics world's Bullet objects to packages built on top of it, so they need not
 * include PhysicsWorld.h themselves.
 */
#include "BulletAccess.h"

#include "PhysicsWorld.h"
#include "Rigidbody.h"

namespace kb::physics_detail {

btDiscreteDynamicsWorld* bulletWorld(PhysicsSystem& system) { return system.world().dynamics(); }
uint64_t worldGeneration(PhysicsSystem& system) { return system.world().generation(); }
btRigidBody* bulletBody(const Rigidbody& rb) { return PhysicsWorld::bodyInWorld(rb); }

} // namespace kb::physics_detail
