/*
 * Ties a component to its Bullet body through m_proxy: awake() registers it with the engine's
 * PhysicsSystem if there is one, and the destructor unregisters it. Velocities are kept in the
 * component and, once a Bullet body exists, written to that too, whose value the getters then
 * prefer.
 */
#include "Rigidbody.h"

#include "PhysicsSystem.h"
#include "PhysicsWorld.h"

namespace kb {

namespace {
Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
} // namespace

void Rigidbody::describe(ClassBuilder<Rigidbody>& c) {
    c.field("mass", &Rigidbody::mass)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("useGravity", &Rigidbody::useGravity)
        .field("constraints", &Rigidbody::constraints)
        .field("angularDrag", &Rigidbody::angularDrag);
}

void Rigidbody::awake() {
    if (auto* s = PhysicsSystem::of(gameObject().engine())) s->track(*this);
}

Rigidbody::~Rigidbody() {
    if (!m_proxy) return;
    if (auto* s = PhysicsSystem::of(gameObject().engine())) s->untrack(*this);
}

void Rigidbody::setConstraints(int flags) {
    // The mask drops bits that are no constraint: 19 is stored as 18, freezing position and
    // rotation on X.
    constraints = flags & FreezeAll;
    if (m_proxy) physics_detail::PhysicsWorld::applyConstraints(*m_proxy);
}

Vec3 Rigidbody::velocity() const {
    if (m_proxy && m_proxy->co) return fromBt(m_proxy->co->getLinearVelocity());
    return m_velocity;
}

void Rigidbody::setVelocity(Vec3 v) {
    m_velocity = v;
    if (m_proxy && m_proxy->co) {
        // The product is per axis, so an axis with factor 0 gets no speed.
        m_proxy->co->setLinearVelocity(btVector3(v.x, v.y, v.z) * m_proxy->co->getLinearFactor());
        // Bullet does not move a sleeping body, so it is woken for the new velocity to act.
        m_proxy->co->activate(true);
    }
}

Vec3 Rigidbody::angularVelocity() const {
    if (m_proxy && m_proxy->co) return fromBt(m_proxy->co->getAngularVelocity());
    return m_angularVelocity;
}

void Rigidbody::setAngularVelocity(Vec3 w) {
    m_angularVelocity = w;
    if (m_proxy && m_proxy->co) {
        m_proxy->co->setAngularVelocity(btVector3(w.x, w.y, w.z) * m_proxy->co->getAngularFactor());
        m_proxy->co->activate(true);
    }
}

} // namespace kb
