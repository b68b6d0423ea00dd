// The garage and the level grid, through the real scene files.
#include "tests/menu/JourneyFixture.h"

#include "engine/render/PlanarMirror.h"
#include "game/selection/CharacterSelector.h"
#include "game/selection/levenew.h"

#include <climits>
#include <optional>

using namespace kb;
using namespace kb::test;
using game::CharacterSelector;
using game::levenew;

namespace {

// ---- the garage ----------------------------------------------------------------------------------------

class GarageJourney : public JourneyFixture {
protected:
    // Start-up reads the store, so whatever a test wants the garage to begin with must be written
    // before this call. The count of five copies is checked here because the helpers and tests
    // below index by car number 0 to 4.
    void bootGarage() {
        bootInto(std::string(state::kCarSelection));
        m_garage = controller<CharacterSelector>();
        ASSERT_NE(m_garage, nullptr);
        ASSERT_EQ(m_garage->characterList.size(), 5u);
    }
    // Which copies and details panels are up: exactly one of each is expected.
    int shownCar() const {
        // Returns the car's index only when a single copy is active. Otherwise the result is -100
        // minus the count, so none gives -100 and two give -102: it can't be mistaken for a car,
        // and a failed comparison prints how many were up.
        int shown = -1, count = 0;
        for (size_t i = 0; i < m_garage->characterList.size(); ++i)
            if (m_garage->characterList[i]->activeSelf()) shown = static_cast<int>(i), ++count;
        return count == 1 ? shown : -100 - count;
    }
    // Uses the same encoding as shownCar, over the details panels. Comparing both with one index
    // shows that car and panel moved together.
    int shownPanel() const {
        int shown = -1, count = 0;
        for (size_t i = 0; i < m_garage->CarSpecs.size(); ++i)
            if (m_garage->CarSpecs[i]->activeSelf()) shown = static_cast<int>(i), ++count;
        return count == 1 ? shown : -100 - count;
    }
    // NextB is the button that starts play, shown only for an open car. Browsing to the following
    // car goes through "Canvas/Next" instead.
    bool playShown() const { return m_garage->NextB->activeSelf(); }
    bool badgeShown() const { return m_garage->CarPriceBgImg->activeSelf(); }
    float mirrorOffset() const { return m_garage->MirrorScriupt->clipPlaneOffset; }
    // Counts presses from car 0, so it reaches the given car only straight after a boot that shows
    // car 0. The closing step is needed because the price badge and the Unlock button change in
    // the frame refresh, while index, copy, panel and play button already change during the press.
    void browseTo(int car) {
        for (int i = 0; i < car; ++i) ASSERT_TRUE(press("Canvas/Next"));
        eng().step(); // the per-frame refresh
    }
    // Borrowed from the loaded scene and set again by each bootGarage. Tests that repeat TearDown
    // and SetUp must boot again before they use it.
    CharacterSelector* m_garage = nullptr;
};

// Nothing is stored, so car, coins and level all read as 0. That is why the badge shows "0" and
// the start logs "level0".
TEST_F(GarageJourney, AnEmptyStoreShowsCarZeroReadyToPlay) {
    bootGarage();
    EXPECT_EQ(m_garage->index, 0);
    EXPECT_EQ(shownCar(), 0);
    EXPECT_EQ(shownPanel(), 0);
    EXPECT_TRUE(playShown());
    EXPECT_FALSE(badgeShown());
    EXPECT_FALSE(m_garage->Unlock->interactable);
    EXPECT_EQ(text("CoinBadge/Amount"), "0");
    EXPECT_FLOAT_EQ(mirrorOffset(), 0.75f);
    EXPECT_TRUE(m_log.contains("level0"));
    // The list of open cars starts with car 0 alone, which is what lets it be played without a
    // stored flag.
    EXPECT_EQ(m_garage->open, std::vector<int32_t>{0});
    EXPECT_TRUE(store().all().empty()) << "car 0 costs nothing and gets no flag";
}

// The scene's models in characters stay inactive, and the garage shows copies of them from
// characterList. Both lists are in car order, so index k means the same car in each.
TEST_F(GarageJourney, TheShowroomCopiesStandOnTheSpotAtTheirHeights) {
    bootGarage();
    // Only the height differs between cars; x and z are the one spot shared by all copies.
    const float heights[] = {0.11f, 0.06f, 0.09f, -0.11f, -0.11f};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        GameObject& copy = *m_garage->characterList[static_cast<size_t>(k)];
        Vec3 p = copy.transform().position();
        EXPECT_FLOAT_EQ(p.x, -2.8f);
        EXPECT_FLOAT_EQ(p.y, heights[k]);
        EXPECT_FLOAT_EQ(p.z, -2.6f);
        EXPECT_EQ(copy.transform().rotation(), Quat{});
        ASSERT_NE(copy.get<MeshRenderer>(), nullptr);
        EXPECT_EQ(copy.get<MeshRenderer>()->mesh, "car" + std::to_string(k));
        EXPECT_NE(&copy, m_garage->characters[static_cast<size_t>(k)].get()) << "a copy, not the model";
        EXPECT_FALSE(m_garage->characters[static_cast<size_t>(k)]->activeInHierarchy());
    }
}

