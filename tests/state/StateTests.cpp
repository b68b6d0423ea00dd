#include "game/state/GameState.h"

#include <gtest/gtest.h>

#include <map>

using namespace kb::state;

TEST(SceneForLevel, EveryLevelOfTheCatalogueHasItsScene) {
    // The full table, scene by scene; every level 1..60 must appear exactly once.
    const std::map<std::string, std::vector<int>> hosts = {
        {"GamePlay", {2, 25, 32, 35, 42, 43, 44, 45, 52, 54, 55, 56, 59}},
        {"GamePlay 2", {1, 11, 12, 13, 14, 15}},
        {"GamePlay 3", {6, 31, 33, 34}},
        {"GamePlay 4", {7, 36, 37, 38, 39, 40}},
        {"GamePlay 5", {8, 41}},
        {"GamePlay 6", {9, 46, 47, 48, 49, 50}},
        {"GamePlay 7", {3, 16, 17, 18, 19, 20}},
        {"GamePlay 8", {4, 21, 22, 23, 24}},
        {"GamePlay 9", {5, 26, 27, 28, 29, 30}},
        {"GamePlay 10", {10, 51, 53, 57, 58, 60}},
    };
    std::map<int, std::string> expected;
    for (auto& [scene, levels] : hosts)
        for (int l : levels) {
            EXPECT_TRUE(expected.emplace(l, scene).second) << "level " << l << " listed twice";
        }
    ASSERT_EQ(expected.size(), 60u);
    for (int level = 1; level <= 60; ++level) {
        auto got = SceneForLevel(level);
        ASSERT_TRUE(got.has_value()) << level;
        EXPECT_EQ(*got, expected[level]) << "level " << level;
    }
}

TEST(SceneForLevel, OutsideTheCatalogueThereIsNoScene) {
    for (int level : {0, -1, 61, 100, INT32_MIN, INT32_MAX}) EXPECT_FALSE(SceneForLevel(level).has_value()) << level;
}

TEST(SceneForLevel, TheFirstListWinsOverTheRanges) {
    // 25 lies in "GamePlay 8"'s range, 42 in "GamePlay 5"'s, 52 in "GamePlay 10"'s.
    EXPECT_EQ(SceneForLevel(24), "GamePlay 8");
    EXPECT_EQ(SceneForLevel(25), "GamePlay");
    EXPECT_EQ(SceneForLevel(41), "GamePlay 5");
    EXPECT_EQ(SceneForLevel(42), "GamePlay");
    EXPECT_EQ(SceneForLevel(51), "GamePlay 10");
    EXPECT_EQ(SceneForLevel(52), "GamePlay");
}

TEST(GameStateKeys, CarUnlockKeysHaveNoSeparatorOrLeadingZero) {
    EXPECT_EQ(carUnlockKey(0), "gadi0");
    EXPECT_EQ(carUnlockKey(3), "gadi3");
    EXPECT_EQ(carUnlockKey(12), "gadi12");
}

TEST(StoredArithmetic, SumsStopAtTheStoresLimitsInsteadOfWrapping) {
    struct Row {
        int32_t value;
        int64_t amount;
        int32_t sum;
    };
    const Row rows[] = {
        {250, 1000, 1250},                            // an ordinary reward
        {2147483000, 1000, INT32_MAX},                // a reward past the largest balance
        {INT32_MAX, 1, INT32_MAX},                    // already there
        {0, int64_t{50} * INT32_MAX, INT32_MAX},      // a clear payout of a level number that does not fit
        {INT32_MIN, 250, INT32_MIN + 250},            // a negative balance still grows
        {INT32_MIN, -1, INT32_MIN},                   // and stops at the bottom
        {5, -3, 2},                                   // going down
        {0, INT64_MAX, INT32_MAX},                    // amounts far beyond the range
        {0, INT64_MIN, INT32_MIN},
        {-7, 7, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(kb::state::saturatingAdd(r.value, r.amount), r.sum) << r.value << " + " << r.amount;
    static_assert(kb::state::saturatingAdd(INT32_MAX, 1) == INT32_MAX, "usable in constant expressions");
}
