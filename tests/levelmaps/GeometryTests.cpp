#include "MapText.h"

#include "game/level/maps/LevelGeometry.h"
#include "game/level/maps/LevelParser.h"
#include "game/level/maps/LevelRoutes.h"
#include "game/level/maps/LevelValidator.h"
#include "vehicle/CarSpec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace kb::game;
using kb::test::mapText;

namespace {

LevelMap parsed(const std::string& text) {
    ParseResult r = LevelParser::parse(text, "levels/level05.txt");
    EXPECT_TRUE(r.ok());
    auto issues = LevelValidator::validate(r.map);
    EXPECT_TRUE(issues.empty()) << issues.front().text();
    return r.map;
}

// A two-cell lane up to a corner and along to a bay with barriers beside it; a can and two
// checkpoints on the way.
const std::string kCourse = mapText({
    "##############",
    "#.......1..PP#",
    "#....o.....BB#",
    "#..###########",
    "#..#",
    "#F.#",
    "#..#",
    "#0.#",
    "#..#",
    "#.^#",
    "#..#",
    "####",
}, "W");

TEST(LevelGeometry, PutsCellsThreeMetresApartAroundTheMiddle) {
    LevelMap m = parsed(kCourse);
    LevelGeometry g(m);
    // 14 x 12 cells: 42 m by 36 m, centred on the level object, north up the text.
    Point2 first = g.cellCentre({0, 0}), last = g.cellCentre({13, 11});
    EXPECT_FLOAT_EQ(first.x, -19.5f);
    EXPECT_FLOAT_EQ(first.z, 16.5f);
    EXPECT_FLOAT_EQ(last.x, 19.5f);
    EXPECT_FLOAT_EQ(last.z, -16.5f);
    CourseLayout c = g.layout();
    EXPECT_FLOAT_EQ(c.minX, -21.0f);
    EXPECT_FLOAT_EQ(c.maxZ, 18.0f);
}

TEST(LevelGeometry, HeadingsFollowTheEngineYaw) {
    struct Row {
        Heading h;
        float x, z; // forward
    };
    for (Row r : {Row{Heading::North, 0, 1}, Row{Heading::East, 1, 0}, Row{Heading::South, 0, -1}, Row{Heading::West, -1, 0}}) {
        Pose p{0, 0, LevelGeometry::headingRadians(r.h)};
        EXPECT_NEAR(p.fx(), r.x, 1e-6f) << headingName(r.h);
        EXPECT_NEAR(p.fz(), r.z, 1e-6f) << headingName(r.h);
    }
}

TEST(LevelGeometry, ObstaclesCoverEverySolidCellOnceAndNoRoad) {
    LevelMap m = parsed(kCourse);
    LevelGeometry g(m);
    auto obstacles = g.obstacles();
    int solid = 0;
    for (int r = 0; r < m.rows(); ++r)
        for (int c = 0; c < m.cols(); ++c) {
            Point2 p = g.cellCentre({c, r});
            int covering = 0;
            for (const auto& o : obstacles)
                if (o.box.contains(p.x, p.z)) ++covering;
            Ground kind = m.at(c, r).ground;
            bool isSolid = kind == Ground::Wall || kind == Ground::Barrier;
            solid += isSolid;
            EXPECT_EQ(covering, isSolid ? 1 : 0) << "cell " << c << "," << r;
        }
    EXPECT_LT(static_cast<int>(obstacles.size()), solid / 3) << "runs of wall are merged into rectangles";
    for (const auto& o : obstacles) {
        EXPECT_FLOAT_EQ(std::fmod(2 * o.box.halfWidth, 3.0f), 0.0f);
        EXPECT_FLOAT_EQ(o.height, o.kind == Ground::Wall ? LevelGeometry::kWallHeight : LevelGeometry::kBarrierHeight);
    }
}

TEST(LevelGeometry, AConeIsASmallBoxInTheMiddleOfItsCell) {
    LevelMap m = parsed(mapText({"#######", "#..P..#", "#..P..#", "#.....#", "#.A...#", "#.....#", "#..^..#", "#.....#", "#######"}));
    LevelGeometry g(m);
    int cones = 0;
    for (const auto& o : g.obstacles())
        if (o.kind == Ground::Cone) {
            ++cones;
            Point2 c = g.cellCentre({2, 4});
            EXPECT_FLOAT_EQ(o.box.x, c.x);
            EXPECT_FLOAT_EQ(o.box.z, c.z);
            EXPECT_FLOAT_EQ(2 * o.box.halfWidth, LevelGeometry::kConeSize);
        }
    EXPECT_EQ(cones, 1);
}

TEST(LevelGeometry, LaysOutSpawnGateCanAndBay) {
    LevelMap m = parsed(kCourse);
    CourseLayout c = LevelGeometry(m).layout();
    LevelGeometry g(m);
    Point2 spawn = g.cellCentre({2, 9});
    EXPECT_FLOAT_EQ(c.spawn.x, spawn.x);
    EXPECT_FLOAT_EQ(c.spawn.z, spawn.z);
    EXPECT_FLOAT_EQ(c.spawn.heading, 0.0f);

    ASSERT_EQ(c.checkpoints.size(), 2u);
    // Checkpoint 0 stands in the two-cell lane heading north: the gate spans both cells.
    const auto& g0 = c.checkpoints[0];
    EXPECT_NEAR(g0.pose.heading, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(2 * g0.trigger.halfWidth, 6.0f);
    EXPECT_FLOAT_EQ(g0.pose.x, (g.cellCentre({1, 7}).x + g.cellCentre({2, 7}).x) / 2);
    EXPECT_FLOAT_EQ(g0.pose.z, g.cellCentre({1, 7}).z);
    // Checkpoint 1 heads east along the top lane, its gate across both rows.
    const auto& g1 = c.checkpoints[1];
    EXPECT_NEAR(g1.pose.heading, kPi / 2, 1e-6f);
    EXPECT_FLOAT_EQ(g1.pose.z, (g.cellCentre({8, 1}).z + g.cellCentre({8, 2}).z) / 2);

    ASSERT_EQ(c.fuelCans.size(), 1u);
    ASSERT_EQ(c.coins.size(), 1u);
    // The can lies between the two checkpoints, so the route takes it there.
    ASSERT_EQ(c.route.size(), 4u);
    EXPECT_EQ(c.route[0].kind, RouteStop::Checkpoint);
    EXPECT_EQ(c.route[1].kind, RouteStop::Fuel);
    EXPECT_EQ(c.route[2].kind, RouteStop::Checkpoint);
    EXPECT_EQ(c.route[2].index, 1);
    EXPECT_EQ(c.route[3].kind, RouteStop::Bay);

    // The bay opens west: a car drives in heading east; the trigger is near the closed end.
    EXPECT_NEAR(c.bay.area.heading, kPi / 2, 1e-5f);
    EXPECT_TRUE(c.bay.area.containsBox(c.bay.trigger));
    float deep = (c.bay.trigger.x - c.bay.area.x) * std::sin(c.bay.area.heading) + (c.bay.trigger.z - c.bay.area.z) * std::cos(c.bay.area.heading);
    EXPECT_GT(deep, 2.0f);
}

TEST(LevelGeometry, EveryCarParkedFitsTheBayAndReachesTheTrigger) {
    for (bool reverse : {false, true}) {
        LevelMap m = parsed(mapText({"#######", "##BPB##", "##BPB##", "#.....#", "#.....#", "#.....#", "#..^..#", "#.....#", "#######"}, "S", "0.0003",
                                    reverse ? "reverse: yes\n" : ""));
        CourseLayout c = LevelGeometry(m).layout();
        EXPECT_EQ(c.bay.reverse, reverse);
        for (const auto& spec : kb::vehicle::kCarSpecs) {
            Pose p = c.bay.parked(spec.length);
            OrientedBox body = OrientedBox::around(p, spec.width / 2, spec.length / 2);
            EXPECT_TRUE(c.bay.area.containsBox(body)) << spec.name;
            EXPECT_TRUE(overlaps(body, c.bay.trigger)) << spec.name;
            float facing = p.fx() * std::sin(c.bay.area.heading) + p.fz() * std::cos(c.bay.area.heading);
            EXPECT_NEAR(facing, reverse ? -1.0f : 1.0f, 1e-5f) << spec.name;
            // Pulled back until it no longer touches, the longest car would still be in the bay: the
            // trigger is deep enough that touching it means being in.
            Pose touching = p;
            for (float back = 0.01f; back < 3; back += 0.01f) {
                Pose q{p.x - std::sin(c.bay.area.heading) * back, p.z - std::cos(c.bay.area.heading) * back, p.heading};
                if (!overlaps(OrientedBox::around(q, spec.width / 2, spec.length / 2), c.bay.trigger)) break;
                touching = q;
            }
            EXPECT_TRUE(c.bay.area.containsBox(OrientedBox::around(touching, spec.width / 2, spec.length / 2), 0.01f)) << spec.name;
        }
    }
}

// A row of stalls against the north wall with the bay among them, and a double row back to back
// in the lot below.
const std::string kParkedLot = mapText({"#########", "#CCCPCCC#", "#CCCPCCC#", "#.......#", "#.......#", "#CC...CC#", "#CC.^.CC#",
                                        "#CC...CC#", "#CC...CC#", "#.......#", "#########"},
                                       "S", "0.0003", "gap: 3.2\n");

TEST(LevelGeometry, ParkedCarsStandInTheirStallsPulledInAndLeaveTheGapBesideTheBay) {
    LevelMap m = parsed(kParkedLot);
    LevelGeometry g(m);
    CourseLayout c = g.layout();
    ASSERT_EQ(c.parkedCars.size(), 14u) << "six in the top row, four stalls on each side of the lot below";
    int obstaclesOfCars = 0;
    for (const auto& o : c.obstacles) obstaclesOfCars += o.kind == Ground::ParkedCar;
    EXPECT_EQ(obstaclesOfCars, 14) << "each is an obstacle, tagged Barrier like the walls";
    const float half = LevelGeometry::kCellMetres / 2;
    const ParkedCarLayout *left = nullptr, *right = nullptr;
    for (const ParkedCarLayout& car : c.parkedCars) {
        const auto& spec = kb::vehicle::kCarSpecs[static_cast<size_t>(car.model)];
        EXPECT_FLOAT_EQ(2 * car.box.halfLength, spec.length);
        EXPECT_FLOAT_EQ(2 * car.box.halfWidth, spec.width);
        EXPECT_FLOAT_EQ(car.height, spec.height);
        EXPECT_FALSE(overlaps(car.box, c.bay.area.grown(-0.01f))) << "no car in the bay";
        // Which stall: the column of its cells.
        const int col = static_cast<int>(std::floor((car.box.x - c.minX) / LevelGeometry::kCellMetres));
        const float colX = g.cellCentre({col, 0}).x;
        EXPECT_LE(std::fabs(car.box.x - colX) + car.box.extentX(), half + 1e-4f) << "inside its stall across, column " << col;
        if (car.box.z > 0) {
            // The top row: its closed end is the wall, 18 m north of the middle less a cell.
            EXPECT_NEAR(car.box.z + car.box.extentZ(), c.maxZ - LevelGeometry::kCellMetres - LevelGeometry::kParkedEndGap, 1e-4f)
                << "pulled up to the wall, column " << col;
            if (col == 3) left = &car;
            if (col == 5) right = &car;
            if (col != 3 && col != 5) {
                EXPECT_NEAR(car.box.x, colX, 1e-4f) << "in the middle of its stall";
            }
        } else {
            // Back to back: each pulled in towards the other, their ends a metre apart.
            const float middle = g.cellCentre({0, 6}).z - half; // between rows 6 and 7
            const float nearEnd = car.box.z > middle ? car.box.z - car.box.extentZ() : car.box.z + car.box.extentZ();
            EXPECT_NEAR(std::fabs(nearEnd - middle), LevelGeometry::kParkedEndGap, 1e-4f) << "column " << col;
        }
    }
    ASSERT_TRUE(left && right);
    EXPECT_TRUE(left->besideBay && right->besideBay);
    EXPECT_NEAR((right->box.x - right->box.halfWidth) - (left->box.x + left->box.halfWidth), 3.2f, 1e-4f) << "the map's gap";
    EXPECT_NEAR(left->box.x + left->box.halfWidth, c.bay.area.x - 1.6f, 1e-4f) << "half the gap either side of the bay's middle";

    // The same stalls always hold the same cars; the cars are not all one model.
    CourseLayout again = LevelGeometry(m).layout();
    std::vector<int> models;
    for (size_t i = 0; i < c.parkedCars.size(); ++i) {
        EXPECT_EQ(again.parkedCars[i].model, c.parkedCars[i].model);
        EXPECT_EQ(again.parkedCars[i].variant, c.parkedCars[i].variant);
        EXPECT_EQ(again.parkedCars[i].box.heading, c.parkedCars[i].box.heading);
        if (std::find(models.begin(), models.end(), c.parkedCars[i].model) == models.end()) models.push_back(c.parkedCars[i].model);
    }
    EXPECT_GE(models.size(), 3u);
}

TEST(LevelGeometry, WithoutAGapTheCarsBesideTheBayStandInTheMiddleOfTheirStalls) {
    std::string text = kParkedLot;
    text.erase(text.find("gap: 3.2\n"), 9);
    LevelMap m = parsed(text);
    LevelGeometry g(m);
    for (const ParkedCarLayout& car : g.layout().parkedCars) {
        const int col = static_cast<int>(std::floor((car.box.x - g.layout().minX) / LevelGeometry::kCellMetres));
        EXPECT_NEAR(car.box.x, g.cellCentre({col, 0}).x, 1e-4f) << "column " << col;
    }
}

TEST(LevelGeometry, LoadReportsWhyALevelCannotBeLaidOut) {
    std::vector<Diagnostic> problems;
    auto none = LevelGeometry::load("/nonexistent.txt", "levels/level77.txt", problems);
    EXPECT_FALSE(none.has_value());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].text(), "levels/level77.txt: cannot read the file");
}