// Browsing is circular over the five cars. The mirror has two settings: 0.75 for cars 0 and 1, and
// 0.54 for cars 2 to 4.
TEST_F(GarageJourney, NextAndPreviousWrapAndMoveTheMirror) {
    bootGarage();
    struct Step {
        const char* button;
        int car;
        float offset;
    };
    // The rows form one chain, and each starts from the car where the row before it ended.
    // Reordering or removing one changes what the later rows must expect.
    const Step steps[] = {
        {"Previous", 4, 0.54f}, // before car 0 comes the last car
        {"Next", 0, 0.75f},     // after the last car comes car 0
        {"Next", 1, 0.75f}, {"Next", 2, 0.54f}, {"Next", 3, 0.54f}, {"Next", 4, 0.54f},
        {"Next", 0, 0.75f}, {"Previous", 4, 0.54f}, {"Previous", 3, 0.54f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.button) + " to " + std::to_string(s.car));
        const int clicksBefore = m_garage->soundsource->playCount();
        ASSERT_TRUE(press(std::string("Canvas/") + s.button));
        EXPECT_EQ(m_garage->soundsource->playCount(), clicksBefore + 1);
        EXPECT_EQ(m_garage->index, s.car);
        EXPECT_EQ(shownCar(), s.car);
        EXPECT_EQ(shownPanel(), s.car);
        EXPECT_FLOAT_EQ(mirrorOffset(), s.offset);
        EXPECT_EQ(playShown(), s.car == 0) << "only car 0 is open";
        // The badge is refreshed per frame, so it is read only after a step. The values above are
        // read before it, which proves that the press itself changed them.
        eng().step();
        EXPECT_EQ(badgeShown(), s.car != 0);
    }
}

// One purchase attempt from a fresh garage. The shortfall is car * 5000 - coins: car 2 with 9000
// coins gives 10000 - 9000 = 1000.
struct UnlockRow {
    int32_t coins;
    int car;
    std::optional<int32_t> shortfall; // nullopt: bought
};

