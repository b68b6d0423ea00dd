/*
 * Plans whole courses on small text maps and judges the paths by their geometry, with no stored
 * route to compare against. A map is parsed, validated and laid out; the layout feeds both a
 * CollisionMap and a planner built for one car, and the planner fills a Path whose points are then
 * walked with the car's footprint. Most tests lift the time limits, which keeps their outcome
 * independent of machine speed. The later ones force failure, the switch from coarse to fine
 * search, and a return to a plan from a pose beside it.
 */
#include "game/level/autopilot/CoursePlanner.h"
#include "game/level/maps/LevelGeometry.h"
#include "game/level/maps/LevelParser.h"
#include "game/level/maps/LevelValidator.h"
#include "vehicle/CarSpec.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kb::game;
using namespace kb::game::autopilot;

namespace {

// Wraps the rows in a complete level text, so each test map passes through the same parser and
// validator and a mistyped row shows up here. The checks are EXPECTs because gtest's ASSERT macros
// cannot be used in a function that returns a value; a layout is therefore built even after a
// failure.
CourseLayout course(const std::string& bay, bool reverse, std::initializer_list<const char*> rows) {
    std::string t = "level: 5\ntitle: t\nfuel: 0.0003\nbay: " + bay + "\n" + (reverse ? "reverse: yes\n" : "") + "map:\n";
    for (const char* r : rows) t += std::string(r) + "\n";
    ParseResult p = LevelParser::parse(t, "test");
    EXPECT_TRUE(p.ok());
    auto issues = LevelValidator::validate(p.map);
    EXPECT_TRUE(issues.empty()) << (issues.empty() ? "" : issues.front().text());
    return LevelGeometry(p.map).layout();
}

const CourseLayout& lot() {
    // Built on first use and then shared by reference between tests. A test that needs other
    // obstacles must change a copy.
    static CourseLayout c = course("S", false, {"##########", "#...P....#", "#...P....#", "#........#", "#........#", "#........#",
                                                "#........#", "#...^....#", "#........#", "##########"});
    return c;
}
const CourseLayout& reverseAisle() {
    static CourseLayout c = course("S", true, {"##################", "########P#########", "########P#########", "#................#",
                                               "#.>..0...........#", "#................#", "##################"});
    return c;
}

PlannerOptions untimed() {
    PlannerOptions o;
    // With the clock out of play, a search ends by finding a way, running out of states or
    // reaching maxExpansions.
    o.coarse.timeLimit = o.fine.timeLimit = 1e9;
    return o;
}

// Every point of the plan keeps the whole body clear of every obstacle, and touches the bay's trigger
// only at the end, from inside the bay.
void expectClearAndParked(const CourseLayout& c, const CarDims& car, const Path& path) {
    bool touched = false;
    for (const auto& seg : path.segments)
        for (const auto& p : seg.points) {
            OrientedBox body = car.footprint({p.x, p.z, p.heading});
            // An ASSERT leaves only this helper, not the calling test; it stops at the first
            // collision instead of reporting one for each later point.
            for (const auto& o : c.obstacles) ASSERT_FALSE(overlaps(body, o.box)) << "at " << p.x << ", " << p.z;
            // The latch limits the bay checks to the first pose that reaches the trigger: by then
            // the body must already be within the bay, and the car must be moving the way the bay
            // asks for.
            if (!touched && overlaps(body, c.bay.trigger)) {
                touched = true;
                EXPECT_TRUE(c.bay.area.containsBox(body, 0.05f)) << "first touch from inside the bay";
                EXPECT_EQ(seg.direction, c.bay.reverse ? -1 : 1);
            }
        }
    // Without this, a path that stops short of the bay would pass, since the checks above would
    // not have run.
    EXPECT_TRUE(touched);
}

// The parameter is an index into kCarSpecs, and the suite is instantiated over the table's whole
// size, so a car added there is tested without a change here.
class EveryCar : public ::testing::TestWithParam<size_t> {
protected:
    CarDims car() const { return CarDims::of(kb::vehicle::kCarSpecs[GetParam()]); }
};

TEST_P(EveryCar, DrivesStraightIntoABayAhead) {
    CollisionMap map(lot());
    CoursePlanner planner(lot(), map, car(), untimed());
    Path path;
    PlanReport r = planner.plan(lot().spawn, 0, 0, path);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(path.directionChanges(), 0);
    EXPECT_FLOAT_EQ(path.reverseMetres(), 0.0f);
    expectClearAndParked(lot(), car(), path);
}

TEST_P(EveryCar, BacksIntoABayThatAsksForIt) {
    CollisionMap map(reverseAisle());
    CoursePlanner planner(reverseAisle(), map, car(), untimed());
    Path path;
    PlanReport r = planner.plan(reverseAisle().spawn, 0, 0, path);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_GE(path.directionChanges(), 1);
    EXPECT_EQ(path.segments.back().direction, -1);
    expectClearAndParked(reverseAisle(), car(), path);
    // The checkpoint on the way is passed, facing on, before the bay.
    const auto& gate = reverseAisle().checkpoints[0];
    bool passed = false;
    for (const auto& seg : path.segments)
        for (const auto& p : seg.points) {
            // The gate is tested against the car's centre, which is worked out from the path point
            // and its heading.
            Pose c = car().centre({p.x, p.z, p.heading});
            // The difference is wrapped because equal directions can have distant numbers: 3.1 and
            // -3.1 differ by 6.2, but wrapped by only about 0.08. The 1.1 radians allow roughly 63
            // degrees either way.
            if (gate.trigger.contains(c.x, c.z) && std::abs(wrapAngle(p.heading - gate.pose.heading)) < 1.1f) passed = true;
        }
    EXPECT_TRUE(passed);
}

// The car names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cars, EveryCar, ::testing::Range<size_t>(0, kb::vehicle::kCarSpecs.size()),
                         [](const ::testing::TestParamInfo<size_t>& p) { return std::string(kb::vehicle::kCarSpecs[p.param].name); });

