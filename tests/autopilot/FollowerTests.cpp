/*
 * Closes the loop between the path follower and the kinematic car on hand-built rear-axle paths. A
 * path is put together from arcs, then driven at 60 steps a second: the follower turns the car's
 * pose and speed into a command, and the car's step turns that into the next pose. Each frame goes
 * into a trace, and the tests judge only that trace: speeds, distance off the path, wheel angles
 * and commands.
 */
#include "KinematicCar.h"

#include "game/level/autopilot/PathFollower.h"
#include "game/level/autopilot/ReedsShepp.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kb;
using namespace kb::game;
using namespace kb::game::autopilot;

namespace {

const vehicle::CarSpec& sedan() { return vehicle::kCarSpecs[2]; }

// A rear-axle path of arcs: (direction, curvature, length) each.
struct Piece {
    // 1 for forwards, -1 for reverse; the length stays positive, since a negative one would give
    // no steps at all.
    int direction;
    float curvature, length;
};
// Cuts each piece into equal steps of at most 0.25 m: a half circle of 7 m radius is about 21.99 m
// long and gets 88. Points are advanced from the start of their piece, not from the previous
// point, so rounding does not build up along it. The list must not be empty, as its first piece
// gives the start point its direction.
Path pathOf(Pose start, std::initializer_list<Piece> pieces) {
    Path path;
    Pose p = start;
    path.append({p.x, p.z, p.heading, 0, 0}, pieces.begin()->direction);
    for (const Piece& piece : pieces) {
        int n = static_cast<int>(std::ceil(piece.length / 0.25f));
        Pose from = p;
        for (int i = 1; i <= n; ++i) {
            p = ReedsShepp::advance(from, piece.curvature, static_cast<float>(piece.direction) * piece.length * static_cast<float>(i) / static_cast<float>(n));
            path.append({p.x, p.z, p.heading, piece.curvature, 0}, piece.direction);
        }
    }
    return path;
}

// The vectors share one index, the frame: commands[i] was given before the step that led to
// speeds[i] and wheels[i]. topReverse is a positive magnitude.
struct Trace {
    float topSpeed = 0, topReverse = 0, worstOffset = 0;
    bool finished = false;
    int frames = 0;
    std::vector<float> speeds, wheels, offsets;
    std::vector<DriveCommand> commands;
};

// Takes a rear-axle pose and converts it, because the car is placed by its centre. A run that
// reaches maxFrames (3600, a minute, by default) returns with finished false, so the tests assert
// that first.
Trace follow(const Path& path, const Pose& rearStart, int maxFrames = 60 * 60) {
    CarDims dims = CarDims::of(sedan());
    PathFollower f(dims);
    f.setPath(path);
    test::KinematicCar car(sedan(), dims.centre(rearStart));
    Trace t;
    for (int i = 0; i < maxFrames && !f.finished(); ++i) {
        DriveCommand c = f.drive(car.pose(), car.speed(), 1.0f / 60);
        car.step(c, 1.0f / 60);
        t.commands.push_back(c);
        t.speeds.push_back(car.speed());
        t.wheels.push_back(car.wheel());
        t.topSpeed = std::max(t.topSpeed, car.speed());
        t.topReverse = std::max(t.topReverse, -car.speed());
        // The follower last saw the pose from before this step, so the offset belongs to that
        // pose.
        t.worstOffset = std::max(t.worstOffset, f.crossTrack());
        t.offsets.push_back(f.crossTrack());
        ++t.frames;
    }
    t.finished = f.finished();
    return t;
}

TEST(PathFollower, CruisesAtFiveMetresASecondAndStopsAtTheEnd) {
    Pose start{0, 0, 0};
    Path path = pathOf(start, {{1, 0, 60}});
    Trace t = follow(path, start);
    ASSERT_TRUE(t.finished);
    EXPECT_NEAR(t.topSpeed, 5.0f, 0.4f);
    EXPECT_LT(std::abs(t.speeds.back()), 0.05f);
    EXPECT_LT(t.worstOffset, 0.02f);
}

TEST(PathFollower, ReversesAtAboutOneAndAHalf) {
    Pose start{0, 0, 0};
    Path path = pathOf(start, {{-1, 0, 12}});
    Trace t = follow(path, start);
    ASSERT_TRUE(t.finished);
    EXPECT_NEAR(t.topReverse, 1.5f, 0.25f);
    EXPECT_LT(t.topSpeed, 0.05f) << "never rolls the wrong way";
}

TEST(PathFollower, HoldsACurveAndSlowsForIt) {
    Pose start{0, 0, 0};
    // A straight, a half circle of 7 m to the right, a straight.
    Path path = pathOf(start, {{1, 0, 15}, {1, 1.0f / 7, 7 * kPi}, {1, 0, 15}});
    Trace t = follow(path, start);
    ASSERT_TRUE(t.finished);
    EXPECT_LT(t.worstOffset, 0.3f);
    // In the middle of the curve the car is slower than on the straights.
    float curveSpeed = t.speeds[t.speeds.size() / 2];
    // The straights are equally long, so the middle frame falls within the arc.
    EXPECT_LT(curveSpeed, t.topSpeed - 1.0f);
}

TEST(PathFollower, StopsAndTurnsTheWheelStandingStillToChangeDirection) {
    Pose start{0, 0, 0};
    // Forward on a straight, then backwards on a tight curve: the wheel must swing at the change.
    Path path = pathOf(start, {{1, 0, 8}, {-1, 0.15f, 6}});
    Trace t = follow(path, start);
    ASSERT_TRUE(t.finished);
    // The stop: the first standstill after moving forwards; the change: the first frame backwards after it.
    size_t stop = 0;
    // The car also stands still at the start, so a standstill counts only once it has passed 1
    // m/s.
    bool moved = false;
    for (; stop < t.speeds.size(); ++stop) {
        moved = moved || t.speeds[stop] > 1;
        if (moved && std::abs(t.speeds[stop]) < 0.01f) break;
    }
    size_t back = stop;
    while (back < t.speeds.size() && t.speeds[back] > -0.05f) ++back;
    // Also fails if no stop was found, since both indices then equal the size; the indexing below
    // relies on it.
    ASSERT_LT(back, t.speeds.size());
    size_t still = 0;
    for (size_t i = stop; i < back; ++i) still += std::abs(t.speeds[i]) < 0.01f;
    EXPECT_GT(still, 10u) << "stood still for more than a sixth of a second";
    // At the car's 1.6 rad/s, 0.2 rad takes about 7.5 frames.
    EXPECT_GT(std::abs(t.wheels[back - 1] - t.wheels[stop]), 0.2f) << "the wheel turned while standing";
    // Standing, it holds the brake until it pulls away backwards.
    for (size_t i = stop; i < back; ++i) {
        if (t.commands[i].throttle == 0) {
            EXPECT_GE(t.commands[i].brake, 1.0f) << "frame " << i;
        } else {
            EXPECT_LT(t.commands[i].throttle, 0.0f) << "frame " << i;
        }
    }
}

TEST(PathFollower, CommandsStayInRangeAndNeverPushAgainstTheBrake) {
    Pose start{0, 0, 0};
    Path path = pathOf(start, {{1, 0, 10}, {1, 0.12f, 8}, {-1, -0.12f, 6}, {1, 0, 6}});
    Trace t = follow(path, start);
    ASSERT_TRUE(t.finished);
    for (const auto& c : t.commands) {
        ASSERT_GE(c.throttle, -1.0f);
        ASSERT_LE(c.throttle, 1.0f);
        ASSERT_GE(c.steer, -1.0f);
        ASSERT_LE(c.steer, 1.0f);
        ASSERT_GE(c.brake, 0.0f);
        ASSERT_LE(c.brake, 1.0f);
        ASSERT_FALSE(c.throttle != 0 && c.brake > 0) << "throttle and brake at once";
    }
}

TEST(PathFollower, ConvergesFromAnOffsetStart) {
    Pose start{0, 0, 0};
    Path path = pathOf(start, {{1, 0, 40}});
    Trace t = follow(path, {0.6f, 0, 0.15f});
    ASSERT_TRUE(t.finished);
    EXPECT_NEAR(t.offsets.front(), 0.6f, 0.05f);
    // The offset is gone well before the end, without overshooting far to the other side.
    float late = 0;
    // Looks at the last third of the frames only, by when the starting offset must have been
    // steered out.
    for (size_t i = t.offsets.size() * 2 / 3; i < t.offsets.size(); ++i) late = std::max(late, t.offsets[i]);
    EXPECT_LT(late, 0.05f);
    EXPECT_LT(t.worstOffset, 0.7f);
}

} // namespace