// A purchase is all or nothing. With enough coins the whole price leaves the balance, otherwise
// balance and flag stay untouched and the player is told the difference. The rows 4999 and 5000
// for car 1 stand on either side of that limit.
TEST_F(GarageJourney, UnlockingPaysTheWholePriceOrReportsTheShortfall) {
    const UnlockRow rows[] = {
        {15000, 3, std::nullopt}, // exactly the price: 0 left
        {9000, 2, 1000},
        {4999, 1, 1},
        {5000, 1, std::nullopt},
        {20000, 4, std::nullopt},
        {0, 4, 20000},
        {25000, 2, std::nullopt},
    };
    for (const UnlockRow& r : rows) {
        SCOPED_TRACE("car " + std::to_string(r.car) + " with " + std::to_string(r.coins));
        // Coins and unlock flags live in the store, so each row needs a new fixture. Otherwise car
        // 1, bought in the fourth row, would still be open afterwards.
        TearDown();
        SetUp();
        store().setInt(state::kCoins, r.coins);
        bootGarage();
        browseTo(r.car);
        // The price grows by 5000 with each index: car 1 costs 5000, car 4 costs 20000, and car 0
        // comes out free.
        const int32_t price = r.car * 5000;
        EXPECT_EQ(text("PriceBadge/Amount"), std::to_string(price)) << "the whole price, not the shortfall";
        EXPECT_TRUE(badgeShown());
        EXPECT_TRUE(m_garage->Unlock->interactable);
        EXPECT_FALSE(playShown());
        m_log.clear();
        ASSERT_TRUE(press("Canvas/Unlock"));
        const std::string flag = state::carUnlockKey(r.car);
        // This asks whether a shortfall is present, not whether it differs from zero; nullopt
        // marks the rows where the purchase goes through.
        if (r.shortfall) {
            const std::string message = "Not enough Coins! You need " + std::to_string(*r.shortfall) + " more Coins";
            EXPECT_TRUE(m_log.contains(message));
            ASSERT_FALSE(sdk::AndroidBridge::toasts().empty());
            EXPECT_EQ(sdk::AndroidBridge::toasts().back().text, message);
            EXPECT_FALSE(playShown());
            EXPECT_EQ(store().getInt(state::kCoins), r.coins);
            EXPECT_FALSE(store().hasKey(flag));
            // The refresh after a refused purchase must keep the full price on the badge and leave
            // the button usable, so the player can try again.
            eng().step();
            EXPECT_EQ(text("PriceBadge/Amount"), std::to_string(price));
            EXPECT_TRUE(m_garage->Unlock->interactable);
        } else {
            EXPECT_TRUE(sdk::AndroidBridge::toasts().empty());
            EXPECT_TRUE(playShown());
            EXPECT_EQ(store().getInt(state::kCoins), r.coins - price);
            // The value 2 marks a car as bought. A later visit recognises the car by this flag.
            EXPECT_EQ(store().getInt(flag), 2);
            // Flag, balance and play button are right as soon as the press returns, but the coin
            // text, the badge and the Unlock button follow only with the next refresh.
            eng().step();
            EXPECT_EQ(text("CoinBadge/Amount"), std::to_string(r.coins - price));
            EXPECT_FALSE(badgeShown());
            EXPECT_FALSE(m_garage->Unlock->interactable);
            // A press on a button that is not interactable is refused and returns false.
            EXPECT_FALSE(press("Canvas/Unlock")) << "nothing left to buy here";
            EXPECT_TRUE(press("Canvas/Play"));
        }
    }
}

TEST_F(GarageJourney, CarZeroIsNeverChargedNorFlagged) {
    store().setInt(state::kCoins, 100);
    bootGarage();
    // The method is called by name because the Unlock button is not interactable on car 0, so a
    // press would never reach it. The 100 coins would show any charge, both in the store and in
    // the garage's own count.
    ASSERT_TRUE(m_garage->call("unlock"));
    EXPECT_EQ(store().getInt(state::kCoins), 100);
    EXPECT_EQ(m_garage->coins, 100);
    EXPECT_FALSE(store().hasKey(state::carUnlockKey(0)));
    EXPECT_TRUE(playShown());
}

// Only car 2 has a flag, so passing car 1 on the way shows the closed case first. The flag is
// looked up when the car is browsed to.
TEST_F(GarageJourney, ACarBoughtEarlierIsFoundByItsFlagWhenBrowsedTo) {
    store().setInt(state::carUnlockKey(2), 2);
    bootGarage();
    ASSERT_TRUE(press("Canvas/Next"));
    EXPECT_FALSE(playShown()) << "car 1 was never bought";
    EXPECT_TRUE(m_log.contains("button disenable"));
    EXPECT_FALSE(m_log.contains("already unlocked having index1"));
    m_log.clear();
    ASSERT_TRUE(press("Canvas/Next"));
    EXPECT_TRUE(playShown());
    const int found = m_log.indexOf("already unlocked having index2");
    EXPECT_GE(found, 0);
    // A car found by its flag also logs "button disenable", after the line that reports it as
    // unlocked. The line therefore doesn't mean that the car is closed; the play button decides
    // that.
    EXPECT_GT(m_log.indexOf("button disenable"), found);
    eng().step();
    EXPECT_FALSE(badgeShown());
}