TEST(CoursePlanner, SaysWhichStopItCannotReach) {
    // The bay is walled in after laying out; the validator would never let this through.
    CourseLayout c = lot();
    // The wall goes in before the collision map and the planner are built from the layout, so both
    // are given the same closed course.
    c.obstacles.push_back({OrientedBox::aligned(-15, 4, 15, 5), 2, Ground::Wall});
    CollisionMap map(c);
    PlannerOptions o = untimed();
    // The time limits are lifted here, so these caps are what keeps two hopeless searches short.
    o.coarse.maxExpansions = 3000;
    o.fine.maxExpansions = 3000;
    CoursePlanner planner(c, map, CarDims::of(kb::vehicle::kCarSpecs[0]), o);
    Path path;
    PlanReport r = planner.plan(c.spawn, 0, 0, path);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "no way found to the bay");
}

TEST(CoursePlanner, FallsBackToTheFineSearchWhenTheCoarseOneGivesUp) {
    PlannerOptions o = untimed();
    o.coarse.maxExpansions = 5; // the coarse search cannot get anywhere in five steps
    CollisionMap map(reverseAisle());
    CoursePlanner planner(reverseAisle(), map, CarDims::of(kb::vehicle::kCarSpecs[4]), o);
    Path path;
    PlanReport r = planner.plan(reverseAisle().spawn, 0, 0, path);
    ASSERT_TRUE(r.ok) << r.error;
    // Equal counts mean that no leg was left to the coarse search.
    EXPECT_EQ(r.fineLegs, r.legs);
}

TEST(CoursePlanner, TheTimeCapStopsTheSearch) {
    PlannerOptions o;
    o.coarse.timeLimit = 0;
    o.fine.timeLimit = 0;
    // The expansion caps are set far too high to matter, which leaves the zero time limits as the
    // thing that ends the search early.
    o.coarse.maxExpansions = o.fine.maxExpansions = 10000000;
    CourseLayout c = reverseAisle();
    c.obstacles.push_back({OrientedBox::aligned(-3, -1.5f, 0, 1.5f), 2, Ground::Wall}); // the bay's mouth, shut
    CollisionMap map(c);
    CoursePlanner planner(c, map, CarDims::of(kb::vehicle::kCarSpecs[4]), o);
    Path path;
    PlanReport r = planner.plan(c.spawn, 0, 0, path);
    EXPECT_FALSE(r.ok);
    EXPECT_LT(r.seconds, 1.0) << "each search stops at its first look at the clock; " << r.legs << " legs, " << r.expansions << " expansions";
}

TEST(CoursePlanner, RejoinsItsOwnPlanFromASmallDetour) {
    const CourseLayout& c = reverseAisle();
    CollisionMap map(c);
    CarDims car = CarDims::of(kb::vehicle::kCarSpecs[2]);
    CoursePlanner planner(c, map, car, untimed());
    Path path;
    ASSERT_TRUE(planner.plan(c.spawn, 0, 0, path).ok);
    // Half a metre off the start, and back on the plan before the checkpoint's leg ends.
    Pose off{c.spawn.x, c.spawn.z + 0.5f, c.spawn.heading + 0.1f};
    Path joined;
    PlanReport r = planner.rejoin(off, path, 0, joined);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.legs, 1) << "only the current leg is searched";
    const auto& a = path.segments.back().points.back();
    const auto& b = joined.segments.back().points.back();
    // The joined path must end where the old plan ended, to within float rounding; a freshly
    // searched parking pose would hardly match that closely.
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.z, b.z);
    expectClearAndParked(c, car, joined);
}

} // namespace
