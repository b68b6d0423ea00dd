// The car on its wheels: settling, driving, steering, braking, reversing, freezing, the five cars'
// differences, repeatability, and what it tells the renderer.
#include "CarFixture.h"

#include "tests/physics/PhysicsFixture.h"

#include <cstring>

using namespace kb;
using namespace kb::test;
using namespace kb::vehicle;

namespace {

// Adds a measured turning circle to the fixture. SetUp installs physics on the first engine only,
// so a test that calls makeEngine for a fresh start must call installPhysics and road() again
// before it builds a car.
class CarTest : public CarFixture {
protected:
    // The circle car `index` drives at full lock at 2 m/s, on a fresh road.
    float circleAtFullLock(int index) {
        // A new engine each call, so nothing from the caller's run leaks into the circle. Callers
        // take their readings from the old car before they call this.
        makeEngine(m_content.path());
        installPhysics(eng());
        road();
        CarController* cc = parkedCar(index);
        std::vector<Vec3> path;
        // 12 s is 720 points and somewhat under 24 m of road, since the car starts from rest. The
        // Mini's circle of about 20 m is closed; the Pickup's of about 31 m is not, but a
        // least-squares fit works on an arc too.
        holdSpeed(cc, 2, 1, 12, [&] { path.push_back(cc->transform().position()); });
        return fitCircleRadius(path);
    }
};

TEST_F(CarTest, ACarDroppedOneUnitAboveTheRoadSettlesOnItsFourWheels) {
    road();
    // The car's origin is at its floor, so y = 1 is a drop of one metre onto the road surface at y
    // = 0.
    CarController* cc = car(0, {0, 1, 0});
    GameObject& g = cc->gameObject();
    eng().stepSeconds(2);
    EXPECT_NEAR(g.transform().position().y, 0.0f, 0.02f) << "the origin rests at road level";
    EXPECT_LT(tiltDeg(g), 0.2f);
    EXPECT_EQ(cc->wheelsInContact(), 4);
    EXPECT_LT(std::fabs(cc->speed()), 0.02f);
    // The fixture builds the box from 0 up to the car's height. Finding its floor at 0.25 or more
    // shows that the car reshaped it after it was added, raising the floor and keeping the roof.
    const BoxCollider* box = g.get<BoxCollider>();
    EXPECT_GE(box->center.y - box->size.y / 2, 0.25f - 1e-4f) << "the body's floor is lifted clear of the road";
    EXPECT_NEAR(box->center.y + box->size.y / 2, kCarSpecs[0].height, 1e-4f) << "the roof stays where it was";
    // The fixture adds the Rigidbody without a mass, so an exact match means the value came from
    // the spec.
    EXPECT_EQ(g.get<Rigidbody>()->mass, kCarSpecs[0].mass);
}

TEST_F(CarTest, ThrottleDrivesForwardAndSteeringTurnsRightAndLeft) {
    road();
    struct Row {
        float steer;
        int turn; // sign of the heading change
    };
    // Each row gets its own engine, so every heading starts from 0 and no turn carries over into
    // the next row.
    for (const Row& r : {Row{0, 0}, Row{1, 1}, Row{-1, -1}}) {
        SCOPED_TRACE(r.steer);
        makeEngine(m_content.path());
        installPhysics(eng());
        road();
        CarController* cc = parkedCar(0);
        GameObject& g = cc->gameObject();
        drive(0.5f, r.steer);
        eng().stepSeconds(2);
        EXPECT_GT(cc->speed(), 1.0f);
        // Headings wrap at 180 degrees, so the run stays short: past half a turn, h * r.turn would
        // change sign and a correct turn would fail.
        const float h = heading(g);
        if (r.turn == 0) {
            EXPECT_GT(g.transform().position().z, 2.0f);
            EXPECT_NEAR(h, 0.0f, 0.5f);
        } else {
            // Multiplying by the sign lets one check serve both sides: a left turn to -40 gives
            // -40 * -1 = 40.
            EXPECT_GT(h * r.turn, 30.0f) << "heading " << h;
            EXPECT_GT(g.transform().position().x * r.turn, 0.5f);
            // Full lock is reached to a thousandth of a degree, which holds only while the car is
            // slow enough that its lock is not yet narrowed; see SteeringNarrowsWithSpeed.
            EXPECT_NEAR(cc->steerAngle(), r.turn * kCarSpecs[0].maxSteerDeg, 1e-3f);
        }
    }
}

TEST_F(CarTest, BrakeStopsTheCarFasterThanRollingOut) {
    road();
    // Runs one stop from about 10 m/s on a fresh engine and returns the metres covered after the
    // pedals change. Both calls share the same run-up, so the brake value is the only difference
    // between them.
    auto stoppingDistance = [this](float brake) {
        makeEngine(m_content.path());
        installPhysics(eng());
        road();
        CarController* cc = parkedCar(2);
        holdSpeed(cc, 10, 0, 4, [] {});
        const float z0 = cc->transform().position().z;
        drive(0, 0, brake);
        int frames = 0;
        // The cap of 3600 frames, a minute of driving, turns a car that rolls on for good into a
        // failed check instead of a hung test.
        while (cc->speed() > 0.05f && frames < 60 * 60) {
            eng().step();
            ++frames;
        }
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this lambda
        // has to return a distance.
        EXPECT_LT(frames, 60 * 60) << "it stops";
        return cc->transform().position().z - z0;
    };
    const float braked = stoppingDistance(1), coasting = stoppingDistance(0);
    // By v² / 2d from 10 m/s, stopping under 12 m takes more than about 4.2 m/s² on average, and
    // needing over 3 m means less than about 16.7 m/s².
    EXPECT_LT(braked, 12.0f);
    EXPECT_GT(braked, 3.0f) << "a real brake, not a wall";
    EXPECT_GT(coasting, 3 * braked);
}

TEST_F(CarTest, BackwardThrottleBrakesFirstThenReversesToReverseSpeed) {
    road();
    CarController* cc = parkedCar(0);
    holdSpeed(cc, 8, 0, 3, [] {});
    // The same pedal stays down for the rest of the test: it first has to stop the car from 8 m/s
    // and then drive it backwards, with no new command between.
    drive(-1, 0);
    float lowest = cc->speed();
    int framesToStop = 0;
    for (; framesToStop < 600 && cc->speed() > 0; ++framesToStop) {
        eng().step();
        lowest = std::min(lowest, cc->speed());
    }
    // 180 frames are 3 s, so losing 8 m/s in that time takes an average of at least about 2.7
    // m/s².
    EXPECT_LT(framesToStop, 180) << "braking, not coasting";
    const float zStop = cc->transform().position().z;
    eng().stepSeconds(6);
    EXPECT_NEAR(cc->speed(), -kCarSpecs[0].reverseSpeed, 0.3f);
    EXPECT_LT(cc->transform().position().z, zStop - 10) << "backwards";
    // Tighter than the check above on one side: the car may fall short of its reverse speed by 0.3
    // m/s but may pass it by 2% at most.
    EXPECT_GE(cc->speed(), -kCarSpecs[0].reverseSpeed * 1.02f);
}

TEST_F(CarTest, WithNoPedalAStoppedCarHoldsStill) {
    road();
    CarController* cc = parkedCar(4);
    const Vec3 p = cc->transform().position();
    // The wheels go to full lock with no throttle and no brake, so any creep caused by steering
    // alone would show up in the position.
    drive(0, 1); // turning the wheel standing still
    eng().stepSeconds(3);
    EXPECT_LT((cc->transform().position() - p).length(), 0.02f);
    EXPECT_NEAR(cc->steerAngle(), kCarSpecs[4].maxSteerDeg, 1e-3f);
}

TEST_F(CarTest, FreezingStopsTheCarWhereItIsWithRotationFree) {
    road();
    CarController* cc = parkedCar(1);
    holdSpeed(cc, 8, 0, 3, [] {});
    cc->freeze();
    Rigidbody* rb = cc->gameObject().get<Rigidbody>();
    // Exact equality: the freeze sets the position flag and no rotation flag with it.
    EXPECT_EQ(rb->constraints, FreezePosition);
    EXPECT_TRUE(cc->frozen());
    // The centre of mass holds still; the body may still turn about it.
    auto centre = [&] { return cc->transform().transformPoint(rb->centerOfMass()); };
    // Taken straight after freeze() while the car was doing 8 m/s, so any speed left in the body
    // would show as movement of this point.
    const Vec3 p = centre();
    drive(1, 0); // the player keeps pressing
    eng().stepSeconds(2);
    EXPECT_LT((centre() - p).length(), 1e-3f);
    // One radian per second would turn the car about 28.6 degrees in the half second if nothing
    // slowed it. Asking for more than 5 leaves room for damping and still shows that the rotation
    // is not locked.
    rb->setAngularVelocity({0, 1, 0});
    const float h0 = heading(cc->gameObject());
    eng().stepSeconds(0.5);
    EXPECT_GT(std::fabs(heading(cc->gameObject()) - h0), 5.0f) << "rotation stays free";
    cc->unfreeze();
    EXPECT_FALSE(cc->frozen());
    eng().stepSeconds(2);
    // No new command is needed: the full throttle set while the car was frozen is still in force,
    // so the car pulls away once released.
    EXPECT_GT((centre() - p).length(), 1.0f);
}

TEST_F(CarTest, TheGameFreezingTheActivePlayersBodyHasTheSameEffect) {
    road();
    CarController* cc = parkedCar(0);
    holdSpeed(cc, 6, 0, 2, [] {});
    ASSERT_EQ(PlayerVehicle::active(), cc->gameObject().get<PlayerVehicle>());
    Rigidbody* rb = PlayerVehicle::active()->body();
    // Set on the body itself, not through CarController::freeze(). frozen() must still answer
    // true, so it cannot rely on a flag that only freeze() sets.
    rb->setConstraints(FreezePosition);
    const Vec3 p = cc->transform().transformPoint(rb->centerOfMass());
    // The last throttle from holdSpeed is still applied during this second, so the constraint has
    // to hold against the engine as well.
    eng().stepSeconds(1);
    EXPECT_LT((cc->transform().transformPoint(rb->centerOfMass()) - p).length(), 1e-3f);
    EXPECT_TRUE(cc->frozen());
}

TEST_F(CarTest, TimeScaleZeroHoldsTheCarEvenWithThrottleAndOneLetsItGo) {
    road();
    CarController* cc = parkedCar(3);
    drive(1, 0.3f);
    eng().stepSeconds(1);
    const Vec3 p = cc->transform().position();
    const Quat q = cc->transform().rotation();
    eng().setTimeScale(0);
    eng().stepSeconds(2);
    // Compared exactly, with no tolerance: at time scale 0 the steps must not change the pose at
    // all, not even by rounding.
    EXPECT_EQ(cc->transform().position(), p);
    EXPECT_EQ(cc->transform().rotation(), q);
    eng().setTimeScale(1);
    eng().stepSeconds(1);
    EXPECT_GT((cc->transform().position() - p).length(), 2.0f);
}

TEST_F(CarTest, PlacingTheCarOnACheckpointMovesItThere) {
    road();
    CarController* cc = parkedCar(0);
    // The car is at rest when it is moved, so no old speed carries it off the spot. A yaw of 90
    // degrees points it along +x, which heading() reports as +90.
    cc->transform().setPosition({30, 0, 40});
    cc->transform().setRotation(Quat::euler(0, 90, 0));
    eng().stepSeconds(1);
    EXPECT_NEAR(cc->transform().position().x, 30, 0.05f);
    EXPECT_NEAR(cc->transform().position().z, 40, 0.05f);
    EXPECT_NEAR(heading(cc->gameObject()), 90, 0.5f);
    EXPECT_EQ(cc->wheelsInContact(), 4);
}

// The five cars: each reaches about its own top speed and takes a full-lock turn at 5 m/s without
// tipping, on a circle close to its minimum turning radius.
class EveryCar : public CarTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryCar, ReachesRoughlyItsTopSpeedAndNoFaster) {
    const CarSpec& s = kCarSpecs[static_cast<size_t>(GetParam())];
    road();
    // The road runs from z = -1000 to 1000. Starting at -900 leaves room for 30 s flat out: at 27
    // m/s that is 810 m, ending short of the middle.
    CarController* cc = car(GetParam(), {0, 0.05f, -900});
    eng().stepSeconds(0.5);
    drive(1, 0);
    float fastest = 0;
    for (int f = 0; f < 60 * 30; ++f) {
        eng().step();
        // The peak is kept as well as the final speed, because a car that overshoots and then
        // settles back would pass the final check alone.
        fastest = std::max(fastest, cc->speed());
    }
    EXPECT_NEAR(cc->speed(), s.topSpeed, 0.05f * s.topSpeed);
    // For a top speed of 22 m/s the final speed may lie between 20.9 and 23.1, but no frame may go
    // above 22.22.
    EXPECT_LE(fastest, 1.01f * s.topSpeed);
    EXPECT_LT(tiltDeg(cc->gameObject()), 1.0f);
}

