// The attract mode over several levels in a row, in one process: every level cleared in every pass,
// no "error:" line the game did not mean, the same scene contents at each level start in both
// passes, and a resident set that does not climb from pass to pass. The full run (every level,
// twice) is scripts/soak; this one is short enough for the suite.
#include "SoakRun.h"

#include "app/AttractMode.h"
#include "app/GameSetup.h"
#include "app/Options.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/level/AutopilotDriver.h"
#include "game/state/GameState.h"
#include "engine/ui/Image.h"
#include "game/level/finishscript.h"
#include "sdk/AndroidBridge.h"
#include "tests/support/SceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kb;
using namespace kb::test;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAsan = true;
#else
constexpr bool kAsan = false;
#endif
#else
constexpr bool kAsan = false;
#endif

TEST(Soak, FourLevelsThreeTimesWithEveryFillModeClearEachLevelAndLeaveNothingBehind) {
    constexpr int kLevels = 4, kPasses = 3;
    ScratchDir data;
    soak::SoakOptions o;
    o.dataDir = data.file("store");
    o.firstLevel = 1;
    o.lastLevel = kLevels;
    o.passes = kPasses;
    o.fills = {sdk::FillMode::Watch, sdk::FillMode::None, sdk::FillMode::Fail, sdk::FillMode::Skip};
    o.secondChanceEvery = 2; // levels 2 (no fill) and 4 (fill, video skipped) run out of fuel once
    o.maxFramesPerLevel = 12000;
    soak::SoakResult r = soak::runSoak(o);
    SCOPED_TRACE(soak::formatReport(o, r));
    ASSERT_TRUE(r.completed) << r.failure;
    EXPECT_TRUE(r.unexpectedErrors.empty());
    EXPECT_EQ(r.counters["Clear lines"], kLevels * kPasses);

    ASSERT_EQ(r.levels.size(), static_cast<size_t>(kLevels * kPasses));
    for (size_t i = 0; i < r.levels.size(); ++i) {
        const soak::LevelRecord& l = r.levels[i];
        SCOPED_TRACE("level " + std::to_string(l.level) + " pass " + std::to_string(l.pass));
        EXPECT_EQ(l.pass, static_cast<int>(i) / kLevels + 1);
        EXPECT_EQ(l.level, static_cast<int>(i) % kLevels + 1);
        EXPECT_GE(l.clearFrame, 0);
        EXPECT_EQ(l.ranOutOfFuel, l.level % 2 == 0);
        // With no video (or a skipped one) the countdown fails the level and the player restarts
        // it; a watched one reloads it: either way one more load, never two.
        EXPECT_EQ(l.starts, l.ranOutOfFuel ? 2 : 1);
        EXPECT_GT(l.sceneObjects, 0u);
        EXPECT_EQ(l.sceneObjects, r.levels[i % kLevels].sceneObjects) << "the same level starts with the same scene";
    }
    if (!kAsan) {
        // The first pass loads every scene (and the menus between passes) for the first time, and
        // memory climbs with it. From the second pass on it must stay where it is, give or take the
        // allocator's pages and the ad network's records filling up to their limits. (Under the
        // sanitizer, its quarantine and allocator make these meaningless; LeakSanitizer checks there.)
        EXPECT_LT(soak::passPeakKb(r, 3) - soak::passPeakKb(r, 2), 1024) << "kB of resident set";
        EXPECT_LT(soak::passHeapPeakKb(r, 3) - soak::passHeapPeakKb(r, 2), 48) << "kB of heap in use";
    }
}

// The game as `kerbloom --headless --autopilot --ads <fill>` builds it, on a fresh store, with a
// system that notes every scene load and can act at the start of a frame.
class AttractRun : public ::testing::Test {
protected:
    struct Watcher final : EngineSystem {
        std::vector<std::string> loads;
        std::function<void()> eachFrame;
        void sceneLoaded(const std::string& name) override { loads.push_back(name); }
        void platformEvents() override {
            if (eachFrame) eachFrame();
        }
    };

