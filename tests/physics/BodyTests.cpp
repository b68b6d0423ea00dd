// Bodies and the clock: gravity, constraints, the fixed step and the time scale, transforms set
// by game code, scene files and scene changes.
#include "PhysicsFixture.h"

#include "engine/physics/ContactTracker.h"

#include <cmath>
#include <cstring>

using namespace kb;
using namespace kb::test;

namespace {

// Builds small scenes of boxes, steps simulated time forward and compares the resulting poses,
// velocities and step counts with values worked out by hand. Objects come from fallingBox or from
// the inherited helpers; changes made to a body or a transform show in the results once the engine
// has been stepped. Free fall at about 9.8 m/s² is a common yardstick, since half a second of it
// covers about 1.2 m. The last test needs no engine and drives the contact tracker directly with
// step numbers.
class BodyTest : public PhysicsFixture {
protected:
    // The collider keeps its default size, a 1 m cube centred on the object, and gravity stays on,
    // so callers that want a floating or held body change the returned component before stepping.
    Rigidbody* fallingBox(Vec3 pos) {
        GameObject* g = eng().createObject("Box");
        g->transform().setPosition(pos);
        g->add<BoxCollider>();
        return g->add<Rigidbody>();
    }
};

TEST_F(BodyTest, ABoxDroppedOnTheFloorComesToRestOnIt) {
    floor();
    Rigidbody* rb = fallingBox({0, 3, 0});
    eng().stepSeconds(3);
    // The floor's top is at y = 0 and the box is 0.5 m from centre to face, so its centre rests at
    // 0.5.
    EXPECT_NEAR(rb->transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(rb->velocity().length(), 0.0f, 0.05f);
}

TEST_F(BodyTest, WithoutGravityABodyKeepsItsVelocityAndAKinematicOneDoesNotFall) {
    Rigidbody* drift = fallingBox({0, 10, 0});
    drift->useGravity = false;
    drift->setVelocity({1, 0, 0});
    Rigidbody* held = fallingBox({5, 10, 0});
    held->isKinematic = true;
    eng().stepSeconds(1);
    EXPECT_NEAR(drift->transform().position().x, 1.0f, 1e-3f);
    EXPECT_NEAR(drift->transform().position().y, 10.0f, 1e-4f);
    EXPECT_EQ(held->transform().position(), (Vec3{5, 10, 0}));
    // Switching gravity on at run time takes effect.
    drift->useGravity = true;
    eng().stepSeconds(0.5);
    // From rest, 0.5 s of falling takes y from 10 to about 8.8, so 9 separates falling from still
    // floating.
    EXPECT_LT(drift->transform().position().y, 9.0f);
}

TEST_F(BodyTest, SizeCentreAndScaleShapeTheBox) {
    floor();
    GameObject* g = eng().createObject("Slab");
    g->transform().setPosition({0, 3, 0});
    g->transform().setLocalScale({2, 0.5f, 2});
    auto* box = g->add<BoxCollider>();
    box->size = {1, 2, 1};   // 1 m tall after the scale
    box->center = {0, 1, 0}; // its bottom at the origin, after the scale
    g->add<Rigidbody>();
    eng().stepSeconds(3);
    EXPECT_NEAR(g->transform().position().y, 0.0f, 0.02f) << "the origin rests on the floor";
    // Half of size 1 times scale 2 gives 1 along x.
    EXPECT_NEAR(box->worldHalfExtents().x, 1.0f, 1e-6f);
    // The centre offset is scaled too: 1 × 0.5 puts the collider's middle 0.5 m above the origin,
    // which itself rests at 0.
    EXPECT_NEAR(box->worldCenter().y, 0.5f, 0.02f);
}

// Each row: constraints, then whether x/y/z may change and whether the body may turn about y.
struct ConstraintRow {
    int flags;
    bool moveX, moveY, moveZ, turn;
};

// WithParamInterface adds GetParam to the body fixture, so the test below runs once for each
// ConstraintRow.
class ConstraintTest : public BodyTest, public ::testing::WithParamInterface<ConstraintRow> {};

TEST_P(ConstraintTest, FrozenAxesStayPutAndFreeOnesMove) {
    const ConstraintRow& r = GetParam();
    Rigidbody* rb = fallingBox({0, 10, 0});
    rb->setVelocity({1, 1, 1});
    rb->setAngularVelocity({0, 2, 0});
    // The body is already moving on all axes and turning when the constraints arrive, so a frozen
    // axis has to lose motion it has, not merely fail to start.
    eng().stepSeconds(0.5);
    const Vec3 p0 = rb->transform().position();
    const Quat q0 = rb->transform().rotation();
    rb->setConstraints(r.flags);
    EXPECT_EQ(rb->constraints, r.flags);
    eng().stepSeconds(1);
    const Vec3 p1 = rb->transform().position();
    // These comparisons are exact on purpose: a frozen axis may not creep by even the smallest
    // float step.
    EXPECT_EQ(p1.x != p0.x, r.moveX);
    EXPECT_EQ(p1.y != p0.y, r.moveY);
    EXPECT_EQ(p1.z != p0.z, r.moveZ);
    EXPECT_EQ(!(rb->transform().rotation() == q0), r.turn);
}

INSTANTIATE_TEST_SUITE_P(Freeze, ConstraintTest,
                         ::testing::Values(
                             // Nothing frozen: falls, drifts and spins.
                             ConstraintRow{None, true, true, true, true},
                             // The car's freeze: stops where it is, still free to turn.
                             ConstraintRow{FreezePosition, false, false, false, true},
                             // Each position axis on its own.
                             ConstraintRow{FreezePositionX, false, true, true, true},
                             ConstraintRow{FreezePositionY, true, false, true, true},
                             ConstraintRow{FreezePositionZ, true, true, false, true},
                             // Rotation frozen, position free.
                             ConstraintRow{FreezeRotation, true, true, true, false},
                             ConstraintRow{FreezeAll, false, false, false, false}));

TEST_F(BodyTest, SetConstraintsReplacesEarlierOnesAndTheFieldWorksToo) {
    Rigidbody* rb = fallingBox({0, 10, 0});
    rb->setConstraints(FreezeAll);
    eng().stepSeconds(0.5);
    EXPECT_EQ(rb->transform().position().y, 10.0f);
    rb->setConstraints(FreezeRotation); // position free again
    eng().stepSeconds(0.5);
    EXPECT_LT(rb->transform().position().y, 9.0f);
    rb->constraints = FreezePositionY; // written straight to the field, as a scene would
    // One step lets physics pick up the field before y is sampled; from then on the height must
    // not change at all.
    eng().step();
    const float y = rb->transform().position().y;
    eng().stepSeconds(0.5);
    EXPECT_EQ(rb->transform().position().y, y);
}

TEST_F(BodyTest, AngularDragTakesItsShareOfTheSpinEachSecondAndLeavesTheMotionAlone) {
    struct Row {
        float drag;
        float spinLeft; // of 2 rad/s after one second
    };
    // The drag is the share of spin lost in one second: 2 × (1 - 0.5) leaves 1 and 2 × (1 - 0.95)
    // leaves 0.1. Exponential decay with the same numbers would leave about 1.21 for 0.5, far
    // outside the tolerance.
    for (const Row r : {Row{0, 2.0f}, Row{0.5f, 1.0f}, Row{0.95f, 0.1f}}) {
        SCOPED_TRACE(r.drag);
        Rigidbody* rb = mover("Spinner " + std::to_string(r.drag), {0, 5, 0}, {1, 0, 0});
        rb->angularDrag = r.drag;
        rb->setAngularVelocity({0, 2, 0});
        eng().stepSeconds(1);
        EXPECT_NEAR(rb->angularVelocity().y, r.spinLeft, 0.02f);
        EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-4f) << "only the spin is dragged";
        eng().destroy(&rb->gameObject());
        // Removal takes effect at the end of a frame, so this step clears the spinner away before
        // the next row creates one in the same place.
        eng().step();
    }
}

TEST_F(BodyTest, TimeScaleZeroStopsTheWorldAndOneResumesIt) {
    Rigidbody* rb = fallingBox({0, 10, 0});
    rb->useGravity = false;
    rb->setVelocity({0, 0, 3});
    eng().stepSeconds(1);
    const int64_t steps = physics().stepCount();
    const Vec3 p = rb->transform().position();
    eng().setTimeScale(0);
    // At normal speed these 120 frames would be two seconds and carry the body 6 m.
    eng().stepFrames(120);
    EXPECT_EQ(physics().stepCount(), steps) << "no steps at all";
    EXPECT_EQ(rb->transform().position(), p);
    EXPECT_EQ(rb->velocity(), (Vec3{0, 0, 3})) << "motion is kept, not lost";
    eng().setTimeScale(1);
    eng().stepSeconds(1);
    EXPECT_NEAR(rb->transform().position().z, p.z + 3, 1e-3f);
}

TEST_F(BodyTest, StepsFollowScaledTimeInWholeFixedSteps) {
    fallingBox({0, 10, 0});
    eng().step();
    int64_t s0 = physics().stepCount();
    eng().setTimeScale(0.5f);
    eng().stepFrames(60);
    // At scale 1 each frame is worth one fixed step, so at 0.5 each is worth half. The unused half
    // must carry over to the next frame; if it were dropped, the count would be 0 instead of 30.
    EXPECT_EQ(physics().stepCount() - s0, 30);
    eng().setTimeScale(2);
    s0 = physics().stepCount();
    eng().stepFrames(60);
    EXPECT_EQ(physics().stepCount() - s0, 120);
    // A huge frame catches up only so far.
    s0 = physics().stepCount();
    // A single frame now asks for about 100 steps, far more than the cap lets through.
    eng().setTimeScale(100);
    eng().step();
    EXPECT_EQ(physics().stepCount() - s0, PhysicsSystem::kMaxStepsPerFrame);
}

TEST_F(BodyTest, GameCodeMovingADynamicBodyTeleportsIt) {
    floor();
    Rigidbody* rb = fallingBox({0, 0.5f, 0});
    eng().stepSeconds(1);
    // The body has been simulated for a second and has a pose of its own by now. Physics must
    // adopt the new transform instead of writing the old pose back over it. The target is still
    // above the 100 m floor.
    rb->transform().setPosition({20, 0.5f, -7});
    rb->transform().setRotation(Quat::euler(0, 90, 0));
    eng().stepSeconds(1);
    EXPECT_NEAR(rb->transform().position().x, 20.0f, 0.01f);
    EXPECT_NEAR(rb->transform().position().z, -7.0f, 0.01f);
    EXPECT_NEAR(rb->transform().eulerAngles().y, 90.0f, 0.5f);
}

TEST_F(BodyTest, ABodyUnderAParentIsWrittenBackInWorldTerms) {
    GameObject* parent = eng().createObject("Parent");
    parent->transform().setPosition({10, 0, 0});
    parent->transform().setLocalScale({2, 2, 2});
    GameObject* g = eng().createObject("Child", parent);
    g->transform().setLocalPosition({0, 5, 0}); // world y 10
    g->add<BoxCollider>();
    Rigidbody* rb = g->add<Rigidbody>();
    rb->useGravity = false;
    rb->setVelocity({1, 0, 0});
    eng().stepSeconds(1);
    // The child starts at the parent's world x of 10 and moves 1 m. Velocity is in world units, so
    // the parent's scale of 2 does not stretch it to 12.
    EXPECT_NEAR(g->transform().position().x, 11.0f, 1e-3f);
    EXPECT_NEAR(g->transform().position().y, 10.0f, 1e-3f);
    EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-5f) << "writing back is not mistaken for a teleport";
}