TEST_P(EveryCar, AFullLockTurnAtFiveMetresPerSecondStaysOnFourWheels) {
    const CarSpec& s = kCarSpecs[static_cast<size_t>(GetParam())];
    road();
    CarController* cc = parkedCar(GetParam());
    // Gets up to speed in a straight line first, so the turn below is entered at about 5 m/s and
    // not from rest.
    holdSpeed(cc, 5, 0, 3, [] {});
    float worstTilt = 0;
    int fewestWheels = 4;
    std::vector<Vec3> path;
    int frame = 0;
    // Long enough for more than a whole circle for the biggest car.
    holdSpeed(cc, 5, 1, 9, [&] {
        worstTilt = std::max(worstTilt, tiltDeg(cc->gameObject()));
        fewestWheels = std::min(fewestWheels, cc->wheelsInContact());
        // The first 120 frames are dropped, since the wheels are still turning in and the path is
        // not yet a circle. The other 420 frames are 7 s or about 35 m, more than the Pickup's
        // circle of about 31 m.
        if (++frame > 120) path.push_back(cc->transform().position());
    });
    EXPECT_NEAR(cc->speed(), 5.0f, 0.3f);
    EXPECT_LT(worstTilt, 5.0f);
    // The count is the minimum over the whole turn, so a wheel that lifts for a single frame fails
    // it.
    EXPECT_EQ(fewestWheels, 4);
    EXPECT_NEAR(fitCircleRadius(path), minTurnRadius(s), 0.1f * minTurnRadius(s));
}