TEST(LevelRoutes, GatesFaceTheWayTheRoadFlows) {
    // In a lot the gate between the barriers faces from the spawn towards the bay.
    LevelMap m = parsed(mapText({"#########", "#...P...#", "#...P...#", "#.......#", "#.......#", "#.BB0BB.#", "#.......#", "#.......#",
                                 "#...^...#", "#.......#", "#########"}));
    auto gates = LevelRoutes(m).gates();
    ASSERT_EQ(gates.size(), 1u);
    EXPECT_EQ(gates[0].travel, Heading::North);
    EXPECT_EQ(gates[0].widthCells(), 1);
}

TEST(LevelRoutes, AGateInTheOpenStaysOnTheRoadBesideAWall) {
    // The checkpoint stands against the west wall of a wide lot: its three-cell gate runs east.
    LevelMap m = parsed(mapText({"#########", "#...P...#", "#...P...#", "#.......#", "#.......#", "#0......#", "#.......#", "#.......#",
                                 "#...^...#", "#.......#", "#########"}));
    auto gates = LevelRoutes(m).gates();
    ASSERT_EQ(gates.size(), 1u);
    EXPECT_EQ(gates[0].widthCells(), 3);
    for (int r = gates[0].first.row; r <= gates[0].last.row; ++r)
        for (int c = gates[0].first.col; c <= gates[0].last.col; ++c) EXPECT_TRUE(m.drivable(c, r)) << c << "," << r;
}

} // namespace
