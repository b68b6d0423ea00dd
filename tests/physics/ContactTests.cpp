// Trigger-entered and collision-entered: once per new pair, on both objects, never for colliders
// that are off or objects that are being removed.
#include "PhysicsFixture.h"

using namespace kb;
using namespace kb::test;

namespace {

class ContactTest : public PhysicsFixture {};

TEST_F(ContactTest, TriggerReportsEntryOnceOnBothSidesAndNotAgainWhileInside) {
    staticBox("Zone", {0, 1, 5}, {2, 2, 2}, true);
    logOn(eng().find("Zone"), "zone");
    Rigidbody* m = mover("M", {0, 1, 0}, {0, 0, 2});
    logOn(&m->gameObject(), "m");
    // The front face reaches the zone at z = 4, after 1.75 s.
    eng().stepSeconds(1.6);
    EXPECT_EQ(m_log.countStartingWith("m trigger"), 0) << "not before it gets there";
    eng().stepSeconds(0.4);
    EXPECT_EQ(m_log.count("m trigger Zone"), 1);
    EXPECT_EQ(m_log.count("zone trigger M"), 1);
    EXPECT_LT(m_log.indexOf("m trigger Zone"), m_log.indexOf("zone trigger M")) << "the body entering hears first";
    // Fully inside at 2.5 s, out the far side at 3.25 s.
    eng().stepSeconds(1.5);
    EXPECT_EQ(m_log.count("m trigger Zone"), 1) << "no repeats while the overlap lasts";
    EXPECT_GT(m->transform().position().z, 6.5f) << "a trigger is not solid";
}

TEST_F(ContactTest, LeavingAndComingBackIsANewEntry) {
    staticBox("Zone", {0, 1, 5}, {2, 2, 2}, true);
    Rigidbody* m = mover("M", {0, 1, 0}, {0, 0, 4});
    logOn(&m->gameObject(), "m");
    eng().stepSeconds(2.5); // through and out at z = 10
    m->setVelocity({0, 0, -4});
    eng().stepSeconds(2.5); // back through, out at z = 0
    EXPECT_EQ(m_log.count("m trigger Zone"), 2);
}

TEST_F(ContactTest, ADisabledTriggerReportsNothingAndAReenabledOneReportsAnew) {
    GameObject* zone = staticBox("Zone", {0, 1, 5}, {2, 2, 2}, true);
    zone->get<BoxCollider>()->setEnabled(false);
    Rigidbody* m = mover("M", {0, 1, 0}, {0, 0, 2});
    logOn(&m->gameObject(), "m");
    eng().stepSeconds(2.5); // the box is in the middle of the zone now
    EXPECT_EQ(m_log.countStartingWith("m trigger"), 0);
    zone->get<BoxCollider>()->setEnabled(true);
    eng().step();
    eng().step();
    EXPECT_EQ(m_log.count("m trigger Zone"), 1) << "switched on around the box: that is an entry";
    zone->get<BoxCollider>()->setEnabled(false);
    eng().step();
    zone->get<BoxCollider>()->setEnabled(true);
    eng().step();
    eng().step();
    EXPECT_EQ(m_log.count("m trigger Zone"), 2) << "off and on again forgets the pair";
}

TEST_F(ContactTest, AnInactiveTriggerObjectReportsNothing) {
    GameObject* zone = staticBox("Zone", {0, 1, 5}, {2, 2, 2}, true);
    zone->setActive(false);
    Rigidbody* m = mover("M", {0, 1, 0}, {0, 0, 2});
    logOn(&m->gameObject(), "m");
    eng().stepSeconds(2.5);
    EXPECT_EQ(m_log.countStartingWith("m trigger"), 0);
}

TEST_F(ContactTest, ASolidBarrierStopsTheBodyAndReportsOncePerTouch) {
    GameObject* wall = staticBox("Wall", {0, 1, 5}, {4, 4, 1});
    logOn(wall, "wall");
    Rigidbody* m = mover("M", {0, 1, 0}, {0, 0, 2});
    logOn(&m->gameObject(), "m");
    // Keep pushing into the wall for two seconds after reaching it at 2 s.
    for (int f = 0; f < 240; ++f) {
        m->setVelocity({0, 0, 2});
        eng().step();
    }
    EXPECT_EQ(m_log.count("m collision Wall"), 1);
    EXPECT_EQ(m_log.count("wall collision M"), 1);
    EXPECT_NEAR(m->transform().position().z, 4.0f, 0.05f) << "held at the wall's face";
    // Back off, then touch again.
    m->setVelocity({0, 0, -2});
    eng().stepSeconds(1);
    for (int f = 0; f < 120; ++f) {
        m->setVelocity({0, 0, 2});
        eng().step();
    }
    EXPECT_EQ(m_log.count("m collision Wall"), 2);
    EXPECT_EQ(m_log.countStartingWith("m trigger"), 0) << "a collision is not a trigger";
}

TEST_F(ContactTest, ADisabledSolidColliderIsNotSolid) {
    GameObject* wall = staticBox("Wall", {0, 1, 5}, {4, 4, 1});
    wall->get<BoxCollider>()->setEnabled(false);
    Rigidbody* m = mover("M", {0, 1, 0}, {0, 0, 2});
    logOn(&m->gameObject(), "m");
    eng().stepSeconds(4);
    EXPECT_GT(m->transform().position().z, 7.0f);
    EXPECT_EQ(m_log.countStartingWith("m "), 0);
}

TEST_F(ContactTest, ABodyWhoseColliderIsOffMovesThroughEverything) {
    staticBox("Wall", {0, 1, 5}, {4, 4, 1});
    staticBox("Zone", {0, 1, 8}, {2, 2, 2}, true);
    Rigidbody* m = mover("M", {0, 1, 0}, {0, 0, 4});
    logOn(&m->gameObject(), "m");
    m->gameObject().get<BoxCollider>()->setEnabled(false);
    eng().stepSeconds(3);
    EXPECT_GT(m->transform().position().z, 11.0f);
    EXPECT_EQ(m_log.countStartingWith("m "), 0);
}

// Which kinds of collider meet. Rows: the two objects, whether either has a body, what is reported.
struct PairRule {
    const char* what;
    bool aTrigger, aBody, aKinematic;
    bool bTrigger;
    const char* expected; // line on A's log, or "" for nothing
};

class ContactRuleTest : public ContactTest, public ::testing::WithParamInterface<PairRule> {};

TEST_P(ContactRuleTest, OnlyPairsWithAMovingSideAndAtMostOneTriggerReport) {
    const PairRule& r = GetParam();
    // A moves into B along z: a body with a velocity, or a collider moved by its transform.
    GameObject* a = eng().createObject("A");
    a->transform().setPosition({0, 1, 0});
    a->add<BoxCollider>()->isTrigger = r.aTrigger;
    Rigidbody* rb = nullptr;
    if (r.aBody) {
        rb = a->add<Rigidbody>();
        rb->useGravity = false;
        rb->isKinematic = r.aKinematic;
    }
    logOn(a, "a");
    staticBox("B", {0, 1, 3}, {2, 2, 2}, r.bTrigger);
    for (int f = 0; f < 120; ++f) {
        if (rb && !r.aKinematic) rb->setVelocity({0, 0, 2});
        else a->transform().setPosition({0, 1, f * (2.0f / 60)});
        eng().step();
    }
    if (*r.expected) EXPECT_EQ(m_log.count(r.expected), 1) << r.what;
    else EXPECT_EQ(m_log.countStartingWith("a "), 0) << r.what;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ContactRuleTest,
    ::testing::Values(
        // A dynamic body entering a trigger: reported.
        PairRule{"dynamic into trigger", false, true, false, true, "a trigger B"},
        // A kinematic body (moved by its transform) entering a trigger: reported.
        PairRule{"kinematic into trigger", false, true, true, true, "a trigger B"},
        // A trigger carried by a body meeting a static solid: reported.
        PairRule{"body's trigger into static solid", true, true, false, false, "a trigger B"},
        // A dynamic body into a static solid: a collision.
        PairRule{"dynamic into static solid", false, true, false, false, "a collision B"},
        // Static collider moved by code into a static trigger: nothing (no body on either side).
        PairRule{"static into trigger", false, false, false, true, ""},
        // Static trigger moved into a static solid: nothing.
        PairRule{"static trigger into static solid", true, false, false, false, ""},
        // Two triggers: nothing.
        PairRule{"trigger into trigger", true, true, false, true, ""},
        // A kinematic body against a static solid: no collision (nothing to push).
        PairRule{"kinematic into static solid", false, true, true, false, ""}),
    [](const auto& row) {
        std::string n = row.param.what;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(ContactTest, AnObjectRemovedBeforeTheTouchGivesNoContacts) {
    GameObject* zone = staticBox("Zone", {0, 1, 5}, {2, 2, 2}, true);
    logOn(zone, "zone");
    Rigidbody* m = mover("M", {0, 1, 0}, {0, 0, 2});
    logOn(&m->gameObject(), "m");
    eng().stepSeconds(1.5);
    // Removal happens at the end of the frame, but from the call on the object is out of play.
    eng().destroy(zone);
    eng().stepSeconds(2);
    EXPECT_EQ(m_log.countStartingWith("m "), 0);
    EXPECT_EQ(m_log.countStartingWith("zone "), 0);
}

TEST_F(ContactTest, AnObjectRemovedByACallbackGetsNoCallbackOfItsOwn) {
    GameObject* coin = staticBox("Coin", {0, 1, 5}, {2, 2, 2}, true);
    logOn(coin, "coin");
    Rigidbody* m = mover("M", {0, 1, 0}, {0, 0, 2});
    // The car side hears first and picks the coin up.
    logOn(&m->gameObject(), "m")->onContact = [this](ContactLog&, GameObject& other) { eng().destroy(&other); };
    Ref<GameObject> coinRef(coin);
    eng().stepSeconds(2.5);
    EXPECT_EQ(m_log.count("m trigger Coin"), 1);
    EXPECT_EQ(m_log.countStartingWith("coin "), 0);
    EXPECT_FALSE(coinRef) << "gone at the end of that frame";
}

TEST_F(ContactTest, ACallbackSwitchingItsColliderOffStopsTheRestOfThatStep) {
    // Two zones entered in the same step; the first one reached switches the mover's collider off.
    staticBox("Finish", {0, 1, 5}, {2, 2, 2}, true);
    staticBox("Coin", {0, 1, 5}, {2, 2, 2}, true);
    Rigidbody* m = mover("M", {0, 1, 0}, {0, 0, 2});
    logOn(&m->gameObject(), "m")->onContact = [](ContactLog& self, GameObject&) {
        self.gameObject().get<BoxCollider>()->setEnabled(false);
    };
    eng().stepSeconds(2.5);
    EXPECT_EQ(m_log.countStartingWith("m trigger"), 1) << "the second pair found the collider off";
}

TEST_F(ContactTest, EveryComponentOfBothObjectsHearsTheContact) {
    staticBox("Zone", {0, 1, 5}, {2, 2, 2}, true);
    logOn(eng().find("Zone"), "z1");
    logOn(eng().find("Zone"), "z2");
    Rigidbody* m = mover("M", {0, 1, 0}, {0, 0, 2});
    logOn(&m->gameObject(), "m1");
    logOn(&m->gameObject(), "m2");
    eng().stepSeconds(2.5);
    for (const char* line : {"m1 trigger Zone", "m2 trigger Zone", "z1 trigger M", "z2 trigger M"})
        EXPECT_EQ(m_log.count(line), 1) << line;
}

TEST_F(ContactTest, ATriggerCarriedByABodyDoesNotReportThatBody) {
    Rigidbody* m = mover("M", {0, 1, 0}, {0, 0, 2});
    GameObject* sensor = eng().createObject("Sensor", &m->gameObject());
    auto* box = sensor->add<BoxCollider>();
    box->isTrigger = true;
    box->size = {3, 3, 3};
    logOn(sensor, "sensor");
    staticBox("Wall", {0, 1, 6}, {4, 4, 1});
    eng().stepSeconds(1);
    EXPECT_EQ(m_log.countStartingWith("sensor "), 0) << "its own body is always inside it";
    eng().stepSeconds(1.5);
    EXPECT_EQ(m_log.count("sensor trigger Wall"), 1) << "and it travels with the body";
}

} // namespace