TEST_P(EveryCar, LetGoAtFourMetresPerSecondItStopsWithinAboutFourMetres) {
    road();
    CarController* cc = parkedCar(GetParam());
    drive(0.5f, 0);
    while (cc->speed() < 4) eng().step();
    // The loop above ends on the first frame at or past 4 m/s, so the excess is at most one
    // frame's gain. The distances below are tuned to this speed, hence ASSERT.
    ASSERT_NEAR(cc->speed(), 4.0f, 0.05f);
    const float z0 = cc->transform().position().z;
    drive(0, 0); // every pedal let go
    int frames = 0;
    while (cc->speed() > 0.01f && frames < 60 * 20) {
        eng().step();
        ++frames;
    }
    const float rolled = cc->transform().position().z - z0;
    // From 4 m/s, v² / 2d puts the two limits at about 1.9 m/s² for 4.2 m and 3.2 m/s² for 2.5 m.
    // Even the gentler one stops the car in about 2.1 s, inside the 150 frames.
    EXPECT_LT(rolled, 4.2f) << "the engine holds the car back";
    EXPECT_GT(rolled, 2.5f) << "gently: an engine, not the brakes";
    EXPECT_LT(frames, 150) << "stopped within two and a half seconds";
    eng().stepSeconds(2);
    EXPECT_LT(std::fabs(cc->speed()), 0.02f) << "and it stays stopped";
}

