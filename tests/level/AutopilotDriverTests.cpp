// The autopilot in play: it drives the spawned car through the vehicle input only, plans from where
// the car stands (a checkpoint after a placement), holds the brakes while the car is not being
// driven, and gives the input back outside a level.
#include "LevelFixture.h"

#include "game/level/AutopilotDriver.h"

using namespace kb;
using namespace kb::test;

namespace {

class Driver : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        m_driver = &game::installAutopilot(eng());
    }
    bool ended() {
        game::finishscript* l = level();
        return shown(l->ClearCanvas) || shown(l->FailedCanvas) || shown(l->FailedBeforePanel);
    }
    game::AutopilotDriver* m_driver = nullptr;
};

TEST_F(Driver, DrivesEveryCarToTheClearThroughTheInputWithoutEverMovingItByHand) {
    for (int k = 0; k < state::kCarCount; ++k) {
        SCOPED_TRACE(k);
        freshGame();
        m_driver = &game::installAutopilot(eng());
        visit(1, k);
        eng().step(); // the car falls the last bit onto the road
        Vec3 last = car()->transform().position();
        float widest = 0;
        int frames = 0;
        while (!ended() && frames < 3000) {
            eng().step();
            ++frames;
            ASSERT_TRUE(input(eng()).driveOverride.has_value());
            Vec3 now = car()->transform().position();
            Vec3 d = now - last;
            d.y = 0;
            widest = std::max(widest, d.length());
            last = now;
        }
        EXPECT_TRUE(shown(level()->ClearCanvas)) << "after " << frames << " frames";
        // The car's top speed is 26 m/s: anything near 0.5 m in a frame would be a jump.
        EXPECT_LT(widest, 0.2f) << "the autopilot drives at about 5 m/s";
        ASSERT_NE(m_driver->pilot(), nullptr);
        EXPECT_EQ(input(eng()).driveOverride->brake, 1.0f) << "parked: the brakes are held";
    }
}

TEST_F(Driver, AfterAPlacementOnACheckpointThePlanStartsThereAndGoesOnToTheRest) {
    visit(5, 0, {{"Respawn", 2}, {"CurrentIndex", 0}});
    ASSERT_FALSE(level()->meshrendrer.empty()) << "placed on checkpoint 0";
    // The plan is made on the driver's worker and handed over a few frames on.
    ASSERT_TRUE(stepUntil([&] { return m_driver->pilot() != nullptr; }, 600));
    const auto* pilot = m_driver->pilot();
    ASSERT_NE(pilot, nullptr);
    const auto& route = pilot->course().route;
    ASSERT_FALSE(pilot->path().segments.empty());
    const auto& first = pilot->path().segments.front().points.front();
    ASSERT_LT(static_cast<size_t>(first.stop), route.size());
    EXPECT_FALSE(route[static_cast<size_t>(first.stop)].kind == game::RouteStop::Checkpoint &&
                 route[static_cast<size_t>(first.stop)].index == 0)
        << "checkpoint 0 is behind the car";
    ASSERT_TRUE(stepUntil([&] { return ended(); }, 3000));
    EXPECT_TRUE(shown(level()->ClearCanvas));
}

TEST_F(Driver, HoldsTheBrakesWhileThePlanIsOnItsWayAndDrivesOnceItIsHandedOver) {
    visit(18); // a long course: its plan is many frames' work
    eng().step(); // the driver sees the new car and asks its worker for a plan
    ASSERT_TRUE(m_driver->planning());
    EXPECT_EQ(m_driver->pilot(), nullptr);
    int frames = 0;
    while (m_driver->planning() && frames < 3000) {
        ASSERT_TRUE(input(eng()).driveOverride.has_value());
        EXPECT_EQ(input(eng()).driveOverride->brake, 1.0f);
        EXPECT_EQ(input(eng()).driveOverride->throttle, 0.0f);
        eng().step();
        ++frames;
    }
    EXPECT_GT(frames, 1) << "the frames went on while the worker planned";
    ASSERT_NE(m_driver->pilot(), nullptr) << m_driver->problem();
    eng().stepFrames(60);
    EXPECT_NE(input(eng()).driveOverride->throttle, 0.0f) << "driving with the plan";
}

TEST_F(Driver, HoldsTheBrakesWhilePausedAndGivesTheInputBackOutsideALevel) {
    visit(8);
    eng().stepFrames(90);
    ASSERT_TRUE(input(eng()).driveOverride.has_value());
    ASSERT_TRUE(press("PauseButton"));
    eng().step();
    ASSERT_TRUE(input(eng()).driveOverride.has_value());
    EXPECT_EQ(input(eng()).driveOverride->brake, 1.0f);
    EXPECT_EQ(input(eng()).driveOverride->throttle, 0.0f);
    ASSERT_TRUE(press("PauseCanvas/Card/Resume"));
    eng().stepFrames(30);
    EXPECT_NE(input(eng()).driveOverride->throttle, 0.0f) << "driving again";
    ASSERT_TRUE(press("PauseButton"));
    ASSERT_TRUE(press("PauseCanvas/Card/MainMenu"));
    ASSERT_TRUE(stepUntilScene("MainMenu", 3));
    eng().step();
    EXPECT_FALSE(input(eng()).driveOverride.has_value());
}

TEST_F(Driver, ALevelObjectNotMadeFromAMapLeavesTheCarToThePlayerWithOneLine) {
    visit(5);
    game::finishscript* l = level();
    l->LevelObj->setName("Hand-made lot");
    // A new car: the driver looks at the level again.
    l->PlayerCar = eng().instantiate(*l->PlayerCar, l->PlayerCar->transform().position(), Quat{});
    eng().stepFrames(2);
    EXPECT_EQ(m_driver->pilot(), nullptr);
    EXPECT_FALSE(input(eng()).driveOverride.has_value());
    EXPECT_EQ(m_log.countStartingWith("autopilot: "), 1);
}

} // namespace