    void start(const char* fill, int32_t clear) {
        sdk::AndroidBridge::clearRecords();
        app::Options o;
        o.headless = true;
        o.autopilot = true;
        o.dataDir = m_data.path();
        o.contentDir = KB_SOAK_CONTENT_DIR;
        o.ads = fill;
        std::string error;
        m_engine = app::makeHeadlessGame(o, error);
        ASSERT_TRUE(m_engine) << error;
        m_engine->prefs().setInt(state::kClear, clear);
        auto w = std::make_unique<Watcher>();
        m_watch = w.get();
        // Where main() puts them: the attract mode, then the autopilot.
        m_engine->addSystem(std::move(w));
        m_engine->addSystem(std::make_unique<app::AttractMode>(*m_engine));
        game::installAutopilot(*m_engine);
        ASSERT_TRUE(m_engine->loadSceneNow(std::string(state::kSplash)));
    }
    template <class Pred> bool stepUntil(Pred pred, int maxFrames) {
        for (int i = 0; i < maxFrames && !pred(); ++i) m_engine->step();
        return pred();
    }
    int32_t pref(std::string_view key) { return m_engine->prefs().getInt(key); }
    game::finishscript* level() { return m_engine->findObjectOfType<game::finishscript>(); }
    static bool shown(const Ref<GameObject>& g) { return g && g->activeInHierarchy(); }
    int gameplayLoads() const {
        int n = 0;
        for (auto& s : m_watch->loads) n += state::isGameplayScene(s);
        return n;
    }

    ScratchDir m_data;
    LogCapture m_log;
    std::unique_ptr<Engine> m_engine;
    Watcher* m_watch = nullptr;
};

TEST_F(AttractRun, TheLastLevelsClearScreenIsNotPressedOnPastTheLastLevel) {
    start("watch", state::kLastLevel);
    ASSERT_TRUE(stepUntil([&] { return m_log.contains("Clear60level60"); }, 20000)) << "level 60 cleared";
    // The player looks at the clear screen, presses what it offers, and plays on; the next-level
    // button hides itself at the last level, so what it offers is a restart.
    ASSERT_TRUE(stepUntil([&] { return gameplayLoads() == 2; }, 600)) << "the level was started again";
    EXPECT_EQ(pref(state::kLevel), state::kLastLevel);
    EXPECT_EQ(m_watch->loads.back(), *state::SceneForLevel(state::kLastLevel));
}

TEST_F(AttractRun, WithNoVideoToComeTheSecondChanceGivesWayToARestart) {
    start("none", 1);
    ASSERT_TRUE(stepUntil([&] { return gameplayLoads() == 1; }, 2000));
    m_engine->stepFrames(30);
    game::finishscript* l = level();
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(l->FeulImgFill);
    l->FeulImgFill->setFillAmount(0); // an empty tank offers the second chance
    ASSERT_TRUE(stepUntil([&] { return shown(l->FailedBeforePanel); }, 5));
    // The countdown ends on the fail screen, no video having come.
    ASSERT_TRUE(stepUntil([&] { return shown(l->FailedCanvas); }, 400));
    EXPECT_EQ(sdk::AndroidBridge::toasts().size(), 1u) << "the video was asked for once";
    // A barrier the frozen car turns into brings the second-chance panel back over the fail screen
    // (its countdown has run out and does not run again): asking for a video again gets nothing,
    // so the player restarts.
    l->FailedCanvasShowBefore();
    ASSERT_TRUE(shown(l->FailedBeforePanel));
    ASSERT_TRUE(shown(l->FailedCanvas));
    ASSERT_TRUE(stepUntil([&] { return gameplayLoads() == 2; }, 300)) << "restarted";
    EXPECT_EQ(sdk::AndroidBridge::toasts().size(), 1u);
    EXPECT_EQ(pref(state::kRespawn), state::kRespawnRestart);
}
} // namespace
