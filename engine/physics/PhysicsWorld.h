#pragma once
// The Bullet side of PhysicsSystem (PhysicsSystem.h gives the phase order). Internal to
// engine/physics; the vehicle package reaches Bullet through BulletAccess.h instead.
#include "engine/physics/ContactTracker.h"
#include "engine/physics/PhysicsSystem.h"

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace kb {
class BoxCollider;
class Rigidbody;
class FixedStepListener;
} // namespace kb

namespace kb::physics_detail {

struct BodyProxy;

// What the world keeps for one collider or body. `id` is the registration order: every pass goes
// in that order, which keeps the simulation repeatable.
struct Proxy {
    uint32_t id = 0;
    size_t slot = 0; // position in the world's list
    bool isBody = false;
    GameObject* object = nullptr;
    std::unique_ptr<btRigidBody> co; // static, kinematic or dynamic, as the component asks
    bool inWorld = false;
    int group = 0, mask = 0, flags = -1;
    // The transform as last taken in or written out; a difference is a move by game code.
    Vec3 lastPos{};
    Quat lastRot{};
    bool placed = false;
};

struct ColliderProxy : Proxy {
    BoxCollider* collider = nullptr;
    BodyProxy* owner = nullptr;               // the nearest Rigidbody on the object or above it
    const GameObject* searchedParent = nullptr; // the object's parent when `owner` was looked up
    bool searched = false;
    std::unique_ptr<btBoxShape> shape; // only when the collider stands on its own (static, trigger)
    Vec3 half{};
    // The box and the local transforms from its object up to the root, as last placed: while they
    // are the same the pose is too, and the frame need not work it out again. Five levels fit.
    static constexpr int kKeyFloats = 6 + 10 * 5;
    float inputs[kKeyFloats];
    int inputCount = -1;
    const btCollisionObject* ignoring = nullptr; // the owner body a trigger must not report
};

struct BodyProxy : Proxy {
    Rigidbody* rb = nullptr;
    std::vector<ColliderProxy*> members; // solid colliders that are on; rebuilt at every sync
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btBoxShape>> boxes;
    std::vector<float> shapeKey; // member boxes in the body frame, to see when the shape changes
    // What the Bullet body was last given.
    float mass = -1;
    bool kinematic = false;
    bool solid = false;
    bool gravity = true;
    int constraints = -1;
    float angularDrag = -1;
};

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void track(BoxCollider& c);
    void untrack(BoxCollider& c);
    void track(Rigidbody& rb);
    void untrack(Rigidbody& rb);
    void addListener(FixedStepListener& l);
    void removeListener(FixedStepListener& l);

    void advance(float scaledDt);
    // Drops the Bullet world (a scene went); the next step builds a new one from the components.
    void reset();

    std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance);
    Vec3 gravity() const { return m_gravity; }
    void setGravity(Vec3 g);
    int64_t stepCount() const { return m_steps; }
    btDiscreteDynamicsWorld* dynamics();
    uint64_t generation() const { return m_generation; }

    static void applyConstraints(BodyProxy& b);
    // The body of `rb` while it is in the world.
    static btRigidBody* bodyInWorld(const Rigidbody& rb);

private:
    struct Bullet;
    enum class Side : uint8_t { Collider, Body };
    struct Event {
        Ref<GameObject> a, b;
        Ref<Component> ac, bc;
        Side as, bs;
        bool trigger;
    };

    void ensureWorld();
    void compact();
    void syncIn();
    void resolveOwner(ColliderProxy& c);
    void syncBody(BodyProxy& b);
    void rebuildShape(BodyProxy& b, const std::vector<float>& key);
    void syncCollider(ColliderProxy& c);
    static bool sameInputs(ColliderProxy& c);
    void addToWorld(Proxy& p, int group, int mask);
    void removeFromWorld(Proxy& p, bool forgetPairs);
    void stepOnce();
    void collectContacts();
    void writeBack();
    void dispatch();
    static bool alive(const Ref<GameObject>& g, const Ref<Component>& c, Side s);
    static bool bodySolid(const Rigidbody& rb);
    void deliver(const Event& e, bool toA);

    std::unique_ptr<Bullet> m_bullet;
    uint64_t m_generation = 0;
    std::vector<std::unique_ptr<ColliderProxy>> m_colliders; // null slots until the next compaction
    std::vector<std::unique_ptr<BodyProxy>> m_bodies;
    bool m_listsDirty = false;
    std::vector<FixedStepListener*> m_listeners;
    bool m_listenersDirty = false;
    bool m_inStep = false;
    uint32_t m_nextId = 1;
    double m_accumulator = 0;
    int64_t m_steps = 0;
    Vec3 m_gravity{0, -9.81f, 0};
    ContactTracker m_contacts;
    std::vector<Event> m_events;
    std::vector<float> m_keyScratch;
    std::vector<ColliderProxy*> m_carriedScratch;
};

} // namespace kb::physics_detail