TEST_F(BodyTest, StaticCollidersFollowTheirTransform) {
    GameObject* shelf = staticBox("Shelf", {0, 5, 0}, {4, 1, 4});
    Rigidbody* rb = fallingBox({20, 8, 0});
    // The box drops only about 0.2 m here, leaving its bottom near 7.3, well above the 5.5 m top
    // of the shelf that is about to arrive.
    eng().stepSeconds(0.2);
    shelf->transform().setPosition({20, 5, 0}); // slid under the falling box
    eng().stepSeconds(2);
    // Shelf centre 5, plus its half height 0.5, plus the box's half height 0.5.
    EXPECT_NEAR(rb->transform().position().y, 6.0f, 0.03f);
}

TEST_F(BodyTest, AKinematicBodyPushesADynamicOne) {
    floor();
    GameObject* pusher = staticBox("Pusher", {0, 1, 0}, {1, 2, 4});
    pusher->add<Rigidbody>()->isKinematic = true;
    Rigidbody* rb = fallingBox({2, 0.5f, 0});
    eng().stepSeconds(1);
    for (int f = 1; f <= 60; ++f) {
        // The pusher advances 0.05 m a frame, 3 m in all, so it meets the box face to face instead
        // of jumping into it.
        pusher->transform().setPosition({f * (3.0f / 60), 1, 0});
        eng().step();
    }
    // The pusher's front face ends at 3 + 0.5 = 3.5, which puts a pushed box's centre near 4 or
    // beyond; an untouched one would still be at 2.
    EXPECT_GT(rb->transform().position().x, 3.4f);
}

