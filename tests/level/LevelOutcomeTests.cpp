// What the outcome screens tell the player beyond the design's own steps: the clear screen's stars
// and the coins the visit brought, the best stars kept per level, a visit that needed the second
// chance scoring one star, why a level was lost, the fuel bar's colours.
#include "LevelFixture.h"

#include "game/level/FuelGaugeColour.h"
#include "game/level/LevelResult.h"
#include "game/level/VisitScore.h"

using namespace kb;
using namespace kb::test;

namespace {

// At 60 frames a second 1.5 s is 90 frames. The tests step one more than this, because the frame
// in which the car touches the spot's trigger comes before the wait begins.
constexpr int kClearDelayFrames = 90; // 1.5 s

TEST(VisitScore, StarsComeFromParkingFuelLeftAndEveryCoin) {
    struct Row {
        const char* what;
        game::VisitScore score;
        int32_t stars;
    };
    // The score's fields are the share of fuel left, the coins picked up, the coins the level
    // holds and whether the second chance was used. Parking gives one star, half a tank or more
    // another, all coins the third: {0.1, 0, 3} keeps only the parking star, while {0.2, 0, 0}
    // gets two because 0 of 0 counts as all.
    const Row rows[] = {
        {"parked with a full tank and every coin", {1.0f, 4, 4, false}, 3},
        {"exactly half a tank left counts", {0.5f, 2, 2, false}, 3},
        {"just under half a tank", {0.49f, 2, 2, false}, 2},
        {"one coin missed", {0.9f, 3, 4, false}, 2},
        {"low on fuel and coins missed", {0.1f, 0, 3, false}, 1},
        {"a level without coins gives its coin star away", {0.2f, 0, 0, false}, 2},
        {"the second chance: one star whatever else", {1.0f, 4, 4, true}, 1},
        {"the second chance in a level without coins", {0.8f, 0, 0, true}, 1},
    };
    for (const Row& r : rows) EXPECT_EQ(game::starsFor(r.score), r.stars) << r.what;
}

TEST(FuelGaugeColour, GreenThenAmberThenRedThenAPulsingRed) {
    game::FuelGaugeColour c;
    struct Row {
        float fill;
        Color want;
    };
    // Both sides of each limit are pinned: 0.5 is still Full and 0.49 is Amber, 0.25 is still
    // Amber and 0.24 is Low. The time 0.3 falls inside a pulse, so a bar that pulsed at these
    // fills would differ from its plain colour.
    const Row rows[] = {{1.0f, c.Full}, {0.5f, c.Full}, {0.49f, c.Amber}, {0.25f, c.Amber}, {0.24f, c.Low}, {0.1f, c.Low}};
    for (const Row& r : rows) EXPECT_EQ(c.colourFor(r.fill, 0.3), r.want) << "fill " << r.fill;
    // Nearly dry: the red brightens and dims again twice a second.
    EXPECT_EQ(c.colourFor(0.05f, 0.0), c.Low);
    // A pulse lasts 0.5 s, so 0.25 s is its middle and brightest point. The green channel is
    // compared because it rises as the red brightens.
    EXPECT_GT(c.colourFor(0.05f, 0.25).g, c.Low.g + 0.2f);
    EXPECT_EQ(c.colourFor(0.05f, 0.5), c.colourFor(0.05f, 0.0));
}

class Outcome : public LevelFixture {
protected:
    // Looked up on each call and not kept, since a scene load or freshGame() replaces the
    // component.
    game::LevelResult* result() { return eng().findObjectOfType<game::LevelResult>(); }
    // Picks up every coin of the level, one by one.
    void pickUpEveryCoin() {
        // A picked-up coin is removed, so the tag search moves on to the next one and ends with
        // null. The limit of 20 keeps a coin that is never collected from looping the test for
        // ever.
        for (int guard = 0; guard < 20; ++guard) {
            GameObject* coin = eng().findWithTag("coins");
            if (!coin) return;
            placeCarAt(*coin, -1);
            eng().stepFrames(3);
        }
        ADD_FAILURE() << "coins left after 20 pick-ups";
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE to stop there too.
    void clearLevel() {
        parkCar();
        eng().stepFrames(kClearDelayFrames + 1);
        ASSERT_TRUE(shown(level()->ClearCanvas));
    }
    // A missing star or sprite becomes "(none)", so it shows up as a readable mismatch and not as
    // a null dereference.
    std::vector<std::string> starSprites() {
        std::vector<std::string> out;
        for (const auto& s : result()->Stars) out.push_back(s && s->sprite ? s->sprite->name : "(none)");
        return out;
    }
    std::vector<std::string> starLabels() {
        std::vector<std::string> out;
        for (const auto& t : result()->StarLabels) out.push_back(t ? t->text : "(none)");
        return out;
    }
    // The expected row for n stars, filled ones first: stars(1) is one icon_star followed by two
    // icon_star_empty.
    static std::vector<std::string> stars(int n) {
        std::vector<std::string> out;
        for (int i = 0; i < 3; ++i) out.push_back(i < n ? "icon_star" : "icon_star_empty");
        return out;
    }
};

TEST_F(Outcome, EveryCoinAndMostOfTheTankEarnThreeStarsKeptAsTheLevelsBest) {
    visit(5, 0, {{"coins", 100}});
    ASSERT_NE(result(), nullptr);
    // coinsInLevel() is how many coins the level holds, while coinsInLevelInt counts those picked
    // up on this visit. The label "COINS 2/2" needs both.
    EXPECT_EQ(level()->coinsInLevel(), 2);
    pickUpEveryCoin();
    EXPECT_EQ(level()->coinsInLevelInt, 2);
    ASSERT_NO_FATAL_FAILURE(clearLevel());
    EXPECT_EQ(starSprites(), stars(3));
    // The gauge drains while the coins are collected, so the expected percentage is worked out
    // from the fill left after the clear, rounded to a whole number.
    const int fuel = static_cast<int>(std::lround(level()->FeulImgFill->fillAmount() * 100));
    EXPECT_EQ(starLabels(), (std::vector<std::string>{"PARKED", "FUEL " + std::to_string(fuel) + "%", "COINS 2/2"}));
    EXPECT_EQ(result()->CoinsEarned->text, "+252") << "50 x 5 for the clear and the 2 picked up";
    EXPECT_EQ(result()->CoinsDetail->text, "250 for parking + 2 picked up");
    EXPECT_EQ(store().getInt("stars5"), 3);
    // 100 + 250 = 350. The screen's +252 is two ahead of the store until the scene is left.
    EXPECT_EQ(store().getInt("coins"), 350) << "the payout itself is the design's: the pick-ups come at clean-up";
}

TEST_F(Outcome, ALowTankAndMissedCoinsEarnOneStarAndNeverLowerTheBest) {
    struct Row {
        const char* what;
        int32_t storedBefore; // -1: no key
        int32_t storedAfter;
    };
    const Row rows[] = {{"first clear", -1, 1}, {"an earlier best of two stays", 2, 2}, {"a stored 0 is raised", 0, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row needs an uncleared level and its own stored best, so the engine is built anew.
        freshGame();
        StoreValues extra;
        if (r.storedBefore >= 0) extra["stars5"] = r.storedBefore;
        visit(5, 0, extra);
        // 0.3 is under the half tank and no coin is picked up, so only the parking star remains.
        level()->FeulImgFill->setFillAmount(0.3f);
        ASSERT_NO_FATAL_FAILURE(clearLevel());
        EXPECT_EQ(starSprites(), stars(1));
        EXPECT_EQ(starLabels(), (std::vector<std::string>{"PARKED", "FUEL 30%", "COINS 0/2"}));
        EXPECT_EQ(result()->StarLabels[1]->color, result()->MissedColor);
        EXPECT_EQ(result()->CoinsEarned->text, "+250");
        EXPECT_EQ(store().getInt("stars5"), r.storedAfter);
    }
}

class PaidOutcome : public Outcome {
protected:
    // SetUp() asks for this before it installs the SDK, so the override decides how that test's
    // network fills. With the base's None there would be no video to watch.
    sdk::FillMode fillMode() const override { return sdk::FillMode::Watch; }
};

TEST_F(PaidOutcome, AVisitThatNeededTheSecondChanceScoresOneStar) {
    visit(5, 0, {{"Respawn", 4}});
    game::finishscript* l = level();
    EXPECT_FALSE(l->secondChanceVisit());
    placeCarAt(*tagged("CheckPoint", "0"));
    eng().step();
    eng().stepFrames(90); // the ad manager's set-up and the video's load
    placeCarAt(*tagged("Barrier"));
    eng().step();
    ASSERT_TRUE(shown(l->FailedBeforePanel));
    EXPECT_EQ(result()->ChanceReasonText->text, "Crashed into a barrier");
    ASSERT_TRUE(press("FailedBeforePanel/Card/WatchVideo"));
    ASSERT_TRUE(stepUntil([&] { return l->LoadingImg && l->LoadingImg->activeInHierarchy(); }, 120));
    // The store carries the second chance across the reload: it is set to 1 before the load, and
    // the new controller reads it and puts it back to 0, so that a later restart does not inherit
    // it.
    EXPECT_EQ(store().getInt("secondChance"), 1) << "the reload is on its way";
    // Asks level() afresh each time, because the reload replaces the controller that l points to.
    ASSERT_TRUE(stepUntil([&] { return level() && level()->secondChanceVisit(); }, 10));
    EXPECT_EQ(store().getInt("secondChance"), 0) << "taken back by the start it was meant for";
    pickUpEveryCoin();
    ASSERT_NO_FATAL_FAILURE(clearLevel());
    EXPECT_EQ(starSprites(), stars(1)) << "a full tank again and every coin, yet one star";
    EXPECT_EQ(store().getInt("stars5"), 1);
    // A restart from there is a visit of its own again.
    ASSERT_TRUE(press("ClearCanvas/Card/Restart"));
    // The load happens at the end of the first frame, and the new controller starts in the second.
    eng().step();
    eng().step();
    EXPECT_FALSE(level()->secondChanceVisit());
}

TEST_F(Outcome, TheFailScreenSaysACrashFromAnEmptyTank) {
    visit(5);
    placeCarAt(*tagged("Barrier"));
    eng().step();
    ASSERT_TRUE(shown(level()->FailedCanvas));
    EXPECT_EQ(result()->FailReasonText->text, "Crashed into a barrier");
    EXPECT_EQ(result()->FailIcon->sprite, result()->CrashSprite);

    freshGame();
    visit(5);
    game::finishscript* l = level();
    // Leaves fuel for about three frames, so the tank runs dry well within the ten allowed below.
    l->FeulImgFill->setFillAmount(l->fuelDecreaseRate * 3);
    // An empty tank offers the second chance even with no checkpoint touched, so the reason is
    // checked on that panel first and again on the fail screen after the refusal.
    ASSERT_TRUE(stepUntil([&] { return shown(l->FailedBeforePanel); }, 10));
    EXPECT_EQ(result()->ChanceReasonText->text, "Out of fuel: the tank ran dry");
    ASSERT_TRUE(press("FailedBeforePanel/Card/NoThanks"));
    ASSERT_TRUE(shown(l->FailedCanvas));
    EXPECT_EQ(result()->FailReasonText->text, "Out of fuel: the tank ran dry");
    EXPECT_EQ(result()->FailIcon->sprite, result()->EmptyTankSprite);
    EXPECT_EQ(result()->FailBadge->sprite, result()->EmptyTankBadgeSprite) << "not the crash's red under a red can";
    EXPECT_NE(result()->EmptyTankBadgeSprite, result()->CrashBadgeSprite);
}

TEST_F(Outcome, TheFuelBarTurnsAmberThenRedAsTheTankEmpties) {
    visit(5);
    game::finishscript* l = level();
    auto* colour = l->FeulImgFill->gameObject().get<game::FuelGaugeColour>();
    ASSERT_NE(colour, nullptr) << "the gauge's bar carries its colours";
    EXPECT_EQ(l->FeulImgFill->color, colour->Full);
    l->FeulImgFill->setFillAmount(0.4f);
    eng().step();
    EXPECT_EQ(l->FeulImgFill->color, colour->Amber);
    // 0.2 is below the amber band but well above the 0.05 that pulses, so the colour can be
    // compared exactly whatever the time is.
    l->FeulImgFill->setFillAmount(0.2f);
    eng().step();
    EXPECT_EQ(l->FeulImgFill->color, colour->Low);
}

} // namespace
