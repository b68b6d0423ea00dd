/*
 * Passes frame time, scene changes, ray queries and component registration on to a single
 * PhysicsWorld that lives as long as the system. Unloading a scene resets that world instead of
 * replacing it, so tracked components keep their registration. installPhysics() makes the system
 * and then registers the components already in the scene.
 */
#include "PhysicsSystem.h"

#include "BoxCollider.h"
#include "PhysicsWorld.h"
#include "Rigidbody.h"

#include <functional>

namespace kb {

PhysicsSystem::PhysicsSystem(Engine&) : m_world(std::make_unique<physics_detail::PhysicsWorld>()) {}
// Defined here because unique_ptr must see the whole PhysicsWorld to delete it, and the header
// only declares it.
PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem* PhysicsSystem::of(const Engine& engine) { return engine.system<PhysicsSystem>(); }

void PhysicsSystem::physics(float scaledDt) { m_world->advance(scaledDt); }
// The old scene's bodies went with its objects; a fresh world for the next one keeps a level
// repeatable from its load, whatever ran before it.
void PhysicsSystem::sceneUnloaded(const std::string&) { m_world->reset(); }
void PhysicsSystem::sceneLoaded(const std::string&) {}

Vec3 PhysicsSystem::gravity() const { return m_world->gravity(); }
void PhysicsSystem::setGravity(Vec3 g) { m_world->setGravity(g); }
int64_t PhysicsSystem::stepCount() const { return m_world->stepCount(); }

std::optional<RaycastHit> PhysicsSystem::raycast(Vec3 origin, Vec3 direction, float maxDistance) {
    return m_world->raycast(origin, direction, maxDistance);
}

void PhysicsSystem::addListener(FixedStepListener& l) { m_world->addListener(l); }
void PhysicsSystem::removeListener(FixedStepListener& l) { m_world->removeListener(l); }
void PhysicsSystem::track(BoxCollider& c) { m_world->track(c); }
void PhysicsSystem::untrack(BoxCollider& c) { m_world->untrack(c); }
void PhysicsSystem::track(Rigidbody& rb) { m_world->track(rb); }
void PhysicsSystem::untrack(Rigidbody& rb) { m_world->untrack(rb); }

void registerPhysicsTypes() {
    registerClass<BoxCollider>("BoxCollider");
    registerClass<Rigidbody>("Rigidbody");
}

void installPhysics(Engine& engine) {
    registerPhysicsTypes();
    // The types are registered on each call, but a second call for the same engine stops here and
    // leaves its world as it is.
    if (PhysicsSystem::of(engine)) return;
    engine.addSystem(std::make_unique<PhysicsSystem>(engine));
    PhysicsSystem& system = *PhysicsSystem::of(engine);
    // Components that woke before the system existed, inactive ones included.
    std::function<void(GameObject&)> walk = [&](GameObject& g) {
        for (auto& c : g.components()) {
            // track() ignores a component that already has a proxy, so one that registered itself
            // is not doubled.
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get())) system.track(*rb);
            else if (auto* bc = dynamic_cast<BoxCollider*>(c.get())) system.track(*bc);
        }
        for (size_t i = 0; i < g.childCount(); ++i) walk(*g.child(i));
    };
    for (auto& r : engine.roots()) walk(*r);
}

} // namespace kb
