/*
 * Finds the nearest box a ray segment enters, using Bullet's broadphase for candidates but its own
 * exact box test. castRay() clears the hit and starts the query; each candidate then arrives in
 * needsCollision(), is split into single boxes by test(), and is measured by testBox(), which
 * overwrites the shared hit only when the new entry is nearer. Shapes other than boxes, and
 * compounds of them, are never hit.
 */
#include "BoxRayCast.h"

#include <algorithm>
#include <cmath>

namespace kb::physics_detail {

namespace {

class BoxRayCallback : public btCollisionWorld::RayResultCallback {
public:
    BoxRayCallback(const btVector3& from, const btVector3& to, const btCollisionObject* ignore, BoxRayHit& hit)
        : m_from(from), m_to(to), m_ignore(ignore), m_hit(hit) {}

    // Every candidate the broadphase finds comes through here; we test it ourselves and tell Bullet
    // to skip its own test.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // The base class applies the group and mask filter set in castRay().
        if (!RayResultCallback::needsCollision(proxy)) return false;
        const auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (co != m_ignore) test(*co);
        return false;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult&, bool) override { return 1; }

private:
    void test(const btCollisionObject& co) const {
        const btCollisionShape* shape = co.getCollisionShape();
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            testBox(co, co.getWorldTransform(), static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin());
        } else if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                const btCollisionShape* child = compound->getChildShape(i);
                if (child->getShapeType() != BOX_SHAPE_PROXYTYPE) continue;
                // A child's transform is relative to its compound, so it is combined with the
                // object's to get the box's world frame.
                testBox(co, co.getWorldTransform() * compound->getChildTransform(i),
                        static_cast<const btBoxShape*>(child)->getHalfExtentsWithMargin());
            }
        }
    }

    // Clips the segment against the box's three pairs of faces in the box's own frame. Fractions
    // along the segment are the same in either frame, so hits on different boxes compare directly.
    // With half extent 1 and a ray from x = -5 to 5, it enters at 0.4 and leaves at 0.6, with the
    // normal towards -x.
    void testBox(const btCollisionObject& co, const btTransform& frame, const btVector3& half) const {
        const btTransform inv = frame.inverse();
        const btVector3 o = inv * m_from;
        const btVector3 d = inv * m_to - o;
        btScalar enter = 0, leave = 1;
        int axis = -1;
        btScalar side = 0;
        for (int i = 0; i < 3; ++i) {
            // Nearly parallel to these faces: dividing by d[i] would blow up, so the ray either
            // misses outright or this axis sets no limit.
            if (std::fabs(d[i]) < btScalar(1e-12)) {
                if (o[i] < -half[i] || o[i] > half[i]) return;
                continue;
            }
            btScalar t1 = (-half[i] - o[i]) / d[i], t2 = (half[i] - o[i]) / d[i];
            btScalar s = -1; // entering through the face on the negative side
            if (t1 > t2) {
                std::swap(t1, t2);
                s = 1;
            }
            if (t1 > enter) {
                enter = t1;
                axis = i;
                side = s;
            }
            leave = std::min(leave, t2);
            // Also rejects boxes behind the start, where leave drops below 0, and beyond the end,
            // where enter exceeds 1.
            if (enter > leave) return;
        }
        // The axis stays -1 when no face is crossed after the start, which includes a ray starting
        // exactly on a face.
        if (axis < 0 || enter >= m_hit.fraction) return; // starts inside, or not nearer
        btVector3 n(0, 0, 0);
        n[axis] = side;
        m_hit.object = &co;
        m_hit.fraction = enter;
        m_hit.point = m_from.lerp(m_to, enter);
        m_hit.normal = frame.getBasis() * n;
    }

    btVector3 m_from, m_to;
    const btCollisionObject* m_ignore;
    BoxRayHit& m_hit;
};

} // namespace

bool castRay(const btCollisionWorld& world, const btVector3& from, const btVector3& to, int group, int mask,
             const btCollisionObject* ignore, BoxRayHit& hit) {
    hit = BoxRayHit{};
    BoxRayCallback cb(from, to, ignore, hit);
    cb.m_collisionFilterGroup = group;
    cb.m_collisionFilterMask = mask;
    world.rayTest(from, to, cb);
    return hit.object != nullptr;
}

} // namespace kb::physics_detail
