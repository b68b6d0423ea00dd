// What the garage and the level grid show beside the design's own controls: "OWNED" where the
// disabled unlock button of a car the player has stood, and each level's best stars on the grid.
#include "tests/menu/JourneyFixture.h"

#include "game/selection/CharacterSelector.h"
#include "game/selection/LevelStars.h"
#include "game/selection/OwnedBadge.h"

using namespace kb;
using namespace kb::test;

namespace {

class Badges : public JourneyFixture {
protected:
    // The unlock button's own face: its image and its label.
    bool faceShown() {
        GameObject* unlock = eng().find("Canvas/Unlock");
        return unlock && unlock->get<Image>()->enabled() && eng().find("Canvas/Unlock/Label") != nullptr;
    }
};

TEST_F(Badges, AnOwnedCarShowsOwnedWhereTheDisabledUnlockWasAndACarForSaleItsUnlockButton) {
    store().setInt(state::kCoins, 6000);
    store().setInt(state::carUnlockKey(2), 2);
    bootInto(std::string(state::kCarSelection));
    auto* garage = controller<game::CharacterSelector>();
    ASSERT_NE(garage, nullptr);
    // Car shown (after Next presses), whether the car is the player's.
    struct Row {
        int car;
        bool owned;
    };
    const Row rows[] = {{0, true}, {1, false}, {2, true}, {3, false}};
    int at = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE("car " + std::to_string(r.car));
        for (; at < r.car; ++at) ASSERT_TRUE(press("Canvas/Next"));
        eng().step();
        EXPECT_EQ(garage->Unlock->interactable, !r.owned) << "the garage's own rule";
        EXPECT_EQ(eng().find("Canvas/Unlock/Owned") != nullptr, r.owned);
        EXPECT_EQ(faceShown(), !r.owned);
    }
    // Buying the car shown turns its button into the badge by the next frame.
    ASSERT_TRUE(press("Canvas/Previous"));
    ASSERT_TRUE(press("Canvas/Previous"));
    eng().step();
    ASSERT_EQ(garage->index, 1);
    ASSERT_TRUE(press("Canvas/Unlock"));
    eng().step();
    EXPECT_NE(eng().find("Canvas/Unlock/Owned"), nullptr);
    EXPECT_FALSE(faceShown());
    EXPECT_FALSE(press("Canvas/Unlock")) << "the badge is no button: nothing left to buy";
}

TEST_F(Badges, TheGridShowsEachLevelsBestStarsAndNothingForAnUnplayedOrBadRecord) {
    store().setInt(state::kClear, 8);
    const std::pair<int, int32_t> stored[] = {{1, 3}, {2, 1}, {3, 2}, {4, 0}, {5, 7}, {6, -2}, {30, 2}};
    for (auto [level, stars] : stored) store().setInt(state::starsKey(level), stars);
    bootInto(std::string(state::kLevelSelect));
    auto* grid = controller<game::LevelStars>();
    ASSERT_NE(grid, nullptr);
    // Level, filled stars shown (0: no row at all).
    const std::pair<int, int> want[] = {{1, 3}, {2, 1}, {3, 2}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {30, 2}};
    for (auto [level, filled] : want) {
        SCOPED_TRACE("level " + std::to_string(level));
        GameObject* row = eng().find("Levels/" + std::to_string(level) + "/Stars");
        if (filled == 0) {
            EXPECT_EQ(row, nullptr);
            continue;
        }
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->childCount(), 3u);
        int on = 0;
        for (size_t k = 0; k < 3; ++k) on += row->child(k)->get<Image>()->sprite == grid->StarOn ? 1 : 0;
        EXPECT_EQ(on, filled);
    }
    EXPECT_EQ(grid->starred(), 4);
    EXPECT_EQ(store().getInt(state::starsKey(5)), 7) << "the grid only reads the stars";
}

} // namespace
