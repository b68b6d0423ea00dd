/*
 * Has the engine's physics system track a box from awake() until destruction, and works out its
 * world centre and half extents from the current transform on each call.
 */
#include "BoxCollider.h"

#include "PhysicsSystem.h"

#include <cmath>

namespace kb {

void BoxCollider::describe(ClassBuilder<BoxCollider>& c) {
    c.field("size", &BoxCollider::size).field("center", &BoxCollider::center).field("isTrigger", &BoxCollider::isTrigger);
}

void BoxCollider::awake() {
    if (auto* s = PhysicsSystem::of(gameObject().engine())) s->track(*this);
}

BoxCollider::~BoxCollider() {
    if (!m_proxy) return;
    if (auto* s = PhysicsSystem::of(gameObject().engine())) s->untrack(*this);
}

Vec3 BoxCollider::worldCenter() const { return transform().transformPoint(center); }

Vec3 BoxCollider::worldHalfExtents() const {
    Vec3 s = transform().lossyScale();
    // Mirrored objects have negative scale, but extents must not: size 2 at scale -3 gives 3.
    return {std::fabs(size.x * s.x) * 0.5f, std::fabs(size.y * s.y) * 0.5f, std::fabs(size.z * s.z) * 0.5f};
}

} // namespace kb
