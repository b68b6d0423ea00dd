// The 60 shipped levels: each reads, keeps the rules and builds, and together they rise in
// difficulty the way the game promises.
#include "game/level/maps/LevelGeometry.h"
#include "game/level/maps/LevelParser.h"
#include "game/level/maps/LevelRoutes.h"
#include "game/level/maps/LevelSceneGenerator.h"
#include "game/level/maps/LevelValidator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace kb::game;

namespace {

std::string fileOf(int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "levels/level%02d.txt", n);
    return buf;
}

ParseResult load(int n) { return LevelParser::parseFile(std::string(KB_CONTENT_DIR) + "/" + fileOf(n), fileOf(n)); }

class ShippedLevel : public ::testing::TestWithParam<int> {};

TEST_P(ShippedLevel, ReadsKeepsTheRulesAndBuilds) {
    int n = GetParam();
    ParseResult r = load(n);
    ASSERT_TRUE(r.ok()) << r.errors.front().text();
    EXPECT_EQ(r.map.number, n) << "the file's name and its level: line agree";
    auto issues = LevelValidator::validate(r.map);
    for (const auto& d : issues) ADD_FAILURE() << d.text();
    if (!issues.empty()) return;
    for (const auto& g : LevelRoutes(r.map).gates())
        for (int row = g.first.row; row <= g.last.row; ++row)
            for (int col = g.first.col; col <= g.last.col; ++col)
                EXPECT_TRUE(r.map.drivable(col, row)) << "gate " << g.number << " reaches off the road";
    CourseLayout c = LevelGeometry(r.map).layout();
    EXPECT_FALSE(c.route.empty());
    EXPECT_EQ(c.route.back().kind, RouteStop::Bay);
    nlohmann::json d = LevelSceneGenerator::describe(r.map);
    EXPECT_EQ(d["name"], "Level " + std::to_string(n));
    // The course is dressed: at least a few coins to pick up.
    EXPECT_GE(c.coins.size(), 2u);
}

TEST_P(ShippedLevel, RisesInDifficulty) {
    int n = GetParam();
    ParseResult r = load(n);
    ASSERT_TRUE(r.ok());
    const LevelMap& m = r.map;
    size_t checkpoints = m.cellsWith(Item::Checkpoint).size(), cans = m.cellsWith(Item::Fuel).size();
    // The first two levels teach driving and parking; every later one has checkpoints.
    if (n >= 3) {
        EXPECT_GE(checkpoints, 1u);
    } else {
        EXPECT_EQ(checkpoints, 0u);
    }
    // Backing into the bay starts at level 25 and comes back often after it.
    if (n < 25) {
        EXPECT_FALSE(m.reverseBay);
    }
    // Fuel cans belong to the long courses, from 40 on, where they split the route into stretches
    // well short of the whole (the autopilot test shows the slowest car needs them).
    if (n < 40) {
        EXPECT_EQ(cans, 0u);
    } else {
        EXPECT_GE(cans, 1u);
        auto est = LevelValidator::estimateFuel(m);
        EXPECT_LT(est.worstShare, est.frames * m.fuelRate * 0.8f) << "the cans split the route";
    }
}

INSTANTIATE_TEST_SUITE_P(All, ShippedLevel, ::testing::Range(1, 61), [](const ::testing::TestParamInfo<int>& p) {
    return "Level" + std::to_string(p.param);
});

TEST(ShippedLevels, ReverseBaysMakeUpMuchOfTheSecondHalf) {
    int reverse = 0;
    for (int n = 25; n <= 60; ++n) {
        ParseResult r = load(n);
        ASSERT_TRUE(r.ok());
        reverse += r.map.reverseBay;
    }
    EXPECT_GE(reverse, 15);
}

TEST(ShippedLevels, BaysBetweenParkedCarsFromLevelSixOnTheirGapNarrowing) {
    // The first five teach driving into an open bay; from the sixth on most bays have parked cars
    // beside them, and the room they leave shrinks with the level (a reverse bay may be a tenth
    // wider than the forward bays around it, and the last ten are the tightest).
    int withCars = 0;
    float tightestLateGap = 10, widestLateGap = 0;
    std::vector<std::pair<int, float>> gaps;
    for (int n = 1; n <= 60; ++n) {
        SCOPED_TRACE(fileOf(n));
        ParseResult r = load(n);
        ASSERT_TRUE(r.ok());
        CourseLayout c = LevelGeometry(r.map).layout();
        const bool beside = std::any_of(c.parkedCars.begin(), c.parkedCars.end(), [](const ParkedCarLayout& p) { return p.besideBay; });
        if (n < 6) {
            EXPECT_TRUE(c.parkedCars.empty());
            continue;
        }
        withCars += beside;
        if (!beside) continue;
        EXPECT_GT(r.map.bayGap, 0.0f) << "a bay between parked cars says how much room they leave";
        gaps.push_back({n, r.map.bayGap - (r.map.reverseBay ? 0.1f : 0.0f)});
        if (n > 50) {
            tightestLateGap = std::min(tightestLateGap, r.map.bayGap);
            widestLateGap = std::max(widestLateGap, r.map.bayGap);
        }
    }
    EXPECT_GE(withCars, 30) << "of the 55 levels from the sixth on";
    for (size_t i = 1; i < gaps.size(); ++i) {
        EXPECT_LE(gaps[i].second, gaps[i - 1].second + 1e-4f) << "level " << gaps[i].first << " against level " << gaps[i - 1].first;
    }
    ASSERT_FALSE(gaps.empty());
    EXPECT_GE(gaps.front().second, 3.5f) << "the first such bay is roomy";
    EXPECT_LE(widestLateGap, 3.3f) << "the last ten levels are the tightest";
    EXPECT_GE(tightestLateGap, 3.0f);
}

TEST(ShippedLevels, TheCoursesGetLongerAndTheFuelTighter) {
    // Tanks the whole route is estimated to need, leaving the cans aside: first ten against last ten.
    auto need = [](int from, int to) {
        float sum = 0;
        for (int n = from; n <= to; ++n) {
            LevelMap m = load(n).map;
            sum += static_cast<float>(LevelValidator::estimateFuel(m).frames) * m.fuelRate;
        }
        return sum / static_cast<float>(to - from + 1);
    };
    EXPECT_LT(need(1, 10) * 2, need(51, 60));
    auto frames = [](int n) { return LevelValidator::estimateFuel(load(n).map).frames; };
    EXPECT_LT(frames(1) * 5, frames(60));
}

} // namespace