// Range leaves out its upper end, so this runs indices 0 to size - 1. The spec's name becomes part
// of the test name, so it has to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cars, EveryCar, ::testing::Range(0, int(kCarSpecs.size())),
                         [](const auto& row) { return std::string(kCarSpecs[size_t(row.param)].name); });

TEST_F(CarTest, TheFiveCarsDifferInSizeMassSpeedAndTurning) {
    // Measured, not read back: top speed after 30 s and the tightest circle at 2 m/s.
    struct Feel {
        float top, radius, mass, length;
    };
    std::vector<Feel> feel;
    for (int i = 0; i < int(kCarSpecs.size()); ++i) {
        makeEngine(m_content.path());
        installPhysics(eng());
        road();
        CarController* cc = car(i, {0, 0.05f, -900});
        drive(1, 0);
        eng().stepSeconds(30);
        // These values are read before circleAtFullLock, which switches to a new engine and a new
        // car.
        Feel f{cc->speed(), 0, cc->gameObject().get<Rigidbody>()->mass, cc->gameObject().get<BoxCollider>()->size.z};
        f.radius = circleAtFullLock(i);
        feel.push_back(f);
    }
    // Walks ordered pairs, so each two cars meet twice and the strict comparison picks the
    // direction to check. Where two specs are equal, nothing is asked of the measurements.
    for (size_t i = 0; i < feel.size(); ++i)
        for (size_t j = 0; j < feel.size(); ++j) {
            if (i == j) continue;
            const CarSpec &a = kCarSpecs[i], &b = kCarSpecs[j];
            if (a.topSpeed > b.topSpeed) {
                EXPECT_GT(feel[i].top, feel[j].top) << a.name << " vs " << b.name;
            }
            // The margin of 0.1 m leaves out pairs whose circles are so close that the error of
            // the fit could swap them.
            if (minTurnRadius(a) > minTurnRadius(b) + 0.1f) {
                EXPECT_GT(feel[i].radius, feel[j].radius) << a.name << " vs " << b.name;
            }
            if (a.mass > b.mass) {
                EXPECT_GT(feel[i].mass, feel[j].mass);
            }
            if (a.length > b.length) {
                EXPECT_GT(feel[i].length, feel[j].length);
            }
        }
}

