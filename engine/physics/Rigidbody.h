#pragma once
// Makes the object (with the solid BoxColliders on it and below it) a moving body. A dynamic body
// writes its pose to the transform after each physics step; game code may still set the transform
// (a teleport), which the next step takes over. A kinematic body follows its transform and pushes
// dynamic bodies out of its way.
#include "engine/core/GameObject.h"

namespace kb {

namespace physics_detail {
struct BodyProxy;
class PhysicsWorld;
} // namespace physics_detail

// Bits of Rigidbody::constraints. Position bits stop motion along a world axis, rotation bits
// stop turning about it.
enum RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};

class Rigidbody : public Component {
public:
    float mass = 1;
    bool isKinematic = false;
    bool useGravity = true;
    int constraints = None; // RigidbodyConstraints bits
    // Share of its spin a body loses in each second (0 keeps it, 1 stops it at once): what the air
    // and its own joints take out of it. A body left free to turn (a frozen position) settles.
    float angularDrag = 0;

    static void describe(ClassBuilder<Rigidbody>& c);
    void awake() override;
    ~Rigidbody() override;

    // Replaces every earlier constraint. Freezing a position axis also drops the velocity along it,
    // so a frozen car stops where it is.
    void setConstraints(int flags);

    // World-space velocity of the centre of mass, m/s. Before the body exists (the first physics
    // step after the object appears) this is the value a setVelocity() left for it.
    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    // Radians per second about the world axes.
    Vec3 angularVelocity() const;
    void setAngularVelocity(Vec3 w);

    // In the object's own frame (before its scale); the origin by default.
    Vec3 centerOfMass() const { return m_centerOfMass; }
    void setCenterOfMass(Vec3 local) { m_centerOfMass = local; }

private:
    friend class physics_detail::PhysicsWorld;
    physics_detail::BodyProxy* m_proxy = nullptr;
    Vec3 m_velocity{};
    Vec3 m_angularVelocity{};
    Vec3 m_centerOfMass{};
};

} // namespace kb
