#pragma once
// A headless engine with physics, a floor, and helpers for boxes that move on their own (no
// gravity, a set velocity) so a test knows exactly when they reach something.
#include "tests/support/SceneFixture.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

#include <functional>

namespace kb::test {

// Writes every contact callback to the log as "<label> trigger|collision <other name>", and can
// act inside the callback the way game code does.
class ContactLog : public Component {
public:
    std::string label = "c";
    std::function<void(ContactLog&, GameObject& other)> onContact;
    int triggers = 0, collisions = 0;

    void onTriggerEnter(GameObject& other) override {
        ++triggers;
        kb::log(label + " trigger " + other.name());
        if (onContact) onContact(*this, other);
    }
    void onCollisionEnter(GameObject& other) override {
        ++collisions;
        kb::log(label + " collision " + other.name());
        if (onContact) onContact(*this, other);
    }
    static void describe(ClassBuilder<ContactLog>& c) { c.field("label", &ContactLog::label); }
};

class PhysicsFixture : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        installPhysics(eng());
        registerClass<ContactLog>("ContactLog");
    }
    PhysicsSystem& physics() { return *PhysicsSystem::of(eng()); }

    GameObject* staticBox(const std::string& name, Vec3 pos, Vec3 size, bool trigger = false) {
        GameObject* g = eng().createObject(name);
        g->transform().setPosition(pos);
        auto* c = g->add<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        return g;
    }
    GameObject* floor() { return staticBox("Floor", {0, -0.5f, 0}, {100, 1, 100}); }
    ContactLog* logOn(GameObject* g, const std::string& label) {
        auto* l = g->add<ContactLog>();
        l->label = label;
        return l;
    }
    // A 1 m box floating at `pos`, moving at `velocity` until told otherwise.
    Rigidbody* mover(const std::string& name, Vec3 pos, Vec3 velocity) {
        GameObject* g = eng().createObject(name);
        g->transform().setPosition(pos);
        g->add<BoxCollider>();
        auto* rb = g->add<Rigidbody>();
        rb->useGravity = false;
        rb->setVelocity(velocity);
        return rb;
    }
};

} // namespace kb::test
