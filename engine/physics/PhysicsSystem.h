#pragma once
// Rigid-body physics for one engine: a world per scene, stepped in fixed 1/60 s steps of game time,
// with trigger-entered and collision-entered reported to the components of both objects once per
// new pair. Bullet does the work and stays inside engine/physics.
//
// Each frame's physics phase, in order:
//  1. The components' state goes into the world: new, changed, switched-off and removed colliders
//     and bodies; transforms that game code set since the last step (teleports); static and
//     kinematic objects that moved.
//  2. For each whole 1/60 s of scaled time accumulated (at most kMaxStepsPerFrame): listeners'
//     beforeFixedStep, the Bullet step, listeners' afterFixedStep, and the contact pairs of the step
//     compared with those of the step before.
//  3. Dynamic bodies write their poses to their transforms.
//  4. New pairs are reported. Before every single callback both sides are checked again: an object
//     removed (destroy() marks it at once) or a collider switched off by an earlier callback
//     gets nothing more.
#include "engine/core/Engine.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace kb {

class BoxCollider;
class Rigidbody;
class FixedStepListener;

namespace physics_detail {
class PhysicsWorld;
}

struct RaycastHit {
    GameObject* object = nullptr;
    Vec3 point{};
    Vec3 normal{};
    float distance = 0;
};

class PhysicsSystem : public EngineSystem {
public:
    static constexpr float kFixedStep = 1.0f / 60.0f;
    // A long frame (the windowed clamp is 0.1 s) or a high time scale catches up this far, no further.
    static constexpr int kMaxStepsPerFrame = 8;

    explicit PhysicsSystem(Engine& engine);
    ~PhysicsSystem() override;

    // The system of `engine`, or null when physics was not installed there.
    static PhysicsSystem* of(const Engine& engine);

    void physics(float scaledDt) override;
    void sceneUnloaded(const std::string& oldName) override;
    void sceneLoaded(const std::string& name) override;

    Vec3 gravity() const;
    void setGravity(Vec3 g);
    // Fixed steps taken since the system was made.
    int64_t stepCount() const;

    // The first solid collider along the ray (triggers are passed through), within maxDistance.
    std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance);

    void addListener(FixedStepListener& listener);
    void removeListener(FixedStepListener& listener);

    // Called by the components themselves.
    void track(BoxCollider& c);
    void untrack(BoxCollider& c);
    void track(Rigidbody& rb);
    void untrack(Rigidbody& rb);

    physics_detail::PhysicsWorld& world() { return *m_world; }

private:
    std::unique_ptr<physics_detail::PhysicsWorld> m_world;
};

// Adds the physics system to `engine` (once) and registers the physics component types. Colliders
// and bodies that already exist are taken in.
void installPhysics(Engine& engine);
void registerPhysicsTypes();

} // namespace kb
