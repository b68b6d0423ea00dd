#pragma once
// The ad manager in a splash scene over the simulated ad network, with stand-ins for the two
// controllers that rewards are routed to. The real MenuController and finishscript live in
// modules this one must not include; these answer to the same registered names and log each call.
#include "tests/support/SceneFixture.h"

#include "game/BuildSettings.h"
#include "game/ads/AdsDemoScript.h"

#include "engine/audio/AudioSource.h"
#include "sdk/AndroidBridge.h"
#include "sdk/BannerView.h"
#include "sdk/InterstitialAd.h"
#include "sdk/RewardBasedVideoAd.h"
#include "sdk/SdkRuntime.h"
#include "sdk/SdkWorker.h"
#include "sdk/SimulatedAdNetwork.h"

#include <thread>
#include <vector>

namespace kb::test {

// Where routed calls arrived, and on which thread.
inline std::vector<std::thread::id>& routeThreads() {
    static std::vector<std::thread::id> t;
    return t;
}

inline void routed(const std::string& what) {
    routeThreads().push_back(std::this_thread::get_id());
    kb::log("route: " + what);
}

class MenuControllerStandIn : public Component {
  public:
    void FinishResultOfRewardMainMenu() { routed("MenuController.FinishResultOfRewardMainMenu"); }
    static void describe(ClassBuilder<MenuControllerStandIn>& c) {
        c.method("FinishResultOfRewardMainMenu", &MenuControllerStandIn::FinishResultOfRewardMainMenu);
    }
};

class FinishScriptStandIn : public Component {
  public:
    std::string label = "level";
    void RewardedvideoResult() { routed(label + ".RewardedvideoResult"); }
    void FailedCanvasShow() { routed(label + ".FailedCanvasShow"); }
    static void describe(ClassBuilder<FinishScriptStandIn>& c) {
        c.field("label", &FinishScriptStandIn::label);
        c.method("RewardedvideoResult", &FinishScriptStandIn::RewardedvideoResult)
            .method("FailedCanvasShow", &FinishScriptStandIn::FailedCanvasShow);
    }
};

inline constexpr const char* kAppId = "kbtest-1111111111111111~2222222222";
inline constexpr const char* kBannerUnit = "kbtest-1111111111111111/3333333333";
inline constexpr const char* kRectangleUnit = "kbtest-1111111111111111/4444444444";
inline constexpr const char* kInterstitialUnit = "kbtest-1111111111111111/5555555555";

class AdsFixture : public SceneFixture {
  protected:
    void SetUp() override {
        SceneFixture::SetUp();
        game::registerAdsTypes();
        registerClass<MenuControllerStandIn>("MenuController");
        registerClass<FinishScriptStandIn>("finishscript");
        routeThreads().clear();
        writeScene("Splash", std::string(R"({"objects":[{"name":"AdsManager","components":[
            {"type":"AudioSource","fields":{"volume":0.4}},
            {"type":"AdsDemoScript","fields":{"videoAdsGameId":"0000000","mobileAdsAppId":")") +
                                 kAppId + R"(","bannerUnitId":")" + kBannerUnit +
                                 R"(","rectangleBannerUnitId":")" + kRectangleUnit +
                                 R"(","interstitialUnitId":")" + kInterstitialUnit + R"("}}]}]})");
        // Each scene also holds a stray controller of the other kind: routing goes by the scene's name.
        writeScene("MainMenu", R"({"objects":[{"name":"Menu","components":[{"type":"MenuController"}]},
            {"name":"Stray","components":[{"type":"finishscript","fields":{"label":"stray"}}]}]})");
        writeScene("GamePlay", R"({"objects":[{"name":"Level","components":[{"type":"finishscript"}]},
            {"name":"Stray","components":[{"type":"MenuController"}]}]})");
        writeScene(
            "GamePlay 2",
            R"({"objects":[{"name":"Level","components":[{"type":"finishscript","fields":{"label":"level2"}}]}]})");
        writeScene("Empty", R"({"objects":[]})");
    }

    sdk::SdkRuntime& install(sdk::SdkConfig config = sdk::SdkConfig::forTests()) {
        m_runtime = &sdk::installSdk(eng(), std::move(config));
        return *m_runtime;
    }
    // The splash scene with the ad manager; its start runs in the first frame.
    void boot() {
        if (!m_runtime) install();
        ASSERT_TRUE(eng().loadSceneNow("Splash"));
        m_ads = game::AdsDemoScript::Instance();
        ASSERT_NE(m_ads, nullptr);
    }
    // Booted and one second on: the slots exist and the second interstitial request is in flight.
    void bootAndSetUp() {
        boot();
        frames(61);
        ASSERT_TRUE(m_ads->bannerTop) << "SceneDelay has run";
    }
    void frames(int n) { eng().stepFrames(n); }
    void goTo(const std::string& scene) { ASSERT_TRUE(eng().loadSceneNow(scene)); }
    sdk::SimulatedAdNetwork& net() { return m_runtime->ads(); }
    int routes(const std::string& what) const { return m_log.count("route: " + what); }
    int allRoutes() const { return m_log.countStartingWith("route: "); }
    uint64_t rewardedId() const { return m_ads->rewardBasedVideo->id(); }
    size_t loadsOf(sdk::AdFormat f) {
        size_t n = 0;
        for (auto& l : net().loads())
            n += l.format == f;
        return n;
    }
    int toasts(const std::string& text) const {
        int n = 0;
        for (auto& t : sdk::AndroidBridge::toasts())
            n += t.text == text;
        return n;
    }

    sdk::SdkRuntime* m_runtime = nullptr;
    game::AdsDemoScript* m_ads = nullptr;
};

} // namespace kb::test