TEST_F(BodyTest, RaycastHitsSolidsAndLooksThroughTriggers) {
    floor();
    staticBox("Coin", {0, 1, 0}, {1, 1, 1}, true);
    staticBox("Crate", {0, 1, 5}, {1, 1, 1});
    // No frame has been stepped since the boxes were made, so the query has to see new colliders
    // by itself. The coin fills y from 0.5 to 1.5 in the ray's path; stopping at it would give a
    // distance of 1.5, not 3.
    auto down = physics().raycast({0, 3, 0}, {0, -1, 0}, 10);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->object->name(), "Floor");
    EXPECT_NEAR(down->distance, 3.0f, 1e-3f);
    EXPECT_NEAR(down->normal.y, 1.0f, 1e-4f);
    auto ahead = physics().raycast({0, 1, -3}, {0, 0, 1}, 20);
    ASSERT_TRUE(ahead);
    EXPECT_EQ(ahead->object->name(), "Crate");
    // The crate's near face is at 5 - 0.5 = 4.5, and this ray also passes through the coin first.
    EXPECT_NEAR(ahead->point.z, 4.5f, 1e-3f);
    EXPECT_FALSE(physics().raycast({0, 1, -3}, {0, 0, 1}, 2)) << "out of reach";
}

TEST_F(BodyTest, RaycastsDoNotMissAFloorHundredsOfMetresAcross) {
    // The top face is at y = 0 and spans x from -200 to 200 and z from -1000 to 1000, so every ray
    // below starts over it, some close to its edges.
    staticBox("Ground", {0, -0.5f, 0}, {400, 1, 2000});
    int misses = 0;
    for (float x : {-150.0f, -2.0f, -0.3f, 0.0f, 0.7f, 3.0f, 190.0f})
        for (float z : {-990.0f, -900.0f, -310.0f, -1.5f, 0.0f, 2.25f, 499.0f, 702.0f, 995.0f})
            if (auto hit = physics().raycast({x, 0.5f, z}, {0, -1, 0}, 1); !hit || std::fabs(hit->point.y) > 1e-3f)
                ++misses;
    EXPECT_EQ(misses, 0);
}

