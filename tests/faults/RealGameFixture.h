#pragma once
// The whole game over the repository's content, headless, as the executable registers it: the real
// ad manager in the splash, the real main menu and level controllers, physics, and the SDK stand-ins
// with nobody watching the ads, so the test decides when a full-screen ad ends and which events the
// simulated SDKs deliver, late, twice or out of order. A watcher system notes every scene load.
#include "tests/support/SceneFixture.h"
#include "tests/support/WorkerModeUnderTest.h"

#include "game/GameTypes.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/platform/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "game/ads/AdsDemoScript.h"
#include "game/level/finishscript.h"
#include "game/state/GameState.h"
#include "sdk/AndroidBridge.h"
#include "sdk/RewardBasedVideoAd.h"
#include "sdk/SdkRuntime.h"
#include "sdk/SimulatedAdNetwork.h"
#include "vehicle/ControlScheme.h"

#include <memory>
#include <string>
#include <vector>

namespace kb::test {

class RealGameFixture : public ::testing::Test {
protected:
    struct Watcher final : EngineSystem {
        std::vector<std::string> loads;
        void sceneLoaded(const std::string& name) override { loads.push_back(name); }
    };

    void SetUp() override {
        game::registerGameplayTypes();
        EngineConfig cfg;
        cfg.contentDir = KB_TEST_CONTENT_DIR;
        m_engine = std::make_unique<Engine>(cfg);
        installPhysics(*m_engine);
        sdk::SdkConfig sc = sdk::SdkConfig::forTests(m_data.path());
        sc.adFill = sdk::FillMode::Watch;
        sc.workerMode = kWorkerModeUnderTest;
        // As long as a real one: the second chance's countdown (200 frames) runs out first, so its
        // reward can come after the player has left the level.
        sc.rewardedVideoSeconds = 30;
        m_sdk = &sdk::installSdk(*m_engine, sc);
        auto w = std::make_unique<Watcher>();
        m_watch = w.get();
        m_engine->addSystem(std::move(w));
    }
    void TearDown() override { m_engine.reset(); }

    Engine& eng() { return *m_engine; }
    PrefStore& store() { return m_engine->prefs(); }
    sdk::SimulatedAdNetwork& net() { return m_sdk->ads(); }
    game::AdsDemoScript* ads() { return game::AdsDemoScript::Instance(); }
    const std::string& scene() const { return m_engine->activeSceneName(); }
    uint64_t rewardedId() { return m_sdk->rewardBasedVideo()->id(); }

    // The splash until the ad manager has set up its slots and the rewarded video has loaded.
    void boot() {
        ASSERT_TRUE(eng().loadSceneNow(std::string(state::kSplash)));
        eng().stepFrames(70);
        ASSERT_NE(ads(), nullptr);
        ASSERT_TRUE(ads()->bannerTop) << "the ad manager's set-up has run";
        ASSERT_TRUE(ads()->rewardBasedVideo && ads()->rewardBasedVideo->isLoaded());
    }
    // The scene hosting `level`, started, as the garage's play button leaves it.
    void playLevel(int32_t level) {
        store().setInt(state::kLevel, level);
        store().setInt(state::kCar, 0);
        store().setInt(state::kRespawn, state::kRespawnPlaced);
        auto name = state::SceneForLevel(level);
        ASSERT_TRUE(name.has_value());
        ASSERT_TRUE(eng().loadSceneNow(*name));
        eng().step();
        ASSERT_NE(levelController(), nullptr);
    }
    game::finishscript* levelController() { return eng().findObjectOfType<game::finishscript>(); }
    static bool shown(const Ref<GameObject>& g) { return g && g->activeInHierarchy(); }

    // Presses the first visible, interactable button bound to `method`, as a player's press goes.
    bool pressBoundTo(std::string_view method) {
        Button* found = findButtonBoundTo(eng(), method);
        return found && EventSystem::click(found->gameObject());
    }
    template <class Pred> bool stepUntil(Pred pred, int maxFrames) {
        for (int i = 0; i < maxFrames && !pred(); ++i) eng().step();
        return pred();
    }

    // The level's second chance, reached by an empty tank, with the mobile rewarded video playing
    // (the video-ads placement is kept out of the way) and nobody to end it.
    void secondChanceVideoPlaying() {
        game::finishscript* l = levelController();
        ASSERT_NE(l, nullptr);
        net().setPlacementReady("rewardedVideo", false);
        l->FeulImgFill->setFillAmount(0);
        ASSERT_TRUE(stepUntil([&] { return shown(l->FailedBeforePanel); }, 5));
        ASSERT_TRUE(pressBoundTo("ShowRewardedVideo"));
        ASSERT_TRUE(net().overlay().fullScreen.has_value());
        ASSERT_EQ(net().overlay().fullScreen->format, sdk::AdFormat::RewardedVideo);
    }

    int loadsOf(std::string_view name) const {
        int n = 0;
        for (auto& s : m_watch->loads) n += s == name;
        return n;
    }
    int gameplayLoads() const {
        int n = 0;
        for (auto& s : m_watch->loads) n += state::isGameplayScene(s);
        return n;
    }
    static int toasts(std::string_view text) {
        int n = 0;
        for (auto& t : sdk::AndroidBridge::toasts()) n += t.text == text;
        return n;
    }

    ScratchDir m_data;
    LogCapture m_log;
    std::unique_ptr<Engine> m_engine;
    sdk::SdkRuntime* m_sdk = nullptr;
    Watcher* m_watch = nullptr;
};

} // namespace kb::test
