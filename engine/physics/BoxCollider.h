#pragma once
// An axis-aligned box in the object's own frame, scaled by the object's lossy scale.
// Without a Rigidbody on the object (or above it) the box is static; with one, a solid box is part
// of that body's shape. A trigger reports entries but pushes nothing.
// Switching the component off takes the box out of the world at the next physics step: it is then
// neither solid nor reported, and pairs it was in are forgotten (a later re-entry is a new pair).
#include "engine/core/GameObject.h"

namespace kb {

namespace physics_detail {
struct ColliderProxy;
class PhysicsWorld;
} // namespace physics_detail

class BoxCollider : public Component {
public:
    Vec3 size{1, 1, 1};
    Vec3 center{};
    bool isTrigger = false;

    static void describe(ClassBuilder<BoxCollider>& c);
    void awake() override;
    ~BoxCollider() override;

    // The box as physics sees it now: world centre and half extents along the object's axes.
    Vec3 worldCenter() const;
    Vec3 worldHalfExtents() const;

private:
    friend class physics_detail::PhysicsWorld;
    physics_detail::ColliderProxy* m_proxy = nullptr;
};

} // namespace kb