TEST_F(BodyTest, ComponentsMadeBeforePhysicsWasInstalledAreTakenIn) {
    // This replaces the engine that SetUp gave physics to, so physics() has nothing to return
    // until installPhysics runs below.
    makeEngine(m_content.path()); // a fresh engine without physics
    GameObject* g = eng().createObject("Early");
    g->transform().setPosition({0, 5, 0});
    g->add<BoxCollider>();
    Rigidbody* rb = g->add<Rigidbody>();
    installPhysics(eng());
    eng().stepSeconds(0.5);
    EXPECT_LT(rb->transform().position().y, 4.0f);
}

TEST_F(BodyTest, SceneFilesSetTheFieldsAndTheObjectsSimulate) {
    writeScene("Yard", R"({"objects": [
        {"name": "Floor", "position": [0, -0.5, 0],
         "components": [{"type": "BoxCollider", "fields": {"size": [50, 1, 50]}}]},
        {"name": "Crate", "position": [0, 4, 0],
         "components": [{"type": "BoxCollider", "fields": {"size": [2, 2, 2], "center": [0, 1, 0]}},
                        {"type": "Rigidbody", "fields": {"mass": 20, "useGravity": true, "constraints": 112}}]},
        {"name": "Zone", "position": [0, 1, 0],
         "components": [{"type": "BoxCollider", "fields": {"isTrigger": true, "size": [3, 2, 3]}},
                        {"type": "ContactLog", "fields": {"label": "zone"}}]}
    ]})");
    ASSERT_TRUE(eng().loadSceneNow("Yard"));
    GameObject* crate = eng().find("Crate");
    ASSERT_TRUE(crate);
    auto* rb = crate->get<Rigidbody>();
    EXPECT_EQ(rb->mass, 20.0f);
    // The scene file stores the flags as a plain number; 112 must stay equal to FreezeRotation, or
    // scenes written that way change meaning.
    EXPECT_EQ(rb->constraints, FreezeRotation);
    EXPECT_EQ(crate->get<BoxCollider>()->center, (Vec3{0, 1, 0}));
    eng().stepSeconds(3);
    // The collider is 2 m tall and centred 1 m up, so its bottom is at the origin and the origin
    // comes to rest at floor height.
    EXPECT_NEAR(crate->transform().position().y, 0.0f, 0.02f);
    // The zone covers y from 0 to 2, where the crate lands and stays, so it enters exactly once.
    EXPECT_EQ(m_log.count("zone trigger Crate"), 1);
}

