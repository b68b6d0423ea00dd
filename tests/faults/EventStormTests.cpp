// Many SDK threads raising ad events at once into the main-thread queue, for every ad object of the
// real ad manager — live, destroyed and replaced — while the main thread plays frames, switches
// scenes, shows rewarded videos and replaces the interstitial. The controllers rewards are routed
// to are stand-ins registered under the real names; each knows whether it is alive and whether its
// scene is the one on screen, so a call into a gone scene is counted rather than hoped away.
#include "tests/support/SceneFixture.h"
#include "tests/support/WorkerModeUnderTest.h"

#include "engine/audio/AudioSource.h"
#include "game/ads/AdsDemoScript.h"
#include "sdk/BannerView.h"
#include "sdk/InterstitialAd.h"
#include "sdk/RewardBasedVideoAd.h"
#include "sdk/SdkRuntime.h"
#include "sdk/SdkWorker.h"
#include "sdk/SimulatedAdNetwork.h"

#include <atomic>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

using namespace kb;
using namespace kb::test;
using sdk::AdEventKind;

namespace {

// What the stand-ins saw. Main thread only, except `offMain`, which any thread may bump.
struct Census {
    std::set<const Component*> live;
    uint64_t visit = 0; // scene loads so far
    int menuPayouts = 0, levelPayouts = 0, levelAbandons = 0;
    int intoGoneScene = 0; // a call into a controller whose scene is not the one there
    std::atomic<int> offMain{0};
    std::thread::id main;
    void reset() {
        live.clear();
        visit = 0;
        menuPayouts = levelPayouts = levelAbandons = intoGoneScene = 0;
        offMain = 0;
        main = std::this_thread::get_id();
    }
};
Census& census() {
    static Census c;
    return c;
}

class SceneBound : public Component {
public:
    void awake() override {
        m_visit = census().visit;
        m_scene = engine().activeSceneName();
        census().live.insert(this);
    }
    void onDestroy() override { census().live.erase(this); }

protected:
    void called() {
        if (std::this_thread::get_id() != census().main) ++census().offMain;
        bool ok = census().live.count(this) && !gameObject().destroyPending() && m_visit == census().visit &&
                  engine().activeSceneName() == m_scene;
        if (!ok) ++census().intoGoneScene;
    }

private:
    uint64_t m_visit = 0;
    std::string m_scene;
};

class MenuStandIn : public SceneBound {
public:
    void FinishResultOfRewardMainMenu() {
        called();
        ++census().menuPayouts;
    }
    static void describe(ClassBuilder<MenuStandIn>& c) {
        c.method("FinishResultOfRewardMainMenu", &MenuStandIn::FinishResultOfRewardMainMenu);
    }
};

class LevelStandIn : public SceneBound {
public:
    void RewardedvideoResult() {
        called();
        ++census().levelPayouts;
    }
    void FailedCanvasShow() {
        called();
        ++census().levelAbandons;
    }
    static void describe(ClassBuilder<LevelStandIn>& c) {
        c.method("RewardedvideoResult", &LevelStandIn::RewardedvideoResult)
            .method("FailedCanvasShow", &LevelStandIn::FailedCanvasShow);
    }
};

struct VisitCounter final : EngineSystem {
    void sceneLoaded(const std::string&) override { ++census().visit; }
};

class EventStorm : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        census().reset();
        game::registerAdsTypes();
        registerClass<MenuStandIn>("MenuController");
        registerClass<LevelStandIn>("finishscript");
        writeScene("Splash", R"({"objects":[{"name":"AdsManager","components":[
            {"type":"AudioSource","fields":{"volume":0.5}},
            {"type":"AdsDemoScript","fields":{"videoAdsGameId":"0000000",
              "mobileAdsAppId":"kbtest-1111111111111111~2222222222",
              "bannerUnitId":"kbtest-1111111111111111/3333333333",
              "rectangleBannerUnitId":"kbtest-1111111111111111/4444444444",
              "interstitialUnitId":"kbtest-1111111111111111/5555555555"}}]}]})");
        writeScene("MainMenu", R"({"objects":[{"name":"Menu","components":[{"type":"MenuController"}]}]})");
        writeScene("GamePlay", R"({"objects":[{"name":"Level","components":[{"type":"finishscript"}]}]})");
        writeScene("GamePlay 2", R"({"objects":[{"name":"Level","components":[{"type":"finishscript"}]}]})");
        writeScene("Empty", R"({"objects":[]})");
        eng().addSystem(std::make_unique<VisitCounter>());
        sdk::SdkConfig sc = sdk::SdkConfig::forTests();
        sc.workerMode = kWorkerModeUnderTest;
        m_rt = &sdk::installSdk(eng(), sc);
        ASSERT_TRUE(eng().loadSceneNow("Splash"));
        m_ads = game::AdsDemoScript::Instance();
        ASSERT_NE(m_ads, nullptr);
        eng().stepFrames(61 + 6); // set up, and the second interstitial loaded
        ASSERT_TRUE(m_ads->interstitial && m_ads->interstitial->isLoaded());
    }
    sdk::SimulatedAdNetwork& net() { return m_rt->ads(); }

    // Every ad object the ad manager has made so far, live or not.
    std::vector<uint64_t> adIds() {
        std::vector<uint64_t> ids;
        for (auto& c : net().creations()) ids.push_back(c.id);
        return ids;
    }

    sdk::SdkRuntime* m_rt = nullptr;
    game::AdsDemoScript* m_ads = nullptr;
};

