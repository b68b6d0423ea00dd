// The game in a window, as a player has it: the real executable paced at 60 frames a second on
// SDL's offscreen driver, and the real game, platform loop and ad overlays in this process, where
// a full-screen ad holds the game's frames.
#include "RunExe.h"

#include "app/GameSetup.h"
#include "app/WindowOptions.h"
#include "engine/platform/DesktopPlatform.h"
#include "engine/render/UiLayout.h"
#include "bridges/SdkOverlay.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "game/ads/AdsDemoScript.h"
#include "game/level/LoadingTime.h"
#include "game/level/finishscript.h"
#include "game/state/GameState.h"
#include "sdk/SdkRuntime.h"
#include "sdk/SimulatedAdNetwork.h"
#include "tests/support/SceneFixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace kb::test {
namespace {

TEST(WindowedGame, ThreeHundredFramesInAWindowTakeFiveSecondsOnAnyDisplay) {
    ScratchDir dir;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const auto start = std::chrono::steady_clock::now();
    int status = -1;
    std::string out = runExe("--frames 300 --size 640x360 --data-dir " + dir.file("data") + " --log " + dir.file("log.txt"), status);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(status, 0) << out;
    // A lower bound: 299 waits of 1/60 s at least, however fast the machine draws (a busy one only
    // takes longer). Unpaced, the offscreen driver, which has no vsync, draws these in about a second.
    EXPECT_GE(seconds, 4.5) << "300 frames of 1/60 s each";
    std::ifstream log(dir.file("log.txt"));
    std::string line;
    bool paced = false;
    while (std::getline(log, line)) paced = paced || line.rfind("frames: 1/60 s each, 60 a second held by the loop", 0) == 0;
    EXPECT_TRUE(paced) << "the offscreen driver has no vsync: the loop holds the rate";
}

// The cap is the network's default fill in a window; any --ads, and every headless run, fill each
// load as the mode says, so their logs stay as they were.
TEST(WindowedGame, OnlyAWindowWithTheDefaultFillPacesInterstitials) {
    struct Case {
        std::vector<std::string> args;
        bool paced;
    };
    const Case cases[] = {
        {{}, true},
        {{"--autopilot"}, true},
        {{"--ads", "watch"}, false},
        {{"--ads", "skip"}, false},
        {{"--headless"}, false},
        {{"--headless", "--autopilot"}, false},
    };
    for (const Case& c : cases) {
        ScratchDir data;
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--content", KB_TEST_CONTENT_DIR, "--data-dir", data.path()});
        std::string error;
        auto o = app::parseOptions(args, error);
        ASSERT_TRUE(o) << error;
        auto engine = app::makeHeadlessGame(*o, error);
        ASSERT_TRUE(engine) << error;
        auto pacing = sdk::SdkRuntime::of(*engine)->ads().interstitialPacing();
        ASSERT_EQ(pacing.has_value(), c.paced) << ::testing::PrintToString(c.args);
        if (!pacing) continue;
        EXPECT_EQ(pacing->firstAfterSeconds, 60);
        EXPECT_EQ(pacing->everySeconds, 90);
    }
}

// The game as the executable builds it for a player's window (the ads filled as by default, nobody
// but the player to close them), in a hidden window whose loop the test turns.
class WindowedPlay : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void SetUp() override {
        app::Options o;
        o.contentDir = KB_TEST_CONTENT_DIR;
        o.dataDir = m_data.path();
        o.width = 640;
        o.height = 360;
        std::string error;
        m_engine = app::makeHeadlessGame(o, error);
        ASSERT_TRUE(m_engine) << error;
        DesktopOptions d = app::windowOptions(o);
        d.hidden = true;
        d.audio = false;
        d.paced = false; // the test turns the loop; each turn is a frame's 1/60 s
        d.clock = [this] { return m_turns / 60.0; };
        ASSERT_NE(sdk::SdkRuntime::of(*m_engine), nullptr);
        app::holdGameUnderFullScreenAds(d, *sdk::SdkRuntime::of(*m_engine));
        m_platform = DesktopPlatform::create(*m_engine, d, error);
        ASSERT_TRUE(m_platform) << error;
        SdkOverlay::install(*m_engine);
        ASSERT_TRUE(m_engine->loadSceneNow(std::string(state::kSplash)));
    }
    void TearDown() override {
        SdkOverlay::uninstall(*m_engine);
        m_engine.reset();
        m_platform.reset();
    }
    void turn(int n = 1) {
        for (int i = 0; i < n; ++i) {
            ++m_turns;
            m_platform->runFrame(*m_engine);
        }
    }
    template <class Pred> bool turnUntil(Pred pred, int most) {
        for (int i = 0; i < most && !pred(); ++i) turn();
        return pred();
    }
    game::finishscript* level() { return m_engine->findObjectOfType<game::finishscript>(); }
    sdk::SimulatedAdNetwork& net() { return sdk::SdkRuntime::of(*m_engine)->ads(); }
    static bool shown(const Ref<GameObject>& g) { return g && g->activeInHierarchy(); }
    // The visible, interactable button bound to `method`, pressed as a player's press goes.
    bool pressBoundTo(std::string_view method) {
        Button* found = nullptr;
        m_engine->forEachLiveComponent([&](Component& c) {
            auto* b = dynamic_cast<Button*>(&c);
            if (!b || !b->enabled() || !b->interactable || !b->gameObject().activeInHierarchy()) return true;
            for (auto& call : b->onClick)
                if (call.method == method) {
                    found = b;
                    return false;
                }
            return true;
        });
        return found && EventSystem::click(found->gameObject());
    }
    // A left click at a point of the window, given from its bottom-left in drawable pixels.
    void clickAt(Vec2 px) {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.x = static_cast<int>(px.x);
            e.button.y = m_platform->drawableHeight() - static_cast<int>(px.y);
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            SDL_PushEvent(&e);
        }
    }

    ScratchDir m_data;
    LogCapture m_log;
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<DesktopPlatform> m_platform;
    int64_t m_turns = 0;
};

