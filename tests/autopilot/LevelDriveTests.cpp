// Every shipped level with every car, on the kinematic car: cleared within the fuel, with the
// checkpoints in order, never touching a barrier (CourseRun referees).
#include "CourseRun.h"

#include "game/level/maps/LevelGeometry.h"
#include "vehicle/CarSpec.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace kb;

namespace {

game::CourseLayout levelCourse(int n) {
    char rel[32];
    std::snprintf(rel, sizeof rel, "levels/level%02d.txt", n);
    std::vector<game::Diagnostic> problems;
    auto c = game::LevelGeometry::load(std::string(KB_CONTENT_DIR) + "/" + rel, rel, problems);
    EXPECT_TRUE(c.has_value()) << (problems.empty() ? rel : problems.front().text());
    return c ? *c : game::CourseLayout{};
}

constexpr float kFuelMargin = 0.25f; // of a tank, left at the emptiest moment, refills counted

class EveryLevel : public ::testing::TestWithParam<int> {};

TEST_P(EveryLevel, EveryCarClearsItWithFuelToSpare) {
    int n = GetParam();
    game::CourseLayout course = levelCourse(n);
    if (course.route.empty()) return;
    int slowest = 0;
    for (const auto& spec : vehicle::kCarSpecs) {
        test::RunResult r = test::runCourse(course, spec);
        EXPECT_TRUE(r.cleared) << "level " << n << ", " << spec.name << ": " << r.failure;
        if (!r.cleared) continue;
        std::vector<int> inOrder;
        for (const auto& cp : course.checkpoints) inOrder.push_back(cp.number);
        EXPECT_EQ(r.checkpointOrder, inOrder) << "level " << n << ", " << spec.name;
        EXPECT_GE(r.lowestFuel, kFuelMargin) << "level " << n << ", " << spec.name;
        EXPECT_EQ(r.refills, static_cast<int>(course.fuelCans.size())) << "level " << n << ", " << spec.name;
        slowest = std::max(slowest, r.frames);
    }
    // On the long courses the cans matter: the slowest car could not do it on one tank.
    if (!course.fuelCans.empty()) {
        EXPECT_GT(static_cast<float>(slowest) * course.fuelRate, 1.0f) << "level " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(All, EveryLevel, ::testing::Range(1, 61),
                         [](const ::testing::TestParamInfo<int>& p) { return "Level" + std::to_string(p.param); });

// A sloppier car than the model the plans assume: the wheel turns a twelfth less than asked and
// every command arrives three frames late. The plan's margins and the replanning at stops absorb it.
class SloppyCar : public ::testing::TestWithParam<int> {};

TEST_P(SloppyCar, StillClearsWithoutTouching) {
    game::CourseLayout course = levelCourse(GetParam());
    test::RunOptions options;
    options.faults = {0.92f, 3};
    for (size_t car : {size_t{0}, size_t{4}}) {
        test::RunResult r = test::runCourse(course, vehicle::kCarSpecs[car], options);
        EXPECT_TRUE(r.cleared) << "level " << GetParam() << ", " << vehicle::kCarSpecs[car].name << ": " << r.failure;
    }
}

INSTANTIATE_TEST_SUITE_P(Some, SloppyCar, ::testing::Values(3, 9, 15, 25, 34, 40),
                         [](const ::testing::TestParamInfo<int>& p) { return "Level" + std::to_string(p.param); });

TEST(Autopilot, RecoversFromAShove) {
    // Knocked a metre and a half sideways and turned in the middle of a lane, the car stops, plans
    // again from where it is and still parks.
    game::CourseLayout course = levelCourse(8);
    test::RunOptions options;
    options.shoveAtFrame = 240;
    options.shove = {0.0f, 1.8f, 0.4f};
    test::RunResult r = test::runCourse(course, vehicle::kCarSpecs[2], options);
    EXPECT_TRUE(r.cleared) << r.failure;
    EXPECT_GE(r.replans, 1);
}

TEST(Autopilot, PlansAgainOnAWorkerAndHoldsTheBrakesUntilThePlanIsHandedOver) {
    // The same knock with the replan made on a worker thread, handed over a frame's share of work
    // at a time, as in the game.
    game::CourseLayout course = levelCourse(8);
    game::autopilot::PlanWorker worker({game::autopilot::PlanDelivery::OnSchedule, 64});
    test::RunOptions options;
    options.shoveAtFrame = 240;
    options.shove = {0.0f, 1.8f, 0.4f};
    options.worker = &worker;
    test::RunResult r = test::runCourse(course, vehicle::kCarSpecs[2], options);
    EXPECT_TRUE(r.cleared) << r.failure;
    EXPECT_GE(r.replans, 1);
    EXPECT_GT(r.planningFrames, 1) << "the plan took frames to arrive";
    EXPECT_EQ(r.heldFrames, r.planningFrames) << "the car waited at the brakes for it";
}

TEST(Autopilot, APlanRunInTheFrameAsInTheBrowserPageIsTheOneAThreadMakesAndArrivesAtTheSameFrame) {
    game::CourseLayout course = levelCourse(8);
    test::RunResult runs[2];
    for (int i = 0; i < 2; ++i) {
        game::autopilot::PlanWorker worker({game::autopilot::PlanDelivery::OnSchedule, 64,
                                            i == 0 ? game::autopilot::PlanRuns::OwnThread : game::autopilot::PlanRuns::InPoll});
        test::RunOptions options;
        options.shoveAtFrame = 240;
        options.shove = {0.0f, 1.8f, 0.4f};
        options.worker = &worker;
        runs[i] = test::runCourse(course, vehicle::kCarSpecs[2], options);
        ASSERT_TRUE(runs[i].cleared) << runs[i].failure;
        ASSERT_GE(runs[i].replans, 1);
    }
    EXPECT_EQ(runs[1].frames, runs[0].frames);
    EXPECT_EQ(runs[1].planningFrames, runs[0].planningFrames);
    EXPECT_EQ(runs[1].heldFrames, runs[0].heldFrames);
    EXPECT_EQ(runs[1].directionChanges, runs[0].directionChanges);
    EXPECT_EQ(runs[1].forwardMetres, runs[0].forwardMetres) << "the same path, driven the same";
    EXPECT_EQ(runs[1].reverseMetres, runs[0].reverseMetres);
    EXPECT_EQ(runs[1].fuelAtClear, runs[0].fuelAtClear);
}

TEST(Autopilot, PlansFromACheckpointAfterARestart) {
    // After a crash the game puts the car on the last checkpoint; the plan goes on from there.
    game::CourseLayout course = levelCourse(24);
    ASSERT_GE(course.checkpoints.size(), 2u);
    size_t stop = 0;
    while (course.route[stop].kind != game::RouteStop::Checkpoint || course.route[stop].index != 1) ++stop;
    game::autopilot::Autopilot pilot(course, game::autopilot::CarDims::of(vehicle::kCarSpecs[3]), test::RunOptions::untimed());
    const auto& report = pilot.plan(course.checkpoints[1].pose, stop + 1);
    ASSERT_TRUE(report.ok) << report.error;
    for (const auto& seg : pilot.path().segments)
        for (const auto& p : seg.points) ASSERT_GT(p.stop, static_cast<int>(stop)) << "nothing before the restart";
}

} // namespace