// The log tells two ways of being open apart. A car bought in this visit gives "button enable" and
// no "button disenable", unlike a car recognised by a flag from earlier.
TEST_F(GarageJourney, ACarUnlockedInThisVisitIsOpenWhenBrowsedBackTo) {
    store().setInt(state::kCoins, 5000);
    bootGarage();
    browseTo(1);
    ASSERT_TRUE(press("Canvas/Unlock"));
    // Moves on to car 2 and then back, so that car 1 is judged anew on arrival and not just left
    // showing what the purchase set.
    ASSERT_TRUE(press("Canvas/Next"));
    m_log.clear();
    ASSERT_TRUE(press("Canvas/Previous"));
    EXPECT_TRUE(m_log.contains("button enable"));
    EXPECT_FALSE(m_log.contains("button disenable"));
    EXPECT_TRUE(playShown());
}

// Car 2 has no unlock flag here. The garage still starts on it with the play button up, and the
// 0.54 mirror setting has to be applied by the start as well as by browsing.
TEST_F(GarageJourney, ComingBackWithCarTwoShowsItReadyWithTheLowMirror) {
    store().setInt(state::kCar, 2);
    bootGarage();
    EXPECT_EQ(m_garage->index, 2);
    EXPECT_EQ(shownCar(), 2);
    EXPECT_EQ(shownPanel(), 2);
    EXPECT_TRUE(playShown()) << "start-up does not ask whether the stored car is open";
    EXPECT_FLOAT_EQ(mirrorOffset(), 0.54f);
}