constexpr AdEventKind kKinds[] = {AdEventKind::Loaded,  AdEventKind::FailedToLoad, AdEventKind::Opening,
                                  AdEventKind::Started, AdEventKind::Rewarded,     AdEventKind::Closed,
                                  AdEventKind::LeftApplication};

TEST_F(EventStorm, ManyThreadsRaisingEverythingWhileScenesChangeCallOnlyLiveScenesAndPayOncePerShow) {
    constexpr int kThreads = 8;
    constexpr int kFrames = 600;   // at least; and until every thread has raised all of its events
    constexpr int kPerThread = 3000;
    const char* scenes[] = {"MainMenu", "GamePlay", "GamePlay 2", "Empty"};

    std::mutex idsMutex;
    std::vector<uint64_t> ids = adIds();
    ids.push_back(m_ads->rewardBasedVideo->id());
    std::atomic<int> done{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([&, t] {
            std::mt19937 rng(static_cast<uint32_t>(1234 + t));
            for (int n = 0; n < kPerThread; ++n) {
                uint64_t id;
                {
                    std::lock_guard lock(idsMutex);
                    id = ids[rng() % ids.size()];
                }
                AdEventKind kind = kKinds[rng() % std::size(kKinds)];
                sdk::AdEventPayload payload;
                if (kind == AdEventKind::FailedToLoad) payload.message = "storm";
                if (kind == AdEventKind::Rewarded) payload.reward = {"coins", 10};
                net().raiseEvent(id, kind, payload);
            }
            ++done;
        });

    int rewardedResets = 0; // shows that reset the paid flag: the mobile video was loaded
    for (int f = 0; f < kFrames || done.load() < kThreads; ++f) {
        if (f % 7 == 0) {
            const char* next = scenes[(f / 7) % std::size(scenes)];
            if (f % 14 == 0) eng().loadScene(next);
            else eng().loadSceneAsync(next);
        }
        if (f % 11 == 0) {
            // Both sources in turn: the video-ads placement, then the mobile video.
            net().setPlacementReady("rewardedVideo", (f / 11) % 2 == 0);
            bool mobile = !net().isReady("rewardedVideo") && m_ads->rewardBasedVideo->isLoaded();
            m_ads->Show_New_Rewarded_Video_Mobile();
            rewardedResets += mobile;
        }
        if (f % 13 == 0) net().close();
        if (f % 17 == 0) {
            m_ads->RequestInterstitial();
            std::lock_guard lock(idsMutex);
            ids.push_back(m_ads->interstitial->id());
        }
        eng().step();
    }
    for (auto& p : producers) p.join();
    m_rt->settle();
    eng().stepFrames(3);

    const Census& c = census();
    EXPECT_EQ(c.intoGoneScene, 0);
    EXPECT_EQ(c.offMain.load(), 0);
    EXPECT_GT(net().droppedEvents(), 0) << "events for replaced interstitials were dropped";

    // Every reward the mobile video reported either paid (the first since the last show) or was
    // refused as a repeat; so it paid at most once per show, plus once before the first.
    const int rewardLines = m_log.countStartingWith("HandleRewardBasedVideoRewarded event received");
    const int repeats = m_log.count("warning: AdsDemoScript: the rewarded video reported its reward twice; paid once");
    EXPECT_GT(rewardLines, 100) << "the storm reached the handler";
    EXPECT_LE(rewardLines - repeats, rewardedResets + 1);
    const int videoShows = net().videoShows("rewardedVideo");
    EXPECT_LE(c.menuPayouts + c.levelPayouts, rewardedResets + 1 + videoShows);
    EXPECT_LE(c.levelAbandons, rewardedResets + videoShows);
    EXPECT_EQ(m_log.countStartingWith("error: "), 0);
}

TEST_F(EventStorm, FramesKeepComingWhileSdkThreadsKeepTheWorkerBusy) {
    // Each frame waits for the SDK work asked for before it. SDK threads that each keep a bounded
    // amount of work outstanding keep the worker busy without a break; the work they add after a
    // frame began must not keep that frame waiting.
    constexpr int kThreads = 8;
    constexpr int kOutstanding = 64;
    constexpr int kCapPerThread = 1000000; // seconds of the worker's time: reached only if frames waited
    std::atomic<bool> stop{false};
    std::atomic<int> reachedCap{0};
    std::atomic<int> posting{0}; // producers that have posted work at least once
    std::atomic<int64_t> ran{0};
    std::vector<std::atomic<int>> outstanding(kThreads);
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([&, t] {
            std::atomic<int>& mine = outstanding[static_cast<size_t>(t)];
            int n = 0;
            for (; n < kCapPerThread && !stop.load(); ++n) {
                while (mine.load() >= kOutstanding && !stop.load()) std::this_thread::yield();
                ++mine;
                m_rt->worker().post([&ran, &mine] {
                    ++ran;
                    --mine;
                });
                if (n == 0) ++posting;
            }
            if (n == kCapPerThread) ++reachedCap;
        });
    // On a busy machine the threads may not have run at all yet: the frames are stepped only once
    // every producer is keeping the worker busy.
    while (posting.load() < kThreads) std::this_thread::yield();
    const int64_t before = eng().frameCount();
    eng().stepFrames(120);
    const int64_t ranByTheLastFrame = ran.load();
    stop = true;
    for (auto& p : producers) p.join();
    m_rt->settle();
    EXPECT_EQ(eng().frameCount() - before, 120);
    EXPECT_EQ(reachedCap.load(), 0) << "the frames waited for work posted after they began";
    // Each frame waits for the work posted before it began, and work had been posted.
    EXPECT_GT(ranByTheLastFrame, 0) << "the frames ran the work posted before them";
}

TEST_F(EventStorm, WorkThatSdkTasksPostInTurnBelongsToTheFrameThatAskedForIt) {
    // The push service's device registration is such a chain: one task raises two changes.
    std::vector<int> ran;
    sdk::SdkWorker& w = m_rt->worker();
    w.post([&] {
        ran.push_back(1);
        w.post([&] {
            ran.push_back(2);
            w.post([&] { ran.push_back(3); });
        });
    });
    w.fence();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(EventStorm, ALongSessionKeepsTheNetworksRecordsToTheRecentOnes) {
    // Every level end asks for an interstitial, which makes an ad and destroys the one before: the
    // network must not keep all of them, nor every load and call, for the whole session.
    using Net = sdk::SimulatedAdNetwork;
    uint64_t first = m_ads->interstitial->id();
    for (int i = 0; i < 400; ++i) {
        m_ads->RequestInterstitial();
        eng().step();
    }
    const size_t live = 6 + 1 + 1; // the banner slots, the interstitial, the rewarded video
    EXPECT_LE(net().creations().size(), live + Net::kKeptDestroyed);
    EXPECT_EQ(net().loads().size(), Net::kKeptLoads);
    EXPECT_EQ(net().calls().size(), Net::kKeptCalls);
    // The newest are what is kept, in order.
    EXPECT_EQ(net().loads().back().adId, m_ads->interstitial->id());
    EXPECT_EQ(net().creations().back().id, m_ads->interstitial->id());
    EXPECT_TRUE(net().ad(m_ads->interstitial->id()).has_value());
    EXPECT_TRUE(net().ad(m_ads->bannerTop->id()).has_value()) << "live ads are all kept";
    EXPECT_FALSE(net().ad(first).has_value()) << "a long-destroyed ad is forgotten";
    // An event for a forgotten ad is dropped like one for any destroyed ad.
    int dropped = net().droppedEvents();
    m_log.clear();
    net().raiseEvent(first, AdEventKind::Closed);
    eng().step();
    EXPECT_EQ(net().droppedEvents(), dropped + 1);
    EXPECT_EQ(m_log.count("HandleInterstitialClosed event received"), 0);
}

TEST_F(EventStorm, EventsStillQueuedWhenTheGameEndsAreDroppedWithTheInstallation) {
    ASSERT_TRUE(eng().loadSceneNow("GamePlay"));
    eng().step();
    std::vector<uint64_t> ids = adIds();
    ids.push_back(m_ads->rewardBasedVideo->id());
    m_log.clear();
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([&, t] {
            for (int i = 0; i < 5000; ++i)
                net().raiseEvent(ids[static_cast<size_t>(i + t) % ids.size()], kKinds[static_cast<size_t>(i) % std::size(kKinds)],
                                 {"late", {"coins", 1}});
        });
    for (auto& p : producers) p.join();
    // The worker may still be handing them over; the game ends without another frame.
    m_engine.reset();
    EXPECT_EQ(census().levelPayouts + census().levelAbandons + census().menuPayouts, 0);
    EXPECT_EQ(m_log.countStartingWith("Handle"), 0) << "no handler ran after the game ended";
    EXPECT_EQ(sdk::SdkRuntime::current(), nullptr);
}

} // namespace