TEST_F(BodyTest, ASceneChangeBuildsAFreshWorldAndKeepsPersistentBodiesMoving) {
    writeScene("A", R"({"objects": [{"name": "Old", "position": [0, 0, 0],
        "components": [{"type": "BoxCollider"}, {"type": "Rigidbody", "fields": {"useGravity": false}}]}]})");
    writeScene("B", R"({"objects": [{"name": "Floor", "position": [0, -0.5, 0],
        "components": [{"type": "BoxCollider", "fields": {"size": [50, 1, 50]}}]}]})");
    ASSERT_TRUE(eng().loadSceneNow("A"));
    Rigidbody* keeper = fallingBox({0, 20, 0});
    keeper->useGravity = false;
    keeper->setVelocity({2, 0, 0});
    eng().dontDestroyOnLoad(&keeper->gameObject());
    eng().stepSeconds(1);
    ASSERT_TRUE(eng().loadSceneNow("B"));
    EXPECT_EQ(eng().find("Old"), nullptr);
    eng().stepSeconds(1);
    // One second at 2 m/s before the change and one after make 4 m; a velocity lost with the old
    // world would leave it at 2.
    EXPECT_NEAR(keeper->transform().position().x, 4.0f, 1e-3f);
    EXPECT_NEAR(keeper->velocity().x, 2.0f, 1e-5f);
}

TEST_F(BodyTest, TheSameStartAndStepsGiveBitIdenticalPoses) {
    // Each run starts from a new engine, so nothing carries over and the push is the only
    // difference. Poses are copied out as floats because the next run replaces the engine that
    // owns the boxes.
    auto run = [this](float push) {
        makeEngine(m_content.path());
        installPhysics(eng());
        floor();
        std::vector<Rigidbody*> boxes;
        for (int i = 0; i < 6; ++i) {
            // Each box starts 0.1 m above the one below and a little to the side, so the leaning
            // stack produces many contacts, where a difference in order or rounding would grow.
            Rigidbody* rb = fallingBox({0.3f * i, 1.0f + 1.1f * i, 0.2f * i});
            rb->setAngularVelocity({0.1f * i, push, 0});
            boxes.push_back(rb);
        }
        eng().stepSeconds(4);
        std::vector<float> out;
        for (Rigidbody* rb : boxes) {
            Vec3 p = rb->transform().position();
            Quat q = rb->transform().rotation();
            out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        return out;
    };
    const auto a = run(1), b = run(1), c = run(1.001f);
    ASSERT_EQ(a.size(), b.size());
    // Comparing bytes allows no tolerance and even tells 0 from -0, which comparing the floats
    // would not.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    EXPECT_NE(std::memcmp(a.data(), c.data(), a.size() * sizeof(float)), 0) << "the comparison can tell runs apart";
}

// ContactTracker: one row per step, the pairs touching in it, the pairs it must call new.
TEST(ContactTrackerTest, NewPairsAreNewOnlyAfterTheyWereApartForLongerThanTheGrace) {
    physics_detail::ContactTracker t;
    struct Row {
        int64_t step;
        std::vector<std::pair<uint32_t, uint32_t>> touching;
        // One answer for each entry of touching, in the same order; the loop reads both with one
        // index, so their lengths must match.
        std::vector<bool> isNew;
    };
    const std::vector<Row> rows = {
        {1, {{1, 2}}, {true}},          // first touch
        {2, {{2, 1}}, {false}},         // the same pair, either order
        {3, {}, {}},                    // one step apart: within the grace
        {4, {{1, 2}, {1, 3}}, {false, true}},
        {5, {}, {}}, {6, {}, {}}, {7, {}, {}}, // three steps apart: forgotten
        {8, {{1, 2}}, {true}},
    };
    for (const Row& r : rows) {
        for (size_t i = 0; i < r.touching.size(); ++i)
            EXPECT_EQ(t.touch(r.touching[i].first, r.touching[i].second, r.step), r.isNew[i]) << "step " << r.step;
        // Steps with no contacts are closed too, because that is how a pair's time apart passes.
        t.endStep(r.step);
    }
    // The pair was touching at step 8, so without this call step 9 would not count as new. Naming
    // either side is enough.
    t.forget(2);
    EXPECT_TRUE(t.touch(1, 2, 9)) << "a side leaving the world forgets its pairs";
}

} // namespace
