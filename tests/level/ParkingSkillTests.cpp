// Parking in the real gameplay scenes: the bay's trigger at its far end, parked cars that are
// barriers, a crashed car that settles, and the gear letters of the driving interface.
#include "LevelFixture.h"

#include "game/level/GearIndicator.h"
#include "vehicle/CarController.h"

using namespace kb;
using namespace kb::test;

namespace {

constexpr int kClearDelayFrames = 90;

class Parking : public LevelFixture {
protected:
    // The parked cars of the level being played.
    std::vector<GameObject*> parkedCars() {
        std::vector<GameObject*> out;
        for (GameObject* g : eng().findAllWithTag("Barrier"))
            if (g->name().rfind("Parked car", 0) == 0) out.push_back(g);
        return out;
    }
    // The car standing still on the bay's axis, facing in, its front `inside` metres past the bay's
    // open end (the bay is 6 m deep).
    void standInBay(float inside) {
        GameObject* spot = tagged("Finish_Point");
        GameObject* c = car();
        ASSERT_TRUE(spot && c);
        const Vec3 mid = spot->transform().position();
        Vec3 in = spot->transform().forward(); // the bay's mesh opens at its -z end
        in.y = 0;
        in = in.normalized();
        const float half = c->get<BoxCollider>()->worldHalfExtents().z;
        const Vec3 at = mid + in * (inside - 3.0f - half);
        c->transform().setPosition({at.x, mid.y, at.z});
        c->transform().setRotation(Quat::euler(0, std::atan2(in.x, in.z) / kDegToRad, 0));
        if (auto* rb = c->get<Rigidbody>()) {
            rb->setVelocity({});
            rb->setAngularVelocity({});
        }
    }
    vehicle::CarController* controller() { return car() ? car()->get<vehicle::CarController>() : nullptr; }
};

TEST_F(Parking, ACarStoppedHalfInTheBayHasNotParkedAndDrivenToTheEndItHas) {
    visit(15, 4); // the Pickup, the longest car, in a bay between parked cars
    game::finishscript* l = level();
    standInBay(4.5f); // all but 0.7 m of it inside, stopped
    eng().stepSeconds(3);
    EXPECT_TRUE(shown(l->MainCanvas)) << "not parked yet: the trigger lies across the far end";
    EXPECT_FALSE(shown(l->ClearCanvas));
    EXPECT_FALSE(shown(l->FailedCanvas));
    // Creeping on to the end of the bay parks it, between the parked cars and short of the wall.
    input(eng()).driveOverride = DriveCommand{0.3f, 0, 0};
    ASSERT_TRUE(stepUntil([&] { return !shown(l->MainCanvas); }, 300)) << "it never reached the trigger";
    input(eng()).driveOverride.reset();
    eng().stepFrames(kClearDelayFrames + 1);
    EXPECT_TRUE(shown(l->ClearCanvas));
    EXPECT_FALSE(shown(l->FailedCanvas));
}

TEST_F(Parking, TheParkedCarsBesideTheBayAreBarriersAndDrivingIntoOneIsACrash) {
    visit(15);
    game::finishscript* l = level();
    std::vector<GameObject*> cars = parkedCars();
    ASSERT_GE(cars.size(), 2u);
    // The parked car nearest the bay, and the player's car in the aisle straight out from it.
    const Vec3 bay = tagged("Finish_Point")->transform().position();
    GameObject* nearest = cars.front();
    for (GameObject* g : cars)
        if ((g->transform().position() - bay).length() < (nearest->transform().position() - bay).length()) nearest = g;
    EXPECT_LT(std::fabs(nearest->transform().position().x - bay.x), 3.0f) << "it stands in the stall beside the bay";
    const Vec3 p = nearest->transform().position();
    car()->transform().setPosition({p.x, 0.05f, p.z - 9.0f});
    car()->transform().setRotation(Quat::euler(0, 0, 0));
    input(eng()).driveOverride = DriveCommand{0.6f, 0, 0};
    ASSERT_TRUE(stepUntil([&] { return shown(l->FailedCanvas); }, 300)) << "no crash";
    input(eng()).driveOverride.reset();
    EXPECT_FALSE(shown(l->ClearCanvas));
    auto* rb = car()->get<Rigidbody>();
    EXPECT_EQ(rb->constraints, RigidbodyConstraints::FreezePosition);
}

TEST_F(Parking, ACarThatCrashedTurningStopsTurningWithinTwoSeconds) {
    visit(6, 2);
    game::finishscript* l = level();
    // Full throttle, full lock: it spins into something.
    input(eng()).driveOverride = DriveCommand{1, 1, 0};
    ASSERT_TRUE(stepUntil([&] { return shown(l->FailedCanvas); }, 900));
    input(eng()).driveOverride.reset();
    Rigidbody* rb = car()->get<Rigidbody>();
    EXPECT_GT(rb->angularVelocity().length() / kDegToRad, 20.0f) << "it was turning hard when it hit";
    eng().stepSeconds(2);
    EXPECT_LT(rb->angularVelocity().length() / kDegToRad, 1.0f) << "the backdrop behind the fail screen holds still";
    const Quat q = car()->transform().rotation();
    eng().stepSeconds(1);
    const Quat now = car()->transform().rotation();
    const float dot = std::fabs(q.x * now.x + q.y * now.y + q.z * now.z + q.w * now.w);
    EXPECT_GT(dot, std::cos(0.5f * kDegToRad)) << "less than a degree in the next second";
    EXPECT_EQ(rb->constraints, RigidbodyConstraints::FreezePosition) << "the freeze is the level's, as it was";
}

TEST_F(Parking, TheGearLettersShowDriveThenTheComingReverseBlinkingThenReverse) {
    visit(1);
    GameObject* panel = object("LevelUI/MainCanvas/GearIndicator");
    ASSERT_NE(panel, nullptr);
    auto* gears = panel->get<game::GearIndicator>();
    ASSERT_NE(gears, nullptr);
    ASSERT_TRUE(gears->DriveLetter && gears->ReverseLetter);
    EXPECT_EQ(gears->DriveLetter->text, "D");
    EXPECT_EQ(gears->ReverseLetter->text, "R");
    auto lit = [&](const Ref<Text>& t, const Color& c) { return t->color == c; };
    vehicle::CarController* cc = controller();
    ASSERT_NE(cc, nullptr);

    input(eng()).driveOverride = DriveCommand{1, 0, 0};
    eng().stepSeconds(1.5);
    EXPECT_TRUE(lit(gears->DriveLetter, gears->driveColor));
    EXPECT_TRUE(lit(gears->ReverseLetter, gears->dimColor));

    // The one pedal backwards: first it brakes, and R blinks beside the D that is still in.
    input(eng()).driveOverride = DriveCommand{-1, 0, 0};
    int litFrames = 0, dimFrames = 0;
    while (cc->speed() > vehicle::CarController::kDirectionSwitchSpeed + 0.1f) {
        eng().step();
        EXPECT_TRUE(lit(gears->DriveLetter, gears->driveColor));
        (lit(gears->ReverseLetter, gears->reverseColor) ? litFrames : dimFrames) += 1;
    }
    EXPECT_GT(litFrames, 0) << "R lights up while the car brakes for it";
    EXPECT_GT(dimFrames, 0) << "and goes dim again: it blinks";
    // Backing: R lit, D dim.
    eng().stepSeconds(1);
    ASSERT_LT(cc->speed(), -0.5f);
    EXPECT_TRUE(lit(gears->ReverseLetter, gears->reverseColor));
    EXPECT_TRUE(lit(gears->DriveLetter, gears->dimColor));
    input(eng()).driveOverride.reset();
}

} // namespace