// What a player feels of each car, measured on the road: top speed after 30 s at full throttle,
// seconds from standing to 10 m/s, and the circle at full lock at 2 m/s.
TEST_F(CarTest, EachCarHasATopSpeedAnAccelerationAndATurningCircleOfItsOwn) {
    struct Feel {
        const char* car;
        float top, toTen, radius; // m/s, s, m
    };
    // Indexed together with kCarSpecs, so the rows must keep its order; the name check in the loop
    // stops the test if they drift apart. A car that is retuned on purpose needs its row measured
    // again.
    const Feel expected[] = {
        {"Hatch", 22.0f, 3.3f, 3.86f},   // the all-rounder
        {"Mini", 18.0f, 4.0f, 3.23f},    // turns tightest, the slowest
        {"Sedan", 27.0f, 2.4f, 4.45f},   // the quickest
        {"Cruiser", 23.0f, 2.8f, 4.69f}, // pulls hard for its size
        {"Pickup", 19.5f, 3.1f, 5.01f},  // heavy, slow at the top, wide turns
    };
    std::vector<Feel> measured;
    for (int i = 0; i < int(kCarSpecs.size()); ++i) {
        const Feel& want = expected[i];
        SCOPED_TRACE(want.car);
        ASSERT_EQ(kCarSpecs[size_t(i)].name, want.car);
        Feel got{want.car, 0, 0, 0};
        makeEngine(m_content.path());
        installPhysics(eng());
        road();
        CarController* cc = car(i, {0, 0.05f, -900});
        eng().stepSeconds(0.5);
        drive(1, 0);
        int frames = 0;
        // Counts frames from standstill, so 198 frames give 3.3 s. A car that never gets to 10 m/s
        // ends at 30 s, far outside the tolerance below.
        while (cc->speed() < 10 && frames < 60 * 30) {
            eng().step();
            ++frames;
        }
        got.toTen = float(frames) / 60;
        // Another 30 s on top of the run-up to 10 m/s. The quickest car covers under 880 m in all
        // and so is still on the road.
        eng().stepSeconds(30);
        got.top = cc->speed();
        got.radius = circleAtFullLock(i);
        EXPECT_NEAR(got.top, want.top, 0.04f * want.top);
        // The widest tolerance of the three: for 3.3 s it accepts about 2.9 to 3.7 s.
        EXPECT_NEAR(got.toTen, want.toTen, 0.12f * want.toTen);
        EXPECT_NEAR(got.radius, want.radius, 0.05f * want.radius);
        measured.push_back(got);
    }
    // However they are tuned, no two cars may feel alike: each pair differs by a tenth or more in
    // at least two of the three.
    auto apart = [](float a, float b) { return std::max(a, b) >= 1.1f * std::min(a, b); };
    for (size_t i = 0; i < measured.size(); ++i)
        for (size_t j = i + 1; j < measured.size(); ++j) {
            const Feel &a = measured[i], &b = measured[j];
            // Each bool adds 0 or 1. By the expected table, Hatch and Cruiser differ by 1.05 in
            // top speed, 1.18 in time and 1.22 in radius, which makes 2. Cruiser and Pickup have
            // little to spare: their time ratio is 3.1 / 2.8 = 1.107, and their radii do not
            // count.
            const int differences = apart(a.top, b.top) + apart(a.toTen, b.toTen) + apart(a.radius, b.radius);
            EXPECT_GE(differences, 2) << a.car << " and " << b.car << " feel alike";
        }
}

// The gear a driver sees: one pedal brakes the car first, then takes it the other way.
TEST_F(CarTest, TheGearFollowsTheEngineAndShowsTheChangeWhileTheCarBrakesForIt) {
    road();
    CarController* cc = parkedCar(0);
    EXPECT_EQ(cc->gear(), Gear::Drive) << "a car starts in drive";
    EXPECT_FALSE(cc->changingGear());
    struct Stage {
        const char* what;
        float throttle;
        float until;         // step until the speed has crossed this (in the direction of travel asked)
        Gear gear;           // then
        bool changing;
    };
    // The stages run in sequence on one car, each starting at the speed where the last one ended,
    // so their order matters. The limits fall either while the car still brakes against the pedal
    // or after it has moved off the other way.
    const Stage stages[] = {
        {"forward to 6 m/s", 1, 6, Gear::Drive, false},
        {"the pedal backwards: braking at 3 m/s", -1, 3, Gear::Drive, true},
        {"backing at 1 m/s", -1, -1, Gear::Reverse, false},
        {"the pedal forwards: braking, still rolling back", 1, -0.6f, Gear::Reverse, true},
        {"pulling forward again", 1, 1, Gear::Drive, false},
    };
    for (const Stage& st : stages) {
        SCOPED_TRACE(st.what);
        drive(st.throttle, 0);
        const bool falling = st.throttle < 0;
        int frames = 0;
        // The sign of the throttle decides which way the limit is crossed. Stage two starts near 6
        // with the pedal back and steps until the speed is 3 or less; stage four starts near -1
        // and steps until it is -0.6 or more.
        while ((falling ? cc->speed() > st.until : cc->speed() < st.until) && frames < 60 * 10) {
            eng().step();
            ++frames;
        }
        // Fatal, because the following stages count on the car having got to this speed.
        ASSERT_LT(frames, 60 * 10) << "the speed never crossed " << st.until;
        EXPECT_EQ(cc->gear(), st.gear);
        EXPECT_EQ(cc->changingGear(), st.changing);
    }
    drive(0, 0);
    eng().stepSeconds(3);
    EXPECT_EQ(cc->gear(), Gear::Drive) << "let go, the car stays in the gear it was in";
    EXPECT_FALSE(cc->changingGear());
}

