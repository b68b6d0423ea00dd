// Whole visits of gameplay scenes: clears, pick-ups, restarts, next level, checkpoints, crashes, the
// second chance and its countdown, running out of fuel. The car is placed by the test (never by the
// game) or driven through input(eng()).driveOverride.
#include "LevelFixture.h"

#include "game/level/LoadRestart.h"
#include "game/level/LoadingTime.h"

using namespace kb;
using namespace kb::test;

namespace {

constexpr int kClearDelayFrames = 90; // 1.5 s
// Logged on a trigger contact before the tag is acted on: a checkpoint's own line follows it, and
// an unknown tag leaves it alone in the log.
const std::string kTriggerLine = game::LoadRestart::kTriggerLine;

class Visit : public LevelFixture {
protected:
    // Parks the car, then waits out the 1.5 s until the clear screen is up.
    void clearLevel() {
        parkCar();
        // One frame for the contact with the spot's trigger, then the 90 of the delay.
        eng().stepFrames(kClearDelayFrames + 1);
        ASSERT_TRUE(shown(level()->ClearCanvas));
    }
    // True only when the constraints are exactly FreezePosition. It is also false when there is no
    // car or no Rigidbody, so a check that expects false does not prove that a car is there.
    bool carFrozen() {
        auto* rb = car() ? car()->get<Rigidbody>() : nullptr;
        return rb && rb->constraints == RigidbodyConstraints::FreezePosition;
    }
    // Picks up `n` coins of the level; where it has fewer, copies of its first coin stand in, one
    // after another on that coin's spot.
    void pickUpCoins(int n) {
        std::vector<GameObject*> coins = eng().findAllWithTag("coins");
        ASSERT_FALSE(coins.empty());
        // The model must be copied before the first pick-up, which removes coins from the scene.
        // The loop below no longer touches it.
        const GameObject& model = *coins.front();
        std::vector<Ref<GameObject>> spare;
        for (int i = static_cast<int>(coins.size()); i < n; ++i) {
            GameObject* copy = eng().instantiate(model, model.transform().position(), model.transform().rotation());
            // Copies lie on one spot, so they stay inactive until their turn. Active together,
            // they could be collected by a single touch, and the tag search would find them too
            // early.
            copy->setActive(false);
            spare.emplace_back(copy);
        }
        for (int i = 0; i < n; ++i) {
            // The level's own coins go first, and a copy is woken only when no active coin is
            // left. With two coins and n = 3, one copy is made and it is the third pick-up.
            GameObject* target = eng().findWithTag("coins");
            if (!target) {
                ASSERT_FALSE(spare.empty());
                target = spare.back().get();
                spare.pop_back();
                target->setActive(true);
            }
            placeCarAt(*target, -1);
            eng().stepFrames(3);
        }
    }
};

// ---- clear ------------------------------------------------------------------------------------------

TEST_F(Visit, ClearingLevel5AtTheTopOfTheProgressPaysRaisesItAndAsksForAnInterstitial) {
    // Progress equal to the level played is the case that raises it: 5 becomes 6. The 1000 coins
    // make the payout of 50 x 5 visible as 1250.
    visit(5, 0, {{"clear", 5}, {"coins", 1000}});
    game::finishscript* l = level();
    ASSERT_TRUE(shown(l->MainCanvas));
    parkCar();
    eng().step();
    ASSERT_TRUE(m_log.contains(kTriggerLine));
    EXPECT_FALSE(shown(l->MainCanvas)) << "the driving interface goes at once";
    EXPECT_TRUE(carFrozen());
    EXPECT_FALSE(car()->get<BoxCollider>()->enabled());
    EXPECT_EQ(l->AudioSrce->clip, l->LevelClear);
    // The contact frame has already run, so these 89 bring the total to 90 and stop one frame
    // short of the clear screen.
    eng().stepFrames(kClearDelayFrames - 1);
    EXPECT_FALSE(shown(l->ClearCanvas)) << "not before 1.5 s";
    EXPECT_EQ(store().getInt("coins"), 1000);
    // Cleared so that the lines checked below must come from the one frame that brings the screen
    // up.
    m_log.clear();
    eng().step();
    EXPECT_TRUE(shown(l->ClearCanvas));
    EXPECT_EQ(store().getInt("coins"), 1250);
    EXPECT_EQ(store().getInt("clear"), 6);
    // The line holds the progress as it was before the raise, then the level: 5 here, though the
    // store already says 6.
    EXPECT_TRUE(m_log.contains("Clear5level5"));
    EXPECT_TRUE(m_log.contains("Interstitial_Video_Mobile called"));
    EXPECT_EQ(eng().timeScale(), 1.0f);
    // The clear screen waits: no fuel goes, nothing else happens.
    float gauge = fuel();
    // Ten seconds of game time, long enough for a fuel drain or a late failure to show.
    eng().stepFrames(600);
    EXPECT_EQ(fuel(), gauge);
    EXPECT_TRUE(shown(l->ClearCanvas));
    EXPECT_FALSE(shown(l->FailedBeforePanel));
}

TEST_F(Visit, ClearingAnEarlierLevelPaysButLeavesTheProgress) {
    // Progress 9 is already past level 5, so it stays, while the payout of 250 is made all the
    // same onto a store with no coins.
    visit(5, 0, {{"clear", 9}});
    parkCar();
    eng().stepFrames(kClearDelayFrames + 1);
    ASSERT_TRUE(shown(level()->ClearCanvas));
    EXPECT_EQ(store().getInt("coins"), 250);
    EXPECT_EQ(store().getInt("clear"), 9);
    EXPECT_TRUE(m_log.contains("Clear9level5"));
}

TEST_F(Visit, PayoutsAndProgressStopAtTheStoresLimitsInsteadOfWrapping) {
    struct Row {
        const char* what;
        int32_t level, clear, coins;
        int32_t coinsAfter, clearAfter;
    };
    // INT32_MAX - 100 plus 250 would pass the limit by 150, so the balance stops at INT32_MAX. In
    // the second row neither 50 times the level nor the progress plus one fits, so both stay at
    // the limit. The third row shows that a balance far below zero is added to as usual.
    const Row rows[] = {
        {"a payout past the largest balance", 5, 5, INT32_MAX - 100, INT32_MAX, 6},
        {"a level number whose payout does not fit", INT32_MAX, INT32_MAX, 0, INT32_MAX, INT32_MAX},
        {"a negative balance still grows", 5, 9, INT32_MIN, INT32_MIN + 250, 9},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        freshGame();
        // Naming the scene skips the lookup from level to scene, which a level number of INT32_MAX
        // could not rely on.
        visit(r.level, 0, {{"clear", r.clear}, {"coins", r.coins}}, "GamePlay 9");
        ASSERT_NO_FATAL_FAILURE(clearLevel());
        EXPECT_EQ(store().getInt("coins"), r.coinsAfter);
        EXPECT_EQ(store().getInt("clear"), r.clearAfter);
        EXPECT_TRUE(m_log.contains("Clear" + std::to_string(r.clear) + "level" + std::to_string(r.level)));
    }
}

TEST_F(Visit, CoinsPickedUpAtTheLargestBalanceAreBankedWithoutWrapping) {
    // One below the limit, so three coins would overshoot it by two when they are banked.
    visit(5, 0, {{"coins", INT32_MAX - 1}});
    pickUpCoins(3);
    ASSERT_EQ(level()->coinsInLevelInt, 3);
    ASSERT_TRUE(press("PauseButton"));
    ASSERT_TRUE(press("PauseCanvas/Card/Restart"));
    // The restart loads the scene at the end of the first frame, and the coins are banked as the
    // old scene is cleaned up.
    eng().stepFrames(2);
    EXPECT_EQ(store().getInt("coins"), INT32_MAX);
}

// ---- coins, restart ------------------------------------------------------------------------------

TEST_F(Visit, CoinsPickedUpThenRestartAreBankedOnceAndTheCarStartsOnTheSpawnPoint) {
    visit(5, 0, {{"coins", 40}});
    game::finishscript* l = level();
    const std::string before = l->CoinsText->text;
    const size_t levelCoins = eng().findAllWithTag("coins").size();
    ASSERT_GE(levelCoins, 2u);
    // A Ref tests false once its object is gone, so the removal can be checked without touching a
    // dead pointer.
    std::vector<Ref<GameObject>> coins;
    for (GameObject* g : eng().findAllWithTag("coins")) coins.emplace_back(g);
    placeCarAt(*coins[0], -1);
    eng().stepFrames(3);
    EXPECT_FALSE(coins[0]) << "the coin is removed";
    EXPECT_EQ(l->CoinsText->text, "1");
    auto* effect = car()->get<game::LoadRestart>()->EffectPArticleTemp.get();
    ASSERT_NE(effect, nullptr) << "an effect copy shows where the coin was";
    EXPECT_NE(effect->parent(), car()) << "the copy stands on its own, not on the car";
    auto* oneShots = l->gameObject().get<AudioSource>();
    EXPECT_EQ(oneShots->oneShotCount(), 1);
    EXPECT_EQ(oneShots->lastOneShot(), l->CoinSOund);
    placeCarAt(*coins[1], -1);
    eng().stepFrames(3);
    EXPECT_EQ(l->CoinsText->text, "2");
    EXPECT_NE(before, l->CoinsText->text);
    EXPECT_EQ(store().getInt("coins"), 40) << "banked only when the scene is left";

    ASSERT_TRUE(press("PauseButton"));
    ASSERT_TRUE(press("PauseCanvas/Card/Restart"));
    // The button writes this at once, before the reload, so that the next start finds it.
    EXPECT_EQ(store().getInt("Respawn"), 1);
    eng().step(); // the plain load happens at the end of this frame
    eng().step();
    EXPECT_EQ(store().getInt("coins"), 42);
    game::finishscript* again = level();
    // The old controller went with its scene, so l is only compared here and must not be used
    // after this.
    ASSERT_NE(again, l);
    EXPECT_EQ(again->coinsInLevelInt, 0);
    EXPECT_EQ(eng().findAllWithTag("coins").size(), levelCoins) << "a reload brings the coins back";
    Vec3 spawn = tagged("Spawn_Point")->transform().position();
    Vec3 at = car()->transform().position();
    EXPECT_NEAR(at.x, spawn.x, 1e-3);
    EXPECT_NEAR(at.z, spawn.z, 1e-3);
    EXPECT_NEAR(at.y, 1.0f, 0.05f) << "one unit above the ground the spawn point stands on";
    EXPECT_EQ(eng().timeScale(), 1.0f) << "the paused scene's clean-up gave time back";
    // Leaving again banks only this visit's coins (none).
    ASSERT_TRUE(press("PauseButton"));
    // Nothing was picked up on this second visit, so the balance has to stay at 42. A count
    // carried over the restart would bank the two coins again and give 44.
    ASSERT_TRUE(press("PauseCanvas/Card/MainMenu"));
    ASSERT_TRUE(stepUntilScene("MainMenu", 3));
    EXPECT_EQ(store().getInt("coins"), 42);
}

// ---- next level -------------------------------------------------------------------------------------

TEST_F(Visit, ClearOnLevel2WithThreeCoinsThenNextLevelLoadsGamePlay7OnLevel3) {
    visit(2, 0, {{"coins", 0}, {"clear", 2}});
    ASSERT_EQ(scene(), "GamePlay");
    pickUpCoins(3);
    ASSERT_EQ(level()->coinsInLevelInt, 3);
    parkCar();
    eng().stepFrames(kClearDelayFrames + 1);
    ASSERT_TRUE(shown(level()->ClearCanvas));
    // 50 x 2 for level 2. The three coins are still missing and arrive when the scene is left,
    // which makes 103 below.
    EXPECT_EQ(store().getInt("coins"), 100);
    ASSERT_TRUE(press("ClearCanvas/Card/NextLevel"));
    // Both values are written by the press itself, and the scene about to load reads them to
    // choose its level.
    EXPECT_EQ(store().getInt("Respawn"), 5);
    EXPECT_EQ(store().getInt("level"), 3);
    ASSERT_TRUE(stepUntilScene("GamePlay 7", 5));
    EXPECT_EQ(store().getInt("coins"), 103);
    // The controller needs a frame in the new scene before it has picked its level object.
    eng().step();
    ASSERT_NE(level()->LevelObj.get(), nullptr);
    EXPECT_EQ(level()->LevelObj->name(), "Level 3");
    EXPECT_TRUE(level()->LevelObj->activeInHierarchy());
    EXPECT_EQ(level()->LevelObj->transform().localScale(), (Vec3{0.7f, 0.7f, 0.7f}));
}

// Level, and whether its clear screen offers the next level.
class LastLevel : public Visit, public ::testing::WithParamInterface<std::pair<int32_t, bool>> {};

TEST_P(LastLevel, TheNextButtonIsHiddenOnTheClearScreenOfLevel60Only) {
    auto [number, nextShown] = GetParam();
    visit(number);
    parkCar();
    eng().stepFrames(kClearDelayFrames + 1);
    ASSERT_TRUE(shown(level()->ClearCanvas));
    eng().step(); // the button's script first runs in the frame after its screen came up
    // find() sees active objects only, so a hidden button comes back as null.
    EXPECT_EQ(eng().find("ClearCanvas/Card/NextLevel") != nullptr, nextShown);
}
// The last level and the one before it pin the limit from both sides, and level 1 stands for the
// start of the range.
INSTANTIATE_TEST_SUITE_P(Levels, LastLevel, ::testing::Values(std::pair{59, true}, std::pair{60, false}, std::pair{1, true}));

TEST_F(Visit, Level60sNextLevelButtonIsNeverDrawnNorPressedOnItsClearScreen) {
    // Respawn starts at 4 because the next-level button writes 5: an unchanged 4 at the end shows
    // that no press got through.
    visit(60, 0, {{"clear", 60}, {"Respawn", 4}});
    parkCar();
    // Frame by frame, up to and including the frame that brings the clear screen up.
    ASSERT_TRUE(stepUntil([&] { return shown(level()->ClearCanvas); }, kClearDelayFrames + 2));
    // stepUntil() stopped in the very frame the screen came up, so this looks at the button before
    // any further frame could hide it.
    EXPECT_EQ(eng().find("ClearCanvas/Card/NextLevel"), nullptr) << "hidden before the screen is drawn";
    EXPECT_FALSE(EventSystem::pressKey(eng(), "n"));
    eng().step();
    EXPECT_FALSE(EventSystem::pressKey(eng(), "n"));
    EXPECT_EQ(store().getInt("level"), 60);
    // The progress still goes one past the last level, 60 to 61, although there is no next level
    // to press for.
    EXPECT_EQ(store().getInt("clear"), 61);
    EXPECT_EQ(store().getInt("Respawn"), 4);
}

// Presses the button at `path` in the input phase of each of the next `frames` frames, as a player
// tapping it again and again does, and notes whether each press was taken.
struct Tapper final : EngineSystem {
    Tapper(Engine& e, std::string p) : engine(e), path(std::move(p)) {}
    // Runs once per frame and does nothing while frames is 0, so the system can be added before
    // the visit and started later by setting the count.
    void platformEvents() override {
        if (frames <= 0) return;
        --frames;
        GameObject* g = engine.find(path);
        // A button that is absent or hidden is noted as false, just like one that refuses the
        // press, so taken has one entry per tap.
        taken.push_back(g && EventSystem::click(*g));
    }
    Engine& engine;
    std::string path;
    int frames = 0;
    std::vector<bool> taken;
};

TEST_F(Visit, NextLevelPressedAgainWhileTheNextSceneLoadsGoesOneLevelOn) {
    auto owned = std::make_unique<Tapper>(eng(), "ClearCanvas/Card/NextLevel");
    // The engine takes ownership on the next line, and this reference is valid only as long as
    // that engine lives. The test must therefore not call freshGame().
    Tapper& tapper = *owned;
    eng().addSystem(std::move(owned));
    visit(1, 0, {{"clear", 1}});
    ASSERT_NO_FATAL_FAILURE(clearLevel());
    EXPECT_EQ(store().getInt("clear"), 2);
    // Pressed in one frame: the button, again, its key, and the screen's other buttons.
    ASSERT_TRUE(press("ClearCanvas/Card/NextLevel"));
    // The level moves on with the press and not with the load, so a second accepted press in the
    // same frame would skip level 2. The three refused ones below show that it cannot.
    EXPECT_EQ(store().getInt("level"), 2);
    EXPECT_FALSE(press("ClearCanvas/Card/NextLevel"));
    EXPECT_FALSE(EventSystem::pressKey(eng(), "n"));
    EXPECT_FALSE(press("ClearCanvas/Card/Restart"));
    ASSERT_TRUE(stepUntilScene("GamePlay", 3));
    eng().step();
    EXPECT_EQ(store().getInt("level"), 2);
    EXPECT_EQ(store().getInt("Respawn"), 5);
    ASSERT_NE(level()->LevelObj.get(), nullptr);
    EXPECT_EQ(level()->LevelObj->name(), "Level 2");

    // Tapped in every frame of the two-frame load: the first tap goes, the one in the frame after
    // finds the scene on its way out, and the new scene has no clear screen up.
    ASSERT_NO_FATAL_FAILURE(clearLevel());
    EXPECT_EQ(store().getInt("clear"), 3);
    // Three taps cover the frame of the press, the next one while the load is under way, and the
    // first after the new scene is up.
    tapper.frames = 3;
    eng().stepFrames(3);
    EXPECT_EQ(tapper.taken, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(scene(), "GamePlay 7");
    // Five more frames give a second load that had been queued the time to show itself.
    eng().stepFrames(5);
    EXPECT_EQ(scene(), "GamePlay 7") << "no second load follows";
    EXPECT_EQ(store().getInt("level"), 3);
    ASSERT_NE(level()->LevelObj.get(), nullptr);
    EXPECT_EQ(level()->LevelObj->name(), "Level 3");
    // The progress keeps up with the level: clearing level 3 opens level 4.
    EXPECT_TRUE(press("PauseButton")) << "the new scene takes presses";
    ASSERT_TRUE(press("PauseCanvas/Card/Resume"));
    ASSERT_NO_FATAL_FAILURE(clearLevel());
    EXPECT_EQ(store().getInt("clear"), 4);
}

// ---- checkpoints, crashes, the second chance ----------------------------------------------------------

class PaidVisit : public Visit {
protected:
    // Fills the network so that the rewarded video can be watched. With the base's None the button
    // only brings a toast.
    sdk::FillMode fillMode() const override { return sdk::FillMode::Watch; }
};

TEST_F(PaidVisit, CheckpointCrashVideoReloadsOnTheCheckpointThenASecondCrashFails) {
    visit(5, 0, {{"Respawn", 4}});
    game::finishscript* l = level();
    Ref<GameObject> gate = tagged("CheckPoint", "0");
    ASSERT_TRUE(gate);
    // Copied now, because the checkpoint is removed after the touch and its position is needed
    // again after the reload.
    const Vec3 gatePos = gate->transform().position();
    placeCarAt(*gate);
    eng().step();
    EXPECT_TRUE(m_log.contains("col0"));
    EXPECT_EQ(store().getInt("CurrentIndex"), 0);
    // Touching the checkpoint turns the 4 the visit began with into 2, which marks a saved
    // checkpoint. The crash below offers the second chance because of it.
    EXPECT_EQ(store().getInt("Respawn"), 2);
    EXPECT_LT(m_log.indexOf(kTriggerLine), m_log.indexOf("col0"));
    EXPECT_TRUE(shown(l->CheckPointSaved));
    EXPECT_FALSE(gate) << "the checkpoint is removed at the end of the frame";
    // The frame of the contact showed the message, so 59 more leave it up and the 60th, one second
    // on, takes it away.
    eng().stepFrames(59);
    EXPECT_TRUE(shown(l->CheckPointSaved));
    eng().stepFrames(1);
    EXPECT_FALSE(shown(l->CheckPointSaved)) << "1 s of game time after it was shown";

    placeCarAt(*tagged("Barrier"));
    eng().step();
    EXPECT_TRUE(carFrozen());
    EXPECT_EQ(l->AudioSrce->clip, l->LevelFail);
    ASSERT_TRUE(shown(l->FailedBeforePanel)) << "a crash after a checkpoint offers the second chance";
    EXPECT_FALSE(shown(l->FailedCanvas));
    ASSERT_TRUE(press("FailedBeforePanel/Card/WatchVideo"));
    // The simulated video lasts 1 s, about 60 frames, so 120 cover it and still end before the
    // panel's countdown of 200 frames.
    ASSERT_TRUE(stepUntil([&] { return l->LoadingImg && l->LoadingImg->activeInHierarchy(); }, 120))
        << "the video pays out before the countdown ends";
    // Uses findObjectOfType and not level(), which would record a failure in a frame without a
    // controller.
    ASSERT_TRUE(stepUntil([&] { return eng().findObjectOfType<game::finishscript>() != l; }, 5));
    // The car is put on the checkpoint by the new controller's start-up, which needs this frame.
    eng().step();
    game::finishscript* again = level();
    EXPECT_EQ(store().getInt("Respawn"), 4) << "one saved checkpoint, one placement";
    GameObject* placedOn = tagged("CheckPoint", "0");
    ASSERT_NE(placedOn, nullptr);
    Vec3 at = car()->transform().position();
    EXPECT_NEAR(at.x, gatePos.x, 0.05f);
    EXPECT_NEAR(at.z, gatePos.z, 0.05f);
    // The car stands right on it. With the collider on, the touch would set Respawn back to 2, and
    // one checkpoint would give second chances without end.
    EXPECT_FALSE(placedOn->get<BoxCollider>()->enabled()) << "the checkpoint the car stands on cannot be touched";
    auto renderers = placedOn->getAllInChildren<MeshRenderer>();
    ASSERT_GE(renderers.size(), 2u);
    EXPECT_FALSE(renderers[0]->enabled());
    EXPECT_FALSE(renderers[1]->enabled());
    EXPECT_EQ(again->meshrendrer.size(), renderers.size());

    m_log.clear();
    // Respawn is 4 again after the placement, so this crash finds no saved checkpoint.
    placeCarAt(*tagged("Barrier"));
    eng().step();
    EXPECT_FALSE(shown(again->FailedBeforePanel));
    EXPECT_TRUE(shown(again->FailedCanvas)) << "no checkpoint since the placement: straight to the fail screen";
    EXPECT_TRUE(m_log.contains("Interstitial_Video_Mobile called"));
}

TEST_F(PaidVisit, FuelOutBeforeAnyCheckpointOffersTheSecondChanceAndAVideoReloadsOnTheSpawnPoint) {
    visit(5, 0, {{"Respawn", 4}});
    game::finishscript* l = level();
    const float rate = l->fuelDecreaseRate;
    ASSERT_GT(rate, 0.0f);
    const float start = fuel();
    eng().stepFrames(100);
    EXPECT_NEAR(fuel(), start - 100 * rate, 1e-4) << "a fixed amount each frame";
    // A full tank lasts 1 / rate frames. The limit of 1.1 / rate leaves a tenth to spare, so it
    // follows the rate if that is tuned.
    ASSERT_TRUE(stepUntil([&] { return shown(l->FailedBeforePanel); }, static_cast<int>(1.1f / rate)));
    EXPECT_EQ(fuel(), 0.0f);
    EXPECT_TRUE(l->onetimecheck);
    EXPECT_TRUE(carFrozen());
    EXPECT_FALSE(shown(l->MainCanvas));
    const Vec3 spawn = tagged("Spawn_Point")->transform().position();
    ASSERT_TRUE(press("FailedBeforePanel/Card/WatchVideo"));
    // Covers the video of about 60 frames and the reload after it, and ends before the countdown's
    // 200 frames could fail the level instead.
    ASSERT_TRUE(stepUntil([&] { return eng().findObjectOfType<game::finishscript>() != l; }, 150));
    eng().step();
    Vec3 at = car()->transform().position();
    EXPECT_NEAR(at.x, spawn.x, 1e-3);
    EXPECT_NEAR(at.z, spawn.z, 1e-3);
    // The new controller has run one frame, and that frame already used fuel. The tolerance is
    // tight enough to tell it from a gauge still at 1.0.
    EXPECT_NEAR(fuel(), 1.0f - level()->fuelDecreaseRate, 1e-6) << "a reload starts with a full tank (less its first frame)";
    EXPECT_FALSE(level()->onetimecheck);
}

TEST_F(Visit, TheSecondChanceCountsAtHalfAPointAFrameThenFailsAfter200FramesAndATenthOfASecond) {
    visit(5, 0, {{"Respawn", 4}});
    game::finishscript* l = level();
    placeCarAt(*tagged("CheckPoint", "0"));
    eng().step();
    ASSERT_EQ(store().getInt("Respawn"), 2);
    auto* timer = l->FailedBeforePanel->get<game::LoadingTime>();
    ASSERT_NE(timer, nullptr);
    // The frame numbers below rest on this speed: 100 points at 0.5 a frame take 200 frames.
    ASSERT_EQ(timer->Speed, 0.5f);
    placeCarAt(*tagged("Barrier"));
    eng().step();
    ASSERT_TRUE(shown(l->FailedBeforePanel));
    auto* text = timer->LoadingText.get();
    ASSERT_NE(text, nullptr);
    // Frames since the panel came up, and what the count shows (halves go to the even neighbour).
    const struct {
        int frame;
        // After n frames the count is n / 2, shown rounded: 0.5 gives "0", 1.5 and 2.5 both give
        // "2", 3.5 gives "4", and 99.5 at frame 199 already gives "100".
        const char* shows;
    } rows[] = {{1, "0"}, {2, "1"}, {3, "2"}, {4, "2"}, {5, "2"}, {6, "3"}, {7, "4"}, {199, "100"}, {200, "100"}};
    int frame = 0;
    for (auto& r : rows) {
        // Steps only the difference to the row before, so the rows must stay in rising order.
        eng().stepFrames(r.frame - frame);
        frame = r.frame;
        EXPECT_EQ(text->text, r.shows) << "frame " << r.frame;
    }
    EXPECT_FLOAT_EQ(timer->LoadingPlus, 100.0f);
    // Pressed in the frame the count reaches 100. Without a fill the press neither stops the
    // countdown nor delays the failure.
    ASSERT_TRUE(press("FailedBeforePanel/Card/WatchVideo"));
    EXPECT_EQ(static_cast<int>(sdk::AndroidBridge::toasts().size()), 1) << "no fill: a toast, and the countdown decides";
    m_log.clear();
    // Five more frames make 102.5, which rounds to the even 102. The failure is due 0.1 s after
    // 100, which is the sixth frame.
    eng().stepFrames(5);
    EXPECT_FALSE(shown(l->FailedCanvas));
    EXPECT_EQ(text->text, "102") << "the count is not capped while the end is pending";
    eng().step();
    EXPECT_TRUE(shown(l->FailedCanvas)) << "0.1 s after the count reached 100";
    EXPECT_FALSE(shown(l->FailedBeforePanel));
    EXPECT_TRUE(m_log.contains("Interstitial_Video_Mobile called"));
}

TEST_F(Visit, ACrashWithNoCheckpointGoesStraightToTheFailScreen) {
    // No Respawn value is given and no checkpoint touched, so the crash has nothing to offer a
    // second chance from.
    visit(5);
    game::finishscript* l = level();
    placeCarAt(*tagged("Barrier"));
    eng().step();
    EXPECT_TRUE(carFrozen());
    EXPECT_TRUE(shown(l->FailedCanvas));
    EXPECT_FALSE(shown(l->FailedBeforePanel));
    // The collider is off: more barriers are not heard.
    m_log.clear();
    // Another barrier than the first, so a repeated failure could not be put down to an old
    // contact that had never ended.
    placeCarAt(*eng().findAllWithTag("Barrier").back());
    eng().stepFrames(3);
    EXPECT_FALSE(m_log.contains("Interstitial_Video_Mobile called"));
}

// ---- contacts of other kinds -------------------------------------------------------------------------

TEST_F(Visit, ATriggerWithAnUnknownTagWritesOnlyItsLine) {
    visit(5, 0, {{"Respawn", 4}, {"CurrentIndex", 0}});
    game::finishscript* l = level();
    // Past the ad manager's set-up, whose loads answer in lines of their own.
    eng().stepFrames(120);
    GameObject* mystery = eng().createObject("Mystery");
    mystery->setTag("Decoration");
    auto* box = mystery->add<BoxCollider>();
    box->isTrigger = true;
    // Large enough to overlap the car from its own position, so the contact comes in the next
    // frame without driving.
    box->size = {3, 3, 3};
    mystery->transform().setPosition(car()->transform().position());
    m_log.clear();
    const float gauge = fuel();
    eng().step();
    // Compares the whole log, so any further line in that single frame fails the test.
    EXPECT_EQ(m_log.lines(), std::vector<std::string>{kTriggerLine});
    EXPECT_EQ(l->coinsInLevelInt, 0);
    EXPECT_EQ(store().getInt("Respawn"), 4);
    EXPECT_TRUE(shown(l->MainCanvas));
    EXPECT_FALSE(carFrozen());
    EXPECT_TRUE(car()->get<BoxCollider>()->enabled());
    EXPECT_TRUE(mystery->activeInHierarchy() && !mystery->destroyPending());
    EXPECT_NEAR(fuel(), gauge - l->fuelDecreaseRate, 1e-6);
}

TEST_F(Visit, AFuelCanFillsTheGaugeAndVanishes) {
    visit(5);
    game::finishscript* l = level();
    // Far from full, so the refill cannot be mistaken for a gauge that was left alone.
    l->FeulImgFill->setFillAmount(0.3f);
    // A can made like the game's: a trigger tagged "fUEL".
    GameObject* can = eng().createObject("Fuel test");
    can->setTag("fUEL");
    auto* box = can->add<BoxCollider>();
    box->isTrigger = true;
    box->size = {3, 3, 3};
    can->transform().setPosition(car()->transform().position());
    // The can is destroyed when it is collected, so its fate is followed through a Ref and the raw
    // pointer is not used after the step.
    Ref<GameObject> canRef(can);
    eng().step();
    // Full again; the frame's own fuel use comes after the contacts.
    EXPECT_NEAR(fuel(), 1.0f - l->fuelDecreaseRate, 1e-6);
    EXPECT_FALSE(canRef);
    EXPECT_EQ(l->gameObject().get<AudioSource>()->oneShotCount(), 1);
    EXPECT_FALSE(l->onetimecheck);
}

} // namespace