TEST_F(GarageJourney, AStoredCarWithoutAModelIsShownAsCarZero) {
    // 5 is the first index past the five models, -1 the first below them, and the two limits guard
    // against arithmetic on the stored value before its range is checked.
    for (int32_t stored : {5, 7, 12, -1, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(stored);
        TearDown();
        SetUp();
        store().setInt(state::kCar, stored);
        bootGarage();
        EXPECT_EQ(m_garage->index, 0);
        EXPECT_EQ(shownCar(), 0);
        EXPECT_EQ(shownPanel(), 0);
        EXPECT_FLOAT_EQ(mirrorOffset(), 0.75f);
        EXPECT_EQ(m_log.count("car " + std::to_string(stored) + " has no showroom model; showing car 0"), 1);
        // Going on to car 1 proves that the index really became 0 and that it isn't only the
        // picture that fell back.
        ASSERT_TRUE(press("Canvas/Next"));
        EXPECT_EQ(shownCar(), 1);
    }
}

TEST_F(GarageJourney, TheStartUpSetsItsBannersAndConsumesOnlyThePendingGarageLink) {
    // 50 is the value the push handler stores for a pending link, and the start resets it to 0.
    // The 7 stands for any other value, which must survive.
    for (int32_t caroff : {50, 7}) {
        SCOPED_TRACE(caroff);
        TearDown();
        SetUp();
        store().setInt(state::kCarOff, caroff);
        // The ad manager comes up first and the log is cleared after it, so its own start-up lines
        // can't be taken for the garage's.
        bootAdManager();
        m_log.clear();
        ASSERT_TRUE(eng().loadSceneNow(std::string(state::kCarSelection)));
        eng().step();
        EXPECT_EQ(store().getInt(state::kCarOff), caroff == 50 ? 0 : caroff);
        const std::string lines[] = {"ShowBannertopleft" + std::string(13, '*'), hideLine("ShowHideRectangleBottomLeft"),
                                     hideLine("ShowHideBannerBottom"), hideLine("ShowHideBannerTop")};
        // Each search starts just after the previous hit, so the lines must come in this order,
        // though others may stand between them. On a miss the position stays where it was and the
        // remaining lines are still checked.
        int at = 0;
        for (auto& l : lines) {
            const int i = m_log.indexOf(l, at);
            EXPECT_GE(i, at) << l;
            at = i < 0 ? at : i + 1;
        }
    }
}

TEST_F(GarageJourney, PlayStoresTheCarThenLoadsTheLevelsScene) {
    // Exactly the price of car 1, so that a car other than the default can be opened and then
    // stored by Play.
    store().setInt(state::kCoins, 5000);
    store().setInt(state::kLevel, 24);
    bootGarage();
    browseTo(1);
    ASSERT_TRUE(press("Canvas/Unlock"));
    m_log.clear();
    ASSERT_TRUE(press("Canvas/Play"));
    EXPECT_EQ(store().getInt(state::kCar), 1) << "before the level's scene starts loading";
    EXPECT_TRUE(m_garage->LoadingPanel->activeSelf());
    // Leaving for a level logs the top banner before the rectangle. The grid's way into the garage
    // logs the same two in the opposite order.
    EXPECT_LT(m_log.indexOf("ShowHideBannerTop" + std::string(36, '*')),
              m_log.indexOf("ShowHideRectangleBottomLeft" + std::string(13, '*')));
    EXPECT_GE(m_log.indexOf(hideLine("ShowHideBannerTopLeft")), 0);
}

// Play itself repairs the level: it writes 1 to the store and goes on loading, so the player isn't
// left in the garage. The values 0 and 61 lie just outside the valid range.
TEST_F(GarageJourney, ALevelWithNoSceneStartsLevelOne) {
    // A garage reached before anything wrote "level" (a deep link on a fresh install) has no level
    // to start; one with a number outside 1 to 60 neither. Either starts level 1.
    for (std::optional<int32_t> level : {std::optional<int32_t>{}, {0}, {61}, {-3}, {INT32_MAX}}) {
        SCOPED_TRACE(level ? std::to_string(*level) : "missing");
        TearDown();
        SetUp();
        if (level) store().setInt(state::kLevel, *level);
        bootGarage();
        m_log.clear();
        ASSERT_TRUE(press("Canvas/Play"));
        EXPECT_EQ(store().getInt(state::kLevel), 1);
        // A missing level is reported as 0, the same as a stored 0, because that is what reading
        // the absent key yields.
        EXPECT_TRUE(m_log.contains("garage: level " + std::to_string(level.value_or(0)) +
                                   " has no scene; starting level 1"));
        EXPECT_TRUE(m_garage->LoadingPanel->activeSelf()) << "level 1's scene is on its way";
        EXPECT_EQ(m_log.countStartingWith("error:"), 0);
    }
}

TEST_F(GarageJourney, TheFreeCarIsOpenWhateverTheBalanceSays) {
    // A store edited by hand can hold a negative balance; car 0 costs nothing all the same.
    for (int32_t coins : {-1, -2147483296, INT32_MIN}) {
        SCOPED_TRACE(coins);
        TearDown();
        SetUp();
        store().setInt(state::kCoins, coins);
        bootGarage();
        EXPECT_TRUE(playShown());
        EXPECT_EQ(m_log.countStartingWith("Not enough Coins!"), 0);
        eng().step();
        EXPECT_FALSE(badgeShown());
        EXPECT_EQ(store().getInt(state::kCoins), coins) << "nothing is charged or written";
        ASSERT_TRUE(press("Canvas/Next"));
        EXPECT_FALSE(playShown()) << "car 1 still costs 5000";
    }
}

TEST_F(GarageJourney, ALevelWhoseSceneFailsWhenItComesLeavesTheGarageUncovered) {
    // This game knows no level classes, so the level's scene fails to build when its load comes:
    // the player stays in the garage, and the loading panel must not stay over it.
    store().setInt(state::kLevel, 1);
    bootGarage();
    ASSERT_TRUE(press("Canvas/Play"));
    EXPECT_TRUE(m_garage->LoadingPanel->activeSelf());
    ASSERT_TRUE(stepUntil([&] { return m_log.contains("error: Scene 'GamePlay 2' failed to load; staying on 'CarSelection'"); }, 5));
    // The panel is looked at one frame after the failure was logged, which gives the garage a
    // frame to take it down again.
    eng().step();
    EXPECT_EQ(scene(), "CarSelection");
    EXPECT_FALSE(m_garage->LoadingPanel->activeSelf());
    EXPECT_TRUE(press("Canvas/Back")) << "the garage takes presses again";
}

TEST_F(GarageJourney, BackLoadsTheLevelGridAtTheEndOfTheFrame) {
    bootGarage();
    ASSERT_TRUE(press("Canvas/Back"));
    // A limit of one step means the grid must be active after the very frame in which Back was
    // pressed.
    EXPECT_TRUE(stepUntilScene(state::kLevelSelect, 1));
}

TEST_F(GarageJourney, EveryFrameLogsTheIndexAndShowsTheBalance) {
    store().setInt(state::kCoins, 12345);
    bootGarage();
    m_log.clear();
    // Three frames must give three index lines, so the logging happens once per frame and not only
    // when the car changes.
    eng().stepFrames(3);
    EXPECT_EQ(m_log.count("index0"), 3);
    EXPECT_EQ(text("CoinBadge/Amount"), "12345");
}

// For both settings 3 mutes and 2 gives full volume. A missing key or another value leaves the
// volume alone and is not replaced by a default.
TEST_F(GarageJourney, TheShortAudioChecksFollowOnlyTwoAndThree) {
    struct Row {
        std::optional<int32_t> sound, music;
        float soundVolume, musicVolume;
    };
    const Row rows[] = {
        {3, 3, 0, 0},
        {2, 2, 1, 1},
        {std::nullopt, std::nullopt, 0.5f, 0.5f}, // a missing key leaves the scene's volume
        {0, 9, 0.5f, 0.5f},
    };
    for (const Row& r : rows) {
        TearDown();
        SetUp();
        if (r.sound) store().setInt(state::kSound, *r.sound);
        if (r.music) store().setInt(state::kMusic, *r.music);
        bootSplash();
        // Half volume is neither of the two values the checks can set, so a volume left alone can
        // be told from one that was written.
        music()->volume = 0.5f;
        ASSERT_TRUE(eng().loadSceneNow(std::string(state::kCarSelection)));
        auto* garage = eng().findObjectOfType<CharacterSelector>();
        ASSERT_NE(garage, nullptr);
        // The scene is loaded but hasn't been stepped yet. The volume has to be set in this gap,
        // before the step runs the garage's start and its audio checks.
        garage->soundsource->volume = 0.5f;
        eng().step();
        EXPECT_EQ(garage->soundsource->volume, r.soundVolume);
        EXPECT_EQ(music()->volume, r.musicVolume);
        EXPECT_EQ(store().hasKey(state::kSound), r.sound.has_value()) << "the short form writes nothing";
    }
}

// ---- the level grid ------------------------------------------------------------------------------------

class GridJourney : public JourneyFixture {
protected:
    // There is one overlay fewer than buttons, because level 1 is never locked. So btn[k] belongs
    // to level k + 1, while img[k] covers level k + 2.
    void bootGrid() {
        bootInto(std::string(state::kLevelSelect));
        m_grid = controller<levenew>();
        ASSERT_NE(m_grid, nullptr);
        ASSERT_EQ(m_grid->btn.size(), 60u);
        ASSERT_EQ(m_grid->img.size(), 59u);
    }
    levenew* m_grid = nullptr;
};

// The names matter because a choice gets its level number from the name of the selected button.
// Each overlay must be a child of the button it covers, or the shift by one between the arrays
// would lock the wrong level.
TEST_F(GridJourney, TheSceneNamesEveryButtonByItsLevelAndLaysOverlaysOnTheNextOne) {
    bootGrid();
    for (size_t k = 0; k < 60; ++k) {
        EXPECT_EQ(m_grid->btn[k]->gameObject().name(), std::to_string(k + 1));
        if (k > 0) {
            EXPECT_EQ(m_grid->img[k - 1]->gameObject().parent(), &m_grid->btn[k]->gameObject());
        }
    }
}

// Keeps the stored progress apart from what it opens: the store may hold 1000 while only 60 levels
// can be chosen.
struct ClearRow {
    std::optional<int32_t> clear; // nullopt: never written
    int32_t stored;               // "clear" after the start
    int open;                     // levels 1..open can be chosen
};

// The number of open levels is "clear" held between 1 and 60, but only a missing key is written.
// Values outside that range stay in the store as they are and are limited just for the display.
TEST_F(GridJourney, TheGridOpensLevelsUpToClearAndNeverPastItsArrays) {
    const ClearRow rows[] = {
        {std::nullopt, 1, 1}, // first visit writes 1
        {0, 0, 1},            // present: never rewritten
        {1, 1, 1},
        {4, 4, 4},
        {59, 59, 59},
        {60, 60, 60},
        {61, 61, 60}, // the last level cleared
        {1000, 1000, 60},
        {INT_MAX, INT_MAX, 60},
        {-5, -5, 1},
    };
    for (const ClearRow& r : rows) {
        SCOPED_TRACE("clear " + (r.clear ? std::to_string(*r.clear) : std::string("missing")));
        TearDown();
        SetUp();
        if (r.clear) store().setInt(state::kClear, *r.clear);
        bootGrid();
        EXPECT_EQ(store().getInt(state::kClear), r.stored);
        EXPECT_EQ(m_grid->Clearupto, r.stored);
        EXPECT_EQ(m_log.count("CLEAR UPTO=" + std::to_string(r.stored) + " "), 1);
        // With 4 levels open, btn[0] to btn[3] take presses. The overlays img[0] to img[2] are
        // off, and img[3], which covers level 5, is the first one on since 3 + 2 > 4.
        for (int k = 0; k < 60; ++k)
            EXPECT_EQ(m_grid->btn[static_cast<size_t>(k)]->interactable, k < r.open) << "level " << k + 1;
        for (int k = 0; k < 59; ++k)
            EXPECT_EQ(m_grid->img[static_cast<size_t>(k)]->enabled(), k + 2 > r.open) << "overlay of level " << k + 2;
        EXPECT_TRUE(press("Levels/" + std::to_string(r.open)));
        // Level 60 has no next button, so the locked neighbour is tried only below it.
        if (r.open < 60) {
            EXPECT_FALSE(press("Levels/" + std::to_string(r.open + 1)));
        }
    }
}

TEST_F(GridJourney, ChoosingALevelStoresItAndOpensTheGarageOnIt) {
    store().setInt(state::kClear, 10);
    store().setInt(state::kLevel, 3);
    bootGrid();
    // Level 11 is the first locked one when "clear" is 10. The refused press must leave the old
    // level 3 in the store and must not raise the loading indicator.
    EXPECT_FALSE(press("Levels/11"));
    EXPECT_EQ(store().getInt(state::kLevel), 3);
    EXPECT_FALSE(m_grid->LoadingObj->activeSelf());
    m_log.clear();
    ASSERT_TRUE(press("Levels/7"));
    EXPECT_EQ(store().getInt(state::kLevel), 7);
    EXPECT_TRUE(m_grid->LoadingObj->activeSelf());
    EXPECT_LT(m_log.indexOf("ShowHideRectangleBottomLeft" + std::string(13, '*')),
              m_log.indexOf("ShowHideBannerTop" + std::string(36, '*')));
    ASSERT_TRUE(stepUntilScene(state::kCarSelection, 3));
    // The step lets the garage start, and its log line shows that the chosen level came through
    // the store to the next scene.
    eng().step();
    EXPECT_TRUE(m_log.contains("level7"));
}

TEST_F(GridJourney, ASelectionThatIsNoLevelNumberLoadsNothing) {
    bootGrid();
    GameObject* back = object("Canvas/Back");
    ASSERT_NE(back, nullptr);
    // levelclickall takes its level from the object selected in the event system. Selecting "Back"
    // and calling the method directly gives it a name that is not a number.
    EventSystem::setSelected(eng(), back);
    m_log.clear();
    ASSERT_TRUE(m_grid->call("levelclickall"));
    // The indicator goes up before the name turns out to be useless, so it is still up right after
    // the call. The next test covers its removal.
    EXPECT_TRUE(m_grid->LoadingObj->activeSelf());
    EXPECT_FALSE(store().hasKey(state::kLevel));
    EXPECT_EQ(m_log.countStartingWith("error:"), 1);
    eng().stepFrames(3);
    EXPECT_EQ(scene(), "LevelSelect");
}

// An indicator left over a grid that is loading nothing would mislead the player. One frame later
// it must be gone, and a valid choice must still raise it again.
TEST_F(GridJourney, TheLoadingIndicatorOfAChoiceThatLoadsNothingGoesAgain) {
    bootGrid();
    GameObject* back = object("Canvas/Back");
    ASSERT_NE(back, nullptr);
    EventSystem::setSelected(eng(), back);
    ASSERT_TRUE(m_grid->call("levelclickall"));
    eng().step();
    EXPECT_EQ(scene(), "LevelSelect");
    EXPECT_FALSE(m_grid->LoadingObj->activeSelf()) << "nothing is loading";
    EXPECT_TRUE(press("Levels/1")) << "and the grid takes presses";
    EXPECT_TRUE(m_grid->LoadingObj->activeSelf()) << "up while the garage is on its way";
}

// The whole name must be one int32_t in decimal with at most one sign. Blanks, trailing characters
// and overflow give nullopt: 2147483647 passes, 2147483648 doesn't. The range 1 to 60 is not
// checked here, so "-3" yields -3.
TEST(LevelNames, OnlyAWholeDecimalNumberIsALevel) {
    struct Row {
        const char* name;
        std::optional<int32_t> level;
    };
    const Row rows[] = {
        {"1", 1}, {"60", 60}, {"007", 7}, {"+5", 5}, {"-3", -3}, {"2147483647", INT_MAX},
        {"", std::nullopt}, {"1a", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt},
        {"Back", std::nullopt}, {"2147483648", std::nullopt}, {"+", std::nullopt}, {"+-1", std::nullopt},
        {"1.0", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const Row& r : rows) EXPECT_EQ(levenew::levelFromName(r.name), r.level) << "'" << r.name << "'";
}

TEST_F(GridJourney, TheStartSetsItsBannersLiftsTheAudioPauseAndConsumesTheGridLink) {
    for (int32_t leveloff : {50, 3}) {
        SCOPED_TRACE(leveloff);
        TearDown();
        SetUp();
        store().setInt(state::kLevelOff, leveloff);
        store().setInt(state::kCoins, 777);
        bootAdManager();
        // Paused beforehand so that the grid's start has something to lift; without this the check
        // below would pass whatever the start did.
        AudioListener::setPaused(eng(), true);
        m_log.clear();
        ASSERT_TRUE(eng().loadSceneNow(std::string(state::kLevelSelect)));
        eng().step();
        EXPECT_FALSE(AudioListener::paused(eng()));
        EXPECT_EQ(store().getInt(state::kLevelOff), leveloff == 50 ? 0 : leveloff);
        EXPECT_EQ(text("CoinBadge/Amount"), "777");
        const std::string lines[] = {"ShowHideRectangleBottomLeft" + std::string(13, '*'), hideLine("rectangleTopLeft"),
                                     hideLine("ShowHideBannerBottom"), hideLine("ShowHideBannerTopLeft")};
        int at = 0;
        for (auto& l : lines) {
            const int i = m_log.indexOf(l, at);
            EXPECT_GE(i, at) << l;
            at = i < 0 ? at : i + 1;
        }
        // The star in the prefix matters: without it, lines about ShowHideBannerTopLeft would be
        // counted too.
        EXPECT_EQ(m_log.countStartingWith("ShowHideBannerTop*"), 0) << "the top banner stays as it was";
        EXPECT_EQ(m_log.count(hideLine("ShowHideBannerTop")), 0);
    }
}

TEST_F(GridJourney, BackGoesToTheMenuAndTheCleanUpHidesTwoSlots) {
    bootGrid();
    const int clicksBefore = m_grid->AudioSrce->playCount();
    m_log.clear();
    ASSERT_TRUE(press("Canvas/Back"));
    EXPECT_EQ(m_grid->AudioSrce->playCount(), clicksBefore + 1);
    EXPECT_EQ(scene(), "LevelSelect") << "asynchronous";
    // Stepping stops once the menu scene is active. Comparing the whole log then leaves no room
    // for further lines from the grid.
    ASSERT_TRUE(stepUntilScene(state::kMainMenu, 2));
    // The menu has not started yet: what is logged is the grid's clean-up.
    EXPECT_EQ(m_log.lines(), (std::vector<std::string>{hideLine("rectangleTopLeft"), hideLine("ShowHideRectangleBottomLeft")}));
}

TEST_F(GridJourney, TheShortAudioChecksLeaveAMissingKeyMissing) {
    bootSplash();
    ASSERT_TRUE(eng().loadSceneNow(std::string(state::kLevelSelect)));
    auto* grid = eng().findObjectOfType<levenew>();
    ASSERT_NE(grid, nullptr);
    // Set between load and first step, so the start's check sees a volume that it would have to
    // change if it treated the missing key as on or off.
    grid->AudioSrce->volume = 0.5f;
    eng().step();
    EXPECT_EQ(grid->AudioSrce->volume, 0.5f);
    EXPECT_FALSE(store().hasKey(state::kSound));
    EXPECT_FALSE(store().hasKey(state::kMusic));
    store().setInt(state::kSound, 3);
    // The check is called directly because the start has already run. It must read the store
    // afresh and mute the source for the value 3.
    grid->SoundSpriteChecK();
    EXPECT_EQ(grid->AudioSrce->volume, 0);
}

} // namespace