TEST_F(CarTest, AFrozenCarLeftSpinningSettlesWithinTwoSeconds) {
    road();
    CarController* cc = parkedCar(2);
    holdSpeed(cc, 6, 0.5f, 2, [] {});
    cc->freeze();
    Rigidbody* rb = cc->gameObject().get<Rigidbody>();
    rb->setAngularVelocity({0, 80 * kDegToRad, 0}); // as a crash at speed leaves it
    eng().stepSeconds(1);
    const float afterOne = rb->angularVelocity().length() / kDegToRad;
    // More than a tenfold drop from 80 degrees per second in the first second; the limit of 0.5
    // after two seconds asks for 160-fold overall.
    EXPECT_LT(afterOne, 8.0f);
    eng().stepSeconds(1);
    EXPECT_LT(rb->angularVelocity().length() / kDegToRad, 0.5f) << "settled";
    EXPECT_EQ(rb->constraints, FreezePosition) << "the freeze is left as it was";
    cc->unfreeze();
    // unfreeze() itself leaves the drag of the frozen state in place; it is the next step that
    // puts it back to 0. Both values are compared exactly because they are assigned, not computed.
    EXPECT_EQ(rb->angularDrag, 0.95f) << "until the next step";
    eng().step();
    EXPECT_EQ(rb->angularDrag, 0.0f) << "on the road the tyres alone hold the car";
}