TEST_F(WindowedPlay, ARewardedVideoOnTheSecondChanceHoldsItsCountUntilThePlayerClosesIt) {
    ASSERT_TRUE(turnUntil([&] { return game::AdsDemoScript::Instance() && game::AdsDemoScript::Instance()->bannerTop; }, 120));
    // The level, as the garage's play button leaves for it.
    m_engine->prefs().setInt(state::kLevel, 1);
    m_engine->prefs().setInt(state::kCar, 0);
    m_engine->prefs().setInt(state::kRespawn, state::kRespawnPlaced);
    ASSERT_TRUE(m_engine->loadSceneNow(*state::SceneForLevel(1)));
    turn(30);
    game::finishscript* l = level();
    ASSERT_NE(l, nullptr);
    // The tank runs dry: the second chance, its count climbing half a point a frame.
    l->FeulImgFill->setFillAmount(0);
    ASSERT_TRUE(turnUntil([&] { return shown(l->FailedBeforePanel); }, 5));
    auto* count = l->FailedBeforePanel->get<game::LoadingTime>();
    ASSERT_NE(count, nullptr);
    turn(120);
    // Late: with the 3 s video counted, the offer would end before the video does.
    ASSERT_GT(count->LoadingPlus, 50.0f);
    m_log.clear();
    ASSERT_TRUE(pressBoundTo("ShowRewardedVideo"));
    const float at = count->LoadingPlus;
    const int64_t frame = m_engine->frameCount();
    ASSERT_TRUE(turnUntil([&] { return m_platform->held(); }, 2));
    // Four seconds of turns: the video plays to its end, the game's frames stand still.
    for (int i = 0; i < 240; ++i) {
        turn();
        ASSERT_TRUE(m_platform->held()) << "turn " << i;
    }
    EXPECT_EQ(count->LoadingPlus, at) << "the count stays where it was while the video plays";
    EXPECT_EQ(m_engine->frameCount(), frame);
    auto video = net().overlay().fullScreen;
    ASSERT_TRUE(video);
    EXPECT_TRUE(video->finished) << "the video ran on its own clock";
    EXPECT_FALSE(shown(l->FailedCanvas));
    // The player closes it: its reward reaches the level, which goes on from its start.
    const auto close = SdkOverlay::layout(m_platform->drawableWidth(), m_platform->drawableHeight(), true).close;
    clickAt({close.x + close.w / 2, close.y + close.h / 2});
    turn();
    EXPECT_FALSE(m_platform->held());
    bool failed = false;
    ASSERT_TRUE(turnUntil(
        [&] {
            failed = failed || (level() == l && shown(l->FailedCanvas));
            return level() != l;
        },
        120))
        << "the rewarded reload";
    EXPECT_FALSE(failed) << "no fail screen before the reload";
    EXPECT_EQ(m_log.count("Interstitial_Video_Mobile called"), 0) << "nor the fail screen's interstitial";
}

} // namespace
} // namespace kb::test
