/*
 * Mirrors collider and body components into a Bullet world through proxies, and carries poses and
 * contacts back. advance() turns frame time into fixed steps: syncIn() pushes component state in
 * ahead of the first, stepOnce() steps and gathers new pairs, writeBack() copies dynamic poses to
 * transforms, and dispatch() runs the callbacks last, outside any step. A solid box under a body
 * becomes part of that body's compound shape, while other boxes and triggers are Bullet objects of
 * their own. untrack() empties a list slot, and compact() closes the gap at the next syncIn().
 */
#include "PhysicsWorld.h"

#include "BoxCollider.h"
#include "BoxRayCast.h"
#include "CollisionGroups.h"
#include "FixedStepListener.h"
#include "Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kb::physics_detail {

namespace {

// Sums of float frame times land a hair short of a whole step; that must still be a step.
constexpr double kStepSlack = 1e-6;
// Bullet dislikes boxes thinner than its collision margin.
constexpr float kMinHalfExtent = 0.005f;

btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Vec3 kb3(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quat kbq(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
Vec3 absScaled(Vec3 size, Vec3 scale) {
    return {std::fabs(size.x * scale.x), std::fabs(size.y * scale.y), std::fabs(size.z * scale.z)};
}
Vec3 halfExtents(Vec3 size, Vec3 scale) {
    Vec3 h = absScaled(size, scale) * 0.5f;
    return {std::max(h.x, kMinHalfExtent), std::max(h.y, kMinHalfExtent), std::max(h.z, kMinHalfExtent)};
}
bool live(const GameObject& g) { return !g.destroyPending() && g.activeInHierarchy(); }
void setGravityFlag(btRigidBody& body, bool useGravity) {
    // Without the flag Bullet writes the world's gravity into a body when it is added or the
    // world's gravity changes, undoing a useGravity of false.
    int f = body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
    body.setFlags(useGravity ? f : f | BT_DISABLE_WORLD_GRAVITY);
}

} // namespace

namespace {
// Bullet's default pools hold 4,096 contact manifolds and as many collision algorithms: about
// 4 MB, every element written as the free list is built, in the first physics step of each scene
// (its world is new). A level's moving car touches a few dozen things at most; past the pool
// Bullet allocates from the heap, so a small pool changes nothing but the cost.
btDefaultCollisionConstructionInfo poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}
} // namespace

// Member order matters: the world keeps pointers to the parts above it, so it is built after them
// and destroyed before them.
struct PhysicsWorld::Bullet {
    btDefaultCollisionConfiguration config{poolSizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    Bullet() {
        // Static boxes only need new bounds when they move, and we tell Bullet when that is.
        world.setForceUpdateAllAabbs(false);
    }
};

PhysicsWorld::PhysicsWorld() = default;

PhysicsWorld::~PhysicsWorld() {
    reset();
    // Components can outlive this world, so none may keep a pointer to a proxy that is about to be
    // freed.
    for (auto& c : m_colliders)
        if (c) c->collider->m_proxy = nullptr;
    for (auto& b : m_bodies)
        if (b) b->rb->m_proxy = nullptr;
}

btDiscreteDynamicsWorld* PhysicsWorld::dynamics() { return m_bullet ? &m_bullet->world : nullptr; }

void PhysicsWorld::setGravity(Vec3 g) {
    m_gravity = g;
    if (m_bullet) m_bullet->world.setGravity(bt(g));
}

// ---- registry ---------------------------------------------------------------------------------------

void PhysicsWorld::track(BoxCollider& c) {
    if (c.m_proxy) return;
    auto p = std::make_unique<ColliderProxy>();
    // Colliders and bodies draw from one counter, so an id names one proxy across both lists;
    // contact pairs are keyed by these ids and collectContacts() orders by them.
    p->id = m_nextId++;
    p->slot = m_colliders.size();
    p->object = &c.gameObject();
    p->collider = &c;
    c.m_proxy = p.get();
    m_colliders.push_back(std::move(p));
}

void PhysicsWorld::untrack(BoxCollider& c) {
    ColliderProxy* p = c.m_proxy;
    if (!p) return;
    if (p->inWorld) removeFromWorld(*p, true);
    m_contacts.forget(p->id);
    if (p->owner) std::erase(p->owner->members, p);
    c.m_proxy = nullptr;
    // Emptied rather than erased, so the slots stored in later proxies stay right until compact()
    // renumbers them.
    m_colliders[p->slot].reset();
    m_listsDirty = true;
}

void PhysicsWorld::track(Rigidbody& rb) {
    if (rb.m_proxy) return;
    auto p = std::make_unique<BodyProxy>();
    p->id = m_nextId++;
    p->slot = m_bodies.size();
    p->isBody = true;
    p->object = &rb.gameObject();
    p->rb = &rb;
    rb.m_proxy = p.get();
    m_bodies.push_back(std::move(p));
    // Colliders on this object or below it belong to the new body now.
    for (auto& c : m_colliders)
        if (c) c->searched = false;
}

void PhysicsWorld::untrack(Rigidbody& rb) {
    BodyProxy* p = rb.m_proxy;
    if (!p) return;
    if (p->inWorld) removeFromWorld(*p, true);
    m_contacts.forget(p->id);
    for (auto& c : m_colliders)
        if (c && c->owner == p) {
            c->owner = nullptr;
            c->searched = false;
        }
    rb.m_proxy = nullptr;
    m_bodies[p->slot].reset();
    m_listsDirty = true;
}

void PhysicsWorld::addListener(FixedStepListener& l) {
    if (std::find(m_listeners.begin(), m_listeners.end(), &l) == m_listeners.end()) m_listeners.push_back(&l);
}

void PhysicsWorld::removeListener(FixedStepListener& l) {
    for (auto& p : m_listeners)
        if (p == &l) {
            // Only nulled, because a listener may remove itself from inside a callback while
            // stepOnce() is walking this list by index.
            p = nullptr;
            m_listenersDirty = true;
        }
}

void PhysicsWorld::compact() {
    if (m_listsDirty) {
        std::erase_if(m_colliders, [](const auto& p) { return !p; });
        std::erase_if(m_bodies, [](const auto& p) { return !p; });
        for (size_t i = 0; i < m_colliders.size(); ++i) m_colliders[i]->slot = i;
        for (size_t i = 0; i < m_bodies.size(); ++i) m_bodies[i]->slot = i;
        m_listsDirty = false;
    }
    if (m_listenersDirty) {
        std::erase(m_listeners, nullptr);
        m_listenersDirty = false;
    }
}

// ---- world lifetime ---------------------------------------------------------------------------------

void PhysicsWorld::ensureWorld() {
    if (m_bullet) return;
    m_bullet = std::make_unique<Bullet>();
    m_bullet->world.setGravity(bt(m_gravity));
    ++m_generation;
}

// Tears down the Bullet world but keeps the proxies, so the components stay registered and the
// next syncIn() rebuilds from them. Step count, ids and generation run on.
void PhysicsWorld::reset() {
    if (m_bullet) {
        for (auto& b : m_bodies) {
            if (!b) continue;
            if (b->co) {
                // A body that outlives the scene (a persistent object) keeps its motion.
                b->rb->m_velocity = kb3(b->co->getLinearVelocity());
                b->rb->m_angularVelocity = kb3(b->co->getAngularVelocity());
                // Bullet's world holds plain pointers, so the body has to leave it before co is
                // freed below.
                if (b->inWorld) m_bullet->world.removeRigidBody(b->co.get());
            }
            b->inWorld = false;
        }
        for (auto& c : m_colliders)
            if (c && c->co && c->inWorld) {
                m_bullet->world.removeRigidBody(c->co.get());
                c->inWorld = false;
            }
    }
    for (auto& b : m_bodies) {
        if (!b) continue;
        b->co.reset();
        b->compound.reset();
        b->boxes.clear();
        b->shapeKey.clear();
        b->placed = false;
        b->flags = -1;
        b->mass = -1;
        b->constraints = -1;
        b->angularDrag = -1;
    }
    for (auto& c : m_colliders) {
        if (!c) continue;
        c->co.reset();
        c->shape.reset();
        c->placed = false;
        c->flags = -1;
        c->ignoring = nullptr;
    }
    m_bullet.reset();
    m_contacts.clear();
    m_events.clear();
    m_accumulator = 0;
}

void PhysicsWorld::addToWorld(Proxy& p, int group, int mask) {
    m_bullet->world.addRigidBody(p.co.get(), group, mask);
    p.inWorld = true;
    p.group = group;
    p.mask = mask;
}

// Pass false when the object goes back in during the same sync, as after a resize: its pairs
// survive and a box already touching is not reported as new. Pass true when it leaves or changes
// kind.
void PhysicsWorld::removeFromWorld(Proxy& p, bool forgetPairs) {
    if (p.inWorld && m_bullet) m_bullet->world.removeRigidBody(p.co.get());
    p.inWorld = false;
    if (forgetPairs) m_contacts.forget(p.id);
}

// ---- components into the world ----------------------------------------------------------------------

void PhysicsWorld::resolveOwner(ColliderProxy& c) {
    const GameObject* parent = c.object->parent();
    // The walk up the hierarchy is skipped while the direct parent is the same and nothing has
    // cleared `searched`, as track() and untrack() of a body do.
    if (c.searched && parent == c.searchedParent) return;
    c.searched = true;
    c.searchedParent = parent;
    BodyProxy* owner = nullptr;
    for (const GameObject* o = c.object; o && !owner; o = o->parent())
        if (auto* rb = o->get<Rigidbody>()) owner = rb->m_proxy;
    if (owner != c.owner) {
        if (c.owner) std::erase(c.owner->members, &c);
        c.owner = owner;
        if (c.inWorld) removeFromWorld(c, true);
    }
}

void PhysicsWorld::syncIn() {
    ensureWorld();
    compact();
    // Members are gathered afresh on each sync; a box switched off since the last one is simply
    // not added, which changes the body's shape key.
    for (auto& b : m_bodies) b->members.clear();
    // One pass over the colliders (most are static boxes): a body's solid boxes become its members,
    // a body's triggers wait until the body is placed, the rest are placed now.
    std::vector<ColliderProxy*>& carried = m_carriedScratch;
    carried.clear();
    for (auto& cp : m_colliders) {
        ColliderProxy& c = *cp;
        resolveOwner(c);
        if (!c.owner) syncCollider(c);
        else if (c.collider->isTrigger) carried.push_back(&c);
        else {
            if (c.collider->enabled() && live(*c.object)) c.owner->members.push_back(&c);
            syncCollider(c);
        }
    }
    for (auto& b : m_bodies) syncBody(*b);
    // Triggers come after the bodies because syncCollider() needs the owner's Bullet body, which
    // syncBody() may only just have made, to exclude it from the trigger's checks.
    for (ColliderProxy* c : carried) syncCollider(*c);
}

// Compares the box's size and centre, plus the local pose and scale of its object and every
// ancestor, with the stored ones, which avoids working out a world transform for a box that stayed
// put. A box one level below a root uses 6 + 2 * 10 = 26 floats. A difference is stored at once,
// so after a false the caller must bring the Bullet object up to date: with nothing else changed,
// the next call returns true.
bool PhysicsWorld::sameInputs(ColliderProxy& c) {
    float now[ColliderProxy::kKeyFloats];
    int n = 0;
    auto put = [&](Vec3 v) {
        now[n++] = v.x;
        now[n++] = v.y;
        now[n++] = v.z;
    };
    put(c.collider->size);
    put(c.collider->center);
    for (const GameObject* o = c.object; o; o = o->parent()) {
        if (n + 10 > ColliderProxy::kKeyFloats) {
            c.inputCount = -1; // too deep to remember: work it out every time
            return false;
        }
        const Transform& t = o->transform();
        put(t.localPosition());
        const Quat q = t.localRotation();
        now[n++] = q.x;
        now[n++] = q.y;
        now[n++] = q.z;
        now[n++] = q.w;
        put(t.localScale());
    }
    // Bit patterns, not float equality: a NaN that stays a NaN is no change. (memcmp rather than
    // std::bit_cast, which the browser build's older libc++ lacks.)
    bool same = n == c.inputCount && std::memcmp(now, c.inputs, sizeof(float) * size_t(n)) == 0;
    if (!same) {
        std::memcpy(c.inputs, now, sizeof(float) * size_t(n));
        c.inputCount = n;
    }
    return same;
}

void PhysicsWorld::rebuildShape(BodyProxy& b, const std::vector<float>& key) {
    // The compound keeps plain pointers to its boxes, so the old one is freed before the boxes are
    // cleared. False turns off Bullet's tree over the child boxes.
    b.compound = std::make_unique<btCompoundShape>(false, int(b.members.size()));
    b.boxes.clear();
    for (size_t i = 0; i < b.members.size(); ++i) {
        const float* k = &key[i * 10];
        auto box = std::make_unique<btBoxShape>(btVector3(k[0], k[1], k[2]));
        btTransform local(btQuaternion(k[6], k[7], k[8], k[9]), btVector3(k[3], k[4], k[5]));
        b.compound->addChildShape(local, box.get());
        b.boxes.push_back(std::move(box));
    }
    b.shapeKey = key;
    if (b.co) b.co->setCollisionShape(b.compound.get());
}

void PhysicsWorld::syncBody(BodyProxy& b) {
    GameObject& g = *b.object;
    Rigidbody& rb = *b.rb;
    if (!live(g)) {
        if (b.inWorld) removeFromWorld(b, true);
        return;
    }
    Transform& t = g.transform();
    const Vec3 scale = t.lossyScale();
    // Bullet puts a body's origin at its centre of mass, so the boxes are shifted back by this
    // offset and the pose forward by it.
    const Vec3 com = rb.m_centerOfMass.scaled(scale);

    // Each member box in the body frame: half extents, offset, rotation. Computed from local
    // transforms only, so a moving body does not look like a changed shape.
    std::vector<float>& key = m_keyScratch;
    key.clear();
    for (ColliderProxy* m : b.members) {
        const BoxCollider& c = *m->collider;
        Vec3 p = c.center;
        Quat r{};
        Vec3 s{1, 1, 1};
        for (const GameObject* o = m->object; o != &g; o = o->parent()) {
            const Transform& ot = o->transform();
            s = s.scaled(ot.localScale());
            // Carries the centre up one level at a time. A centre of (0, 1, 0) on a child at (2,
            // 0, 0) with scale (1, 2, 1) and no rotation becomes (2, 2, 0) in the body's frame;
            // with a body scale of 1 and a centre of mass at (0, 0.5, 0) the offset is (2, 1.5,
            // 0).
            p = ot.localPosition() + ot.localRotation().rotate(p.scaled(ot.localScale()));
            r = ot.localRotation() * r;
        }
        Vec3 half = halfExtents(c.size, s.scaled(scale));
        Vec3 off = p.scaled(scale) - com;
        key.insert(key.end(), {half.x, half.y, half.z, off.x, off.y, off.z, r.x, r.y, r.z, r.w});
    }
    const bool solid = !b.members.empty();
    const bool shapeChanged = !b.compound || key != b.shapeKey;
    // Bullet reads a mass of 0 as immovable, so a dynamic body gets at least a tiny one.
    const float mass = std::max(rb.mass, 1e-4f);
    const bool massChanged = mass != b.mass || rb.isKinematic != b.kinematic || solid != b.solid;

    if (shapeChanged || massChanged || !b.co) {
        const bool wasIn = b.inWorld;
        if (wasIn) removeFromWorld(b, false);
        if (shapeChanged) rebuildShape(b, key);
        btVector3 inertia(0, 0, 0);
        if (!rb.isKinematic) {
            // Bullet takes the inertia from the compound's bounding box. A body without boxes has
            // none to offer, so it borrows a unit cube's: a mass of 6 gives 1 about each axis.
            if (solid) b.compound->calculateLocalInertia(mass, inertia);
            else btBoxShape(btVector3(0.5f, 0.5f, 0.5f)).calculateLocalInertia(mass, inertia);
        }
        const float bodyMass = rb.isKinematic ? 0.0f : mass;
        if (!b.co) {
            btRigidBody::btRigidBodyConstructionInfo info(bodyMass, nullptr, b.compound.get(), inertia);
            b.co = std::make_unique<btRigidBody>(info);
            // Stored as a Proxy pointer, since collectContacts() and raycast() cast the void
            // pointer back to that same type.
            b.co->setUserPointer(static_cast<Proxy*>(&b));
            b.co->setLinearVelocity(bt(rb.m_velocity));
            b.co->setAngularVelocity(bt(rb.m_angularVelocity));
        } else {
            b.co->setMassProps(bodyMass, inertia);
            b.co->updateInertiaTensor();
        }
        // Zero mass makes Bullet mark the body static, which a kinematic body must not be, so both
        // bits are cleared before the right one is set.
        int flags = b.co->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
        if (rb.isKinematic) {
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            b.co->setActivationState(DISABLE_DEACTIVATION);
        } else if (b.co->getActivationState() == DISABLE_DEACTIVATION && b.kinematic) {
            // Bullet's plain setActivationState() refuses to leave DISABLE_DEACTIVATION, so the
            // change is forced. The test reads b.kinematic as it was before this pass, which is
            // why that is updated further down.
            b.co->forceActivationState(ACTIVE_TAG);
        }
        b.co->setCollisionFlags(flags);
        b.flags = flags;
        b.mass = mass;
        b.kinematic = rb.isKinematic;
        b.solid = solid;
        b.constraints = -1; // factors go with the mass
    }
    if (rb.constraints != b.constraints) applyConstraints(b);
    if (rb.angularDrag != b.angularDrag) {
        b.co->setDamping(0, std::clamp(rb.angularDrag, 0.0f, 1.0f));
        b.angularDrag = rb.angularDrag;
    }

    // lastPos and lastRot hold what writeBack() read from the transform, so the body's own motion
    // does not count as a change here.
    const Vec3 pos = t.position();
    const Quat rot = t.rotation();
    if (!b.placed || pos != b.lastPos || rot != b.lastRot) {
        // First placement, a teleport by game code, or a kinematic body being moved.
        btTransform x(bt(rot), bt(pos + rot.rotate(com)));
        b.co->setWorldTransform(x);
        // Bullet derives a kinematic body's velocity from the gap between this transform and the
        // new one: 0.1 units in a 1/60 s step is 6 units/s, which pushes what it hits. Setting
        // both would make it look at rest, while on first placement the gap would be a false jump.
        if (!b.kinematic || !b.placed) b.co->setInterpolationWorldTransform(x);
        b.co->activate(true);
        b.lastPos = pos;
        b.lastRot = rot;
        b.placed = true;
        if (b.inWorld) m_bullet->world.updateSingleAabb(b.co.get());
    }
    if (!b.inWorld) {
        int group = b.kinematic ? kGroupKinematic : kGroupDynamic;
        int mask = !b.solid ? kMaskNothing : b.kinematic ? kMaskKinematicSolid : kMaskDynamicSolid;
        setGravityFlag(*b.co, rb.useGravity);
        addToWorld(b, group, mask);
        b.gravity = !rb.useGravity; // force the gravity below
    }
    if (rb.useGravity != b.gravity) {
        setGravityFlag(*b.co, rb.useGravity);
        // The flag only stops Bullet from writing gravity later; what the body already holds has
        // to be set to zero by hand.
        b.co->setGravity(rb.useGravity ? bt(m_gravity) : btVector3(0, 0, 0));
        b.gravity = rb.useGravity;
    }
}

void PhysicsWorld::applyConstraints(BodyProxy& b) {
    const int f = b.rb->constraints;
    // A set bit gives a factor of 0 and stops that axis: with only FreezePositionX, a velocity of
    // (3, 4, 5) becomes (0, 4, 5).
    btVector3 lin(f & FreezePositionX ? 0 : 1, f & FreezePositionY ? 0 : 1, f & FreezePositionZ ? 0 : 1);
    btVector3 ang(f & FreezeRotationX ? 0 : 1, f & FreezeRotationY ? 0 : 1, f & FreezeRotationZ ? 0 : 1);
    b.constraints = f;
    if (!b.co) return;
    b.co->setLinearFactor(lin);
    b.co->setAngularFactor(ang);
    // Bullet keeps integrating a velocity it already has: a frozen axis must lose it too.
    b.co->setLinearVelocity(b.co->getLinearVelocity() * lin);
    b.co->setAngularVelocity(b.co->getAngularVelocity() * ang);
}

// Keeps a box that is its own Bullet object, a static solid or a trigger, in line with its
// component. Solid boxes of a body are taken out here, since rebuildShape() puts them into the
// compound.
void PhysicsWorld::syncCollider(ColliderProxy& c) {
    const BoxCollider& col = *c.collider;
    if (c.owner && !col.isTrigger) {
        // A solid box of a body: part of the body's shape, not an object of its own.
        if (c.inWorld) removeFromWorld(c, true);
        return;
    }
    if (!col.enabled() || !live(*c.object)) {
        if (c.inWorld) removeFromWorld(c, true);
        return;
    }
    // The usual case: a static box that stayed put and is still the same kind of box.
    const bool wasTrigger = (c.flags & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
    if (c.inWorld && c.placed && col.isTrigger == wasTrigger && sameInputs(c)) return;
    const Transform& t = c.object->transform();
    const Vec3 scale = t.lossyScale();
    const Vec3 half = halfExtents(col.size, scale);
    if (!c.shape || half != c.half) {
        if (c.inWorld) removeFromWorld(c, false);
        c.shape = std::make_unique<btBoxShape>(bt(half));
        if (c.co) c.co->setCollisionShape(c.shape.get());
        c.half = half;
        c.placed = false;
    }
    if (!c.co) {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, c.shape.get());
        c.co = std::make_unique<btRigidBody>(info);
        c.co->setUserPointer(static_cast<Proxy*>(&c));
    }
    int group, mask, flags;
    if (col.isTrigger) {
        group = kGroupSensor;
        mask = c.owner ? kMaskBodyTrigger : kMaskStaticTrigger;
        flags = btCollisionObject::CF_NO_CONTACT_RESPONSE |
                (c.owner ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT);
    } else {
        group = kGroupStatic;
        mask = kMaskStaticSolid;
        flags = btCollisionObject::CF_STATIC_OBJECT;
    }
    if (flags != c.flags || group != c.group || mask != c.mask) {
        // A static box switched from solid to trigger goes from group 2, mask 33 to group 32, mask
        // 5. These take effect when it is added again, and its pairs are forgotten so that a
        // lasting touch is reported anew in the new role.
        if (c.inWorld) removeFromWorld(c, true);
        c.co->setCollisionFlags(flags);
        c.co->forceActivationState(c.owner ? DISABLE_DEACTIVATION : ACTIVE_TAG);
        c.flags = flags;
    }
    // A trigger carried by a body does not report that body.
    const btCollisionObject* ownerCo = c.owner ? c.owner->co.get() : nullptr;
    if (ownerCo != c.ignoring) {
        if (c.ignoring) c.co->setIgnoreCollisionCheck(c.ignoring, false);
        if (ownerCo) c.co->setIgnoreCollisionCheck(ownerCo, true);
        c.ignoring = ownerCo;
    }
    const Vec3 objPos = t.position();
    const Quat rot = t.rotation();
    const Vec3 pos = objPos + rot.rotate(col.center.scaled(scale));
    if (!c.placed || pos != c.lastPos || rot != c.lastRot) {
        btTransform x(bt(rot), bt(pos));
        c.co->setWorldTransform(x);
        // A carried trigger is kinematic, so as in syncBody() its old transform is left for Bullet
        // to measure the motion by.
        if (!c.placed || !c.owner) c.co->setInterpolationWorldTransform(x);
        c.lastPos = pos;
        c.lastRot = rot;
        c.placed = true;
        if (c.inWorld) m_bullet->world.updateSingleAabb(c.co.get());
    }
    if (!c.inWorld) addToWorld(c, group, mask);
}

// ---- stepping ---------------------------------------------------------------------------------------

void PhysicsWorld::advance(float scaledDt) {
    // Frames of 0.025 s give one step with 0.0083 s over, then two steps with about nothing over.
    // A zero or negative time adds nothing, so a paused game takes no step.
    if (scaledDt > 0) m_accumulator += scaledDt;
    int steps = 0;
    while (m_accumulator + kStepSlack >= PhysicsSystem::kFixedStep) {
        // A frame of 0.2 s holds 12 steps: 8 are taken and the time of the other 4 is dropped.
        if (steps == PhysicsSystem::kMaxStepsPerFrame) {
            m_accumulator = 0; // too far behind: drop the rest rather than fall further back
            break;
        }
        // Component changes are taken in ahead of the first step only, so the later steps of a
        // long frame work from the same inputs.
        if (steps == 0) syncIn();
        stepOnce();
        m_accumulator -= PhysicsSystem::kFixedStep;
        ++steps;
    }
    if (steps > 0) writeBack();
    dispatch();
}

void PhysicsWorld::stepOnce() {
    const float dt = PhysicsSystem::kFixedStep;
    // Tells raycast() not to call syncIn(), which could compact the listener list under the loops
    // below.
    m_inStep = true;
    // By index, because a listener may add another and make the vector reallocate; the new one is
    // then called in the same loop.
    for (size_t i = 0; i < m_listeners.size(); ++i)
        if (m_listeners[i]) m_listeners[i]->beforeFixedStep(dt);
    // No sub-steps and no interpolation: we keep the clock, Bullet does exactly one step.
    m_bullet->world.stepSimulation(dt, 0, dt);
    ++m_steps;
    for (size_t i = 0; i < m_listeners.size(); ++i)
        if (m_listeners[i]) m_listeners[i]->afterFixedStep(dt);
    collectContacts();
    m_inStep = false;
}

void PhysicsWorld::collectContacts() {
    btCollisionDispatcher& d = m_bullet->dispatcher;
    const int n = d.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        auto* pa = static_cast<Proxy*>(m->getBody0()->getUserPointer());
        auto* pb = static_cast<Proxy*>(m->getBody1()->getUserPointer());
        if (!pa || !pb || pa->object == pb->object) continue;
        if (!m_contacts.touch(pa->id, pb->id, m_steps)) continue;
        // The moving side hears first: a body before a collider, then registration order.
        if (pa->isBody != pb->isBody ? pb->isBody : pb->id < pa->id) std::swap(pa, pb);
        auto comp = [](Proxy* p) -> Component* {
            return p->isBody ? static_cast<Component*>(static_cast<BodyProxy*>(p)->rb)
                             : static_cast<Component*>(static_cast<ColliderProxy*>(p)->collider);
        };
        auto isTrigger = [](const Proxy* p) {
            return !p->isBody && (p->flags & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
        };
        const bool trigger = isTrigger(pa) || isTrigger(pb);
        // References rather than pointers, since the callbacks run later, when either object may
        // be gone.
        m_events.push_back({Ref<GameObject>(pa->object), Ref<GameObject>(pb->object), Ref<Component>(comp(pa)),
                            Ref<Component>(comp(pb)), pa->isBody ? Side::Body : Side::Collider,
                            pb->isBody ? Side::Body : Side::Collider, trigger});
    }
    m_contacts.endStep(m_steps);
}

void PhysicsWorld::writeBack() {
    for (auto& bp : m_bodies) {
        BodyProxy& b = *bp;
        if (!b.inWorld || b.kinematic) continue;
        Transform& t = b.object->transform();
        const btTransform& x = b.co->getWorldTransform();
        const Quat rot = kbq(x.getRotation());
        // Undoes the offset syncBody() applied: with a centre of mass at (0, 0.5, 0), no rotation
        // and Bullet's origin at height 3, the object sits at 2.5.
        const Vec3 com = b.rb->m_centerOfMass.scaled(t.lossyScale());
        t.setPosition(kb3(x.getOrigin()) - rot.rotate(com));
        t.setRotation(rot);
        // What the transform reads back, not what was asked: parents and rounding make them differ.
        b.lastPos = t.position();
        b.lastRot = t.rotation();
    }
}

// ---- contacts out -----------------------------------------------------------------------------------

btRigidBody* PhysicsWorld::bodyInWorld(const Rigidbody& rb) {
    const BodyProxy* p = rb.m_proxy;
    return p && p->inWorld ? p->co.get() : nullptr;
}

// Looks at the boxes as they are now; the proxy's `solid` dates from the last sync and would miss
// one switched off by an earlier callback.
bool PhysicsWorld::bodySolid(const Rigidbody& rb) {
    if (!rb.m_proxy) return false;
    for (const ColliderProxy* m : rb.m_proxy->members)
        if (m->collider->enabled() && !m->collider->isTrigger && live(*m->object)) return true;
    return false;
}

bool PhysicsWorld::alive(const Ref<GameObject>& g, const Ref<Component>& c, Side s) {
    const GameObject* o = g.get();
    const Component* k = c.get();
    if (!o || !k || !live(*o)) return false;
    if (s == Side::Collider) return k->enabled();
    return bodySolid(static_cast<const Rigidbody&>(*k));
}

void PhysicsWorld::deliver(const Event& e, bool toA) {
    const Ref<GameObject>& self = toA ? e.a : e.b;
    const Ref<GameObject>& other = toA ? e.b : e.a;
    // A callback may add components: hand out to those that were there when delivery began.
    std::vector<Ref<Component>> targets;
    for (auto& c : self->components()) targets.emplace_back(c.get());
    for (auto& r : targets) {
        if (!alive(e.a, e.ac, e.as) || !alive(e.b, e.bc, e.bs)) return;
        Component* c = r.get();
        if (!c) continue;
        if (e.trigger) c->onTriggerEnter(*other.get());
        else c->onCollisionEnter(*other.get());
    }
}

void PhysicsWorld::dispatch() {
    if (m_events.empty()) return;
    std::vector<Event> events;
    // A callback that resets the world clears m_events; the swap leaves this loop its own list to
    // walk.
    events.swap(m_events);
    for (const Event& e : events) {
        if (!alive(e.a, e.ac, e.as) || !alive(e.b, e.bc, e.bs)) continue;
        deliver(e, true);
        deliver(e, false);
    }
}

// ---- queries ----------------------------------------------------------------------------------------

std::optional<RaycastHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance) {
    // Unit length, so maxDistance and the returned distance are in world units however long the
    // direction was.
    Vec3 dir = direction.normalized();
    if (maxDistance <= 0 || dir == Vec3{}) return std::nullopt;
    // Inside a step (a listener asking) the world is as the step left it; outside, bring it up to date.
    if (m_inStep) {
        if (!m_bullet) return std::nullopt;
    } else {
        syncIn();
    }
    BoxRayHit bh;
    if (!castRay(m_bullet->world, bt(origin), bt(origin + dir * maxDistance), kRayGroup, kRayMask, nullptr, bh))
        return std::nullopt;
    auto* p = static_cast<Proxy*>(bh.object->getUserPointer());
    if (!p) return std::nullopt;
    RaycastHit hit;
    // A hit on a box carried by a body gives the body's object, not the child that holds the box.
    hit.object = p->object;
    hit.point = kb3(bh.point);
    hit.normal = kb3(bh.normal);
    // The ray is maxDistance long: a fraction of 0.25 on 40 units is a distance of 10.
    hit.distance = bh.fraction * maxDistance;
    return hit;
}

} // namespace kb::physics_detail