TEST_F(CarTest, TheSameInputScriptGivesBitIdenticalTransforms) {
    // Builds the whole scene anew and plays a fixed script of 720 frames, then returns the end
    // state as plain floats. steerBias is the one input that differs between runs.
    auto run = [this](float steerBias) {
        makeEngine(m_content.path());
        installPhysics(eng());
        road();
        for (int i = 0; i < 8; ++i) {
            GameObject* b = eng().createObject("Barrier");
            b->transform().setPosition({-8.0f + 2.3f * i, 0.5f, 25.0f + (i % 3)});
            // Barriers 1.5 m wide at a spacing of 2.3 m leave 0.8 m between neighbours in x, and i
            // % 3 staggers them over z = 25 to 27.
            b->add<BoxCollider>()->size = {1.5f, 1, 0.5f};
        }
        CarController* cc = car(2, {0, 1, 0});
        for (int f = 0; f < 60 * 12; ++f) {
            // Throttle, steering and braking all change through the script, and the car hits things.
            const float t = f / 60.0f;
            // Forward for 400 frames, then backwards. The brake comes on for frames 181 to 199 of
            // each 200, sometimes together with the throttle.
            drive(f < 400 ? 0.8f : -0.6f, std::sin(t * 1.3f) * 0.8f + steerBias, f % 200 > 180 ? 0.5f : 0);
            eng().step();
        }
        std::vector<float> out;
        for (auto& r : eng().roots()) {
            Vec3 p = r->transform().position();
            Quat q = r->transform().rotation();
            out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        // Speed and wheel spin are added because a difference there might not show in the root
        // transforms yet.
        out.push_back(cc->speed());
        out.push_back(cc->wheelSpin(0));
        return out;
    };
    // The third run is the control: a steering change of 0.0001 must alter the result, or equal
    // bits in the first two would prove little.
    const auto a = run(0), b = run(0), c = run(1e-4f);
    // Has to hold before memcmp, which reads a.size() floats from both arrays.
    ASSERT_EQ(a.size(), b.size());
    // Compares bits, not values, so even 0.0 against -0.0 counts as a difference.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    EXPECT_NE(std::memcmp(a.data(), c.data(), a.size() * sizeof(float)), 0) << "a different script ends elsewhere";
}

TEST_F(CarTest, WheelsRollWithTheCarAndTheFrontOnesSteerWithAckermann) {
    road();
    CarController* cc = parkedCar(0);
    // Spin angles are reported 0..360: follow them through the wrap.
    auto spinAfter = [&](float throttle, int frames) {
        double total = 0;
        float last = cc->wheelSpin(2);
        for (int f = 0; f < frames; ++f) {
            drive(throttle, 0);
            eng().step();
            float now = cc->wheelSpin(2);
            float d = now - last;
            // Takes the shorter way round: from 350 to 10 the raw difference is -340, which
            // becomes +20. This works as long as a wheel turns less than half a turn per frame.
            if (d > 180) d -= 360;
            if (d < -180) d += 360;
            total += d;
            last = now;
        }
        return total;
    };
    const double forward = spinAfter(0.5f, 120);
    // The car was parked at z = 0, so its position is also the distance it has rolled.
    const float z = cc->transform().position().z;
    const float radius = 0.22f * kCarSpecs[0].height;
    EXPECT_GT(forward, 0);
    // Arc length is angle times radius, so the summed spin in radians times the wheel radius
    // should match the distance driven.
    EXPECT_NEAR(forward * kDegToRad * radius, z, 0.15f * z) << "rolls, does not slide";
    // The car is braked to a stop first; otherwise the forward roll left over would be counted
    // into the backward spin. The next drive() call sets the brake back to 0.
    drive(0, 0, 1);
    eng().stepSeconds(2);
    EXPECT_LT(spinAfter(-0.5f, 120), 0) << "backwards the other way";

    drive(0, 1);
    eng().stepSeconds(0.5);
    const WheelState fl = cc->wheel(0), fr = cc->wheel(1), rl = cc->wheel(2);
    EXPECT_GT(fr.steerDeg, fl.steerDeg) << "turning right the right wheel is the inner one";
    EXPECT_GT(fl.steerDeg, 0);
    // Ackermann angles do not average exactly to the centre angle. With a lock of 35 degrees, a
    // wheelbase of 2.55 m and, say, a track of 1.5 m, the wheels stand at about 41.4 and 30.1
    // degrees, a mean of 35.8; hence the slack.
    EXPECT_NEAR(0.5f * (fl.steerDeg + fr.steerDeg), kCarSpecs[0].maxSteerDeg, 1.5f);
    EXPECT_EQ(rl.steerDeg, 0);
    EXPECT_LT(fl.localPosition.x, 0);
    EXPECT_GT(fl.localPosition.z, 0);
    EXPECT_NEAR(fl.localPosition.y, radius, 0.03f) << "the wheel centre sits one radius above the road";
    EXPECT_TRUE(fl.inContact);
}

TEST_F(CarTest, SteeringNarrowsWithSpeed) {
    road();
    CarController* cc = car(0, {0, 0.05f, -900});
    eng().stepSeconds(0.5);
    // Straight up to speed first, then one second of full steering input, long enough for the
    // wheels to reach their narrowed angle.
    holdSpeed(cc, 15, 0, 8, [] {});
    holdSpeed(cc, 15, 1, 1, [] {});
    // The lock shrinks with the square of 5 / speed: at 15 m/s a ninth is left, so 35 degrees
    // become about 3.9. The measured speed is used because cornering may pull it off the target.
    const float expected = kCarSpecs[0].maxSteerDeg * (5.0f / cc->speed()) * (5.0f / cc->speed());
    EXPECT_NEAR(cc->steerAngle(), expected, 0.15f * expected);
    EXPECT_LT(tiltDeg(cc->gameObject()), 5.0f);
    EXPECT_EQ(cc->wheelsInContact(), 4);
}

TEST_F(CarTest, OnlyTheActivePlayerVehicleTakesThePlayersInput) {
    road();
    // The last argument leaves out PlayerVehicle. This car is built before the player's, so being
    // first in the scene must not win it the input.
    CarController* other = car(1, {-10, 0.05f, 0}, 0, false);
    CarController* mine = car(0, {10, 0.05f, 0});
    eng().stepSeconds(0.5);
    // Goes through the keyboard and not through the fixture's drive(), so the real path from key
    // to car is tested.
    input(eng()).keysDown = {"up"};
    eng().stepSeconds(2);
    EXPECT_GT(mine->speed(), 2);
    EXPECT_LT(std::fabs(other->speed()), 0.05f);
    other->drive({1, 0, 0}); // a car driven by code
    eng().stepSeconds(1);
    EXPECT_GT(other->speed(), 1);
    EXPECT_EQ(other->command().throttle, 1);
    other->releaseDrive();
    const float released = other->speed();
    eng().stepSeconds(1);
    // The "up" key is still held here, so a throttle of 0 shows that the released car does not
    // fall back to the player's input.
    EXPECT_EQ(other->command().throttle, 0) << "back to no command: not the player's car";
    EXPECT_LT(other->speed(), released) << "rolling out";
}

TEST_F(CarTest, ATriggerUnderTheWheelsIsReportedOnceAndDoesNotLiftTheCar) {
    registerClass<ContactLog>("ContactLog");
    road();
    GameObject* coin = eng().createObject("Coin");
    coin->transform().setPosition({0, 0.5f, 10});
    auto* box = coin->add<BoxCollider>();
    box->isTrigger = true;
    // The trigger stands on the road, from y = 0 to 1 and z = 9.5 to 10.5, right across the car's
    // path. Wheels that took it for ground would climb it.
    box->size = {3, 1, 1};
    CarController* cc = parkedCar(0);
    cc->gameObject().add<ContactLog>()->label = "car";
    int fewestWheels = 4;
    drive(0.4f, 0);
    for (int f = 0; f < 300; ++f) {
        eng().step();
        fewestWheels = std::min(fewestWheels, cc->wheelsInContact());
    }
    // Past the far side of the trigger, so the count below covers entering, being inside and
    // leaving.
    EXPECT_GT(cc->transform().position().z, 14);
    EXPECT_EQ(m_log.count("car trigger Coin"), 1);
    EXPECT_EQ(fewestWheels, 4);
}

TEST_F(CarTest, DrivingIntoABarrierIsOneCollision) {
    registerClass<ContactLog>("ContactLog");
    road();
    GameObject* wall = eng().createObject("Barrier");
    wall->transform().setPosition({0, 1, 12});
    wall->add<BoxCollider>()->size = {6, 2, 0.5f};
    CarController* cc = parkedCar(0);
    cc->gameObject().add<ContactLog>()->label = "car";
    drive(1, 0);
    eng().stepSeconds(5); // into the wall and keep pushing
    // The throttle stays down against the wall, so contact that lasts over many frames must not be
    // logged again as new.
    EXPECT_EQ(m_log.count("car collision Barrier"), 1);
    EXPECT_LT(cc->transform().position().z, 12 - 2);
}

TEST_F(CarTest, ACarModelFromASceneFileIsCopiedOntoTheSpawnPointAndDrives) {
    // The scene gives the Pickup a mass of 1, unlike its spec, so that the mass check further down
    // can tell which one won. The order of the objects matters too, as the test picks one by
    // index.
    writeScene("Lot", R"({"objects": [
        {"name": "Road", "position": [0, -0.5, 0],
         "components": [{"type": "BoxCollider", "fields": {"size": [200, 1, 200]}}]},
        {"name": "Cars", "active": false, "children": [
          {"name": "Pickup", "id": "pickup",
           "components": [{"type": "BoxCollider", "fields": {"size": [2.0, 1.8, 5.2], "center": [0, 0.9, 0]}},
                          {"type": "Rigidbody", "fields": {"mass": 1}},
                          {"type": "CarController", "fields": {"spec": 4}},
                          {"type": "PlayerVehicle"}]}]},
        {"name": "Spawn", "tag": "Spawn_Point", "position": [5, 0, 5], "rotation": [0, 180, 0]}
    ]})");
    ASSERT_TRUE(eng().loadSceneNow("Lot"));
    GameObject* spawn = eng().findWithTag("Spawn_Point");
    GameObject* model = eng().find("Cars/Pickup");
    ASSERT_TRUE(model == nullptr) << "templates are inactive";
    // find() skips inactive objects, so the template is reached by position: the second root is
    // "Cars", and its first child is the Pickup.
    model = eng().roots()[1]->child(0);
    GameObject* copy =
        eng().instantiate(*model, spawn->transform().position() + Vec3{0, 1, 0}, spawn->transform().rotation());
    copy->setActive(true);
    eng().stepSeconds(2);
    // The template carries a PlayerVehicle as well; sitting under an inactive parent, it must not
    // be taken for the active player.
    EXPECT_EQ(PlayerVehicle::active(), copy->get<PlayerVehicle>());
    EXPECT_NEAR(copy->transform().position().y, 0, 0.02f);
    EXPECT_EQ(copy->get<Rigidbody>()->mass, kCarSpecs[4].mass) << "the spec's mass wins over the scene's";
    drive(0.5f, 0);
    eng().stepSeconds(2);
    // The copy starts at z = 5 facing -z, so being below 2 means it has driven more than 3 m
    // forwards.
    EXPECT_LT(copy->transform().position().z, 2) << "forward is the spawn point's forward (-z here)";
}

TEST_F(CarTest, AnUnknownSpecIndexLogsAndUsesTheNearestCar) {
    road();
    CarController* cc = car(0);
    // Changed before the first step, so the car starts up with the bad index. The object keeps the
    // name 'Hatch' that car(0) gave it, which is why the message names it.
    cc->spec = 9;
    eng().stepSeconds(2);
    // Exactly one message over two seconds of stepping: the bad index is reported once, not on
    // each frame.
    EXPECT_EQ(m_log.countStartingWith("error: CarController on 'Hatch': no car spec 9"), 1);
    EXPECT_EQ(cc->carSpec().name, kCarSpecs[4].name);
    EXPECT_EQ(cc->wheelsInContact(), 4);
}

TEST(CarSpecTest, MinTurnRadiusIsTheBicycleModelAtTheCarsCentre) {
    // Worked by hand for the Hatch: rear axle on a circle of 2.55 / tan 35° = 3.6418 m, the centre
    // 1.275 m ahead of it.
    EXPECT_NEAR(minTurnRadius(kCarSpecs[0]), 3.8586f, 1e-3f);
    // A copy, so the changes below do not touch the shared table.
    CarSpec s = kCarSpecs[0];
    s.maxSteerDeg = 45;
    s.wheelBase = 2;
    // At 45 degrees the tangent is 1, so the rear axle runs on a circle of 2 m with the centre 1 m
    // ahead of it: sqrt(4 + 1) = 2.236 m.
    EXPECT_NEAR(minTurnRadius(s), std::sqrt(4.0f + 1.0f), 1e-5f);
    s.maxSteerDeg = 30;
    // At 30 degrees the rear axle's circle grows to 2 / 0.577 = 3.46 m, which puts the centre at
    // about 3.61 m.
    EXPECT_GT(minTurnRadius(s), std::sqrt(5.0f)) << "less lock, wider circle";
}

} // namespace
