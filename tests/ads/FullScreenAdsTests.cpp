#include "AdsFixture.h"

using namespace kb;
using namespace kb::test;
using game::AdsDemoScript;
using sdk::AdEventKind;
using sdk::AdFormat;
using sdk::LoadOutcome;
using sdk::ViewerAction;

namespace {

// Compared as a whole with the text of each toast, so any change of wording or spacing on one side
// makes the count zero.
const char* kNoVideo = "sorry!no video avalible";
// This line and the next begin with "QVTR", the prefix by which tests below pick lines from the
// log. Without it they would drop out of the comparison.
const char* kSkippedLine = "QVTR The ad Video was skipped before reaching the end.";
const char* kFailedLine = "QVTR The ad Video failed to be shown.";

class FullScreenAdsTest : public AdsFixture {
  protected:
    void SetUp() override {
        AdsFixture::SetUp();
        // Toasts are read through a static function rather than from the engine, so records of an
        // earlier test would otherwise be counted here.
        sdk::AndroidBridge::clearRecords();
    }
    // After the set-up: the second interstitial has loaded, the rewarded video and both placements too.
    void ready() {
        bootAndSetUp();
        // These frames let the loads started during the set-up finish. Tests that need an
        // interstitial still in flight call bootAndSetUp() instead.
        frames(6);
        ASSERT_TRUE(m_ads->interstitial->isLoaded());
        ASSERT_TRUE(m_ads->rewardBasedVideo->isLoaded());
    }
    int interstitialShows() { return net().ad(m_ads->interstitial->id())->showCalls; }
};

// ---- interstitials ----

TEST_F(FullScreenAdsTest, ShowMobileInterstitialWithNothingLoadedRequestsAndShowsNothingTwice) {
    bootAndSetUp();
    uint64_t first = m_ads->interstitial->id();
    // No frame has run since the set-up, so the interstitial is still loading. The call finds
    // nothing to show and replaces the request in flight.
    m_ads->ShowMobileInterstitial();
    uint64_t second = m_ads->interstitial->id();
    m_ads->ShowMobileInterstitial();
    EXPECT_NE(first, second);
    EXPECT_NE(second, m_ads->interstitial->id());
    EXPECT_TRUE(net().ad(first)->destroyed);
    EXPECT_TRUE(net().ad(second)->destroyed) << "the second request destroys the first";
    // Two requests come from the set-up and one from each of the two calls here. The logged line
    // appears three times, since the set-up writes it once.
    EXPECT_EQ(loadsOf(AdFormat::Interstitial), 4u);
    EXPECT_EQ(m_log.count("ShowMobileInterstitial called"), 3);
    // Time enough for the last request to load, which must not put it on the screen by itself.
    frames(60);
    EXPECT_FALSE(net().overlay().fullScreen);
}

TEST_F(FullScreenAdsTest, ALoadedInterstitialIsShownOnceAndTheNextCallAsksForAnother) {
    ready();
    uint64_t loaded = m_ads->interstitial->id();
    m_ads->ShowMobileInterstitial();
    EXPECT_EQ(net().ad(loaded)->showCalls, 1);
    ASSERT_TRUE(net().overlay().fullScreen);
    EXPECT_EQ(net().overlay().fullScreen->adId, loaded);
    // The show is recorded by the network at once, but the opened event waits for a frame.
    // Clearing in between leaves that event's line alone in the log.
    m_log.clear();
    eng().step();
    EXPECT_EQ(m_log.lines(), std::vector<std::string>{"HandleInterstitialOpened event received"});
    size_t before = loadsOf(AdFormat::Interstitial);
    // The first interstitial is still on screen, but it has been used and no longer counts as
    // loaded, so this call requests a new one instead of showing it again.
    m_ads->ShowMobileInterstitial();
    EXPECT_NE(m_ads->interstitial->id(), loaded);
    EXPECT_EQ(loadsOf(AdFormat::Interstitial), before + 1);
    EXPECT_EQ(net().ad(loaded)->showCalls, 1) << "shown once only";
}

TEST_F(FullScreenAdsTest, InterstitialEventsWriteTheirLines) {
    ready();
    m_ads->ShowMobileInterstitial();
    net().clickThrough();
    net().close();
    // Cleared after the three calls, not before them, to drop the line ShowMobileInterstitial()
    // writes itself. The events they raised are still waiting for the step, so none is lost.
    m_log.clear();
    eng().step();
    EXPECT_EQ(m_log.lines(), (std::vector<std::string>{"HandleInterstitialOpened event received",
                                                       "HandleInterstitialLeftApplication event received",
                                                       "HandleInterstitialClosed event received"}));
}

TEST_F(FullScreenAdsTest, InterstitialVideoMobileTriesTheVideoThenTheInterstitialThenAsks) {
    struct Case {
        const char* name;
        bool videoReady;
        bool interstitialLoaded;
        bool videoShown, interstitialShown, requested;
    };
    // The video comes first even when an interstitial is loaded. The interstitial is the second
    // choice, and a new request is made only when neither can be shown.
    const Case cases[] = {
        {"video ready", true, true, true, false, false},
        {"video ready, nothing loaded", true, false, true, false, false},
        {"interstitial loaded", false, true, false, true, false},
        {"neither", false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeEngine(m_content.path());
        // Makes the set-up install the SDK on the engine just created; the old pointer belongs to
        // the previous case.
        m_runtime = nullptr;
        bootAndSetUp();
        // Without these frames the interstitial is still in flight, which is how the cases with
        // nothing loaded are produced.
        if (c.interstitialLoaded) frames(6);
        net().setPlacementReady("video", c.videoReady);
        // Kept from before the call, because the manager may hold a different interstitial
        // afterwards.
        uint64_t inter = m_ads->interstitial->id();
        size_t loads = loadsOf(AdFormat::Interstitial);
        m_log.clear();
        m_ads->Interstitial_Video_Mobile();
        EXPECT_EQ(m_log.lines(), std::vector<std::string>{"Interstitial_Video_Mobile called"});
        EXPECT_EQ(net().videoShows("video"), c.videoShown ? 1 : 0);
        EXPECT_EQ(net().ad(inter)->showCalls, c.interstitialShown ? 1 : 0);
        EXPECT_EQ(loadsOf(AdFormat::Interstitial), loads + (c.requested ? 1 : 0));
        EXPECT_EQ(m_ads->interstitial->id() == inter, !c.requested)
            << "left alone unless a new one was needed";
        // Fails only if the old interstitial was destroyed in a case that asked for no new one. In
        // the "neither" case its destruction is allowed.
        EXPECT_FALSE(net().ad(inter)->destroyed && !c.requested);
    }
}

TEST_F(FullScreenAdsTest, TheVideoPlacementsResultOnlyLogs) {
    struct Case {
        ViewerAction viewer;
        std::vector<std::string> lines;
    };
    // A watched video leaves neither a log line nor a route. The other two outcomes leave one line
    // each, the same in both scenes.
    const Case cases[] = {
        {ViewerAction::Watch, {}},
        {ViewerAction::Skip, {kSkippedLine}},
        {ViewerAction::FailToShow, {kFailedLine}},
    };
    for (const char* scene : {"MainMenu", "GamePlay"})
        for (const Case& c : cases) {
            SCOPED_TRACE(scene);
            makeEngine(m_content.path());
            m_runtime = nullptr;
            ready();
            goTo(scene);
            // The viewer's behaviour is scripted before the show so that it is in place when the
            // view begins.
            net().scriptView({AdFormat::VideoAd, c.viewer});
            m_ads->Interstitial_Video_Mobile();
            m_log.clear();
            frames(240);
            std::vector<std::string> qvtr;
            // rfind with position 0 can match only at the start, so it works as a starts-with
            // test. Keeping "route:" lines too makes any call to a controller break the
            // comparison, even after a skip in GamePlay.
            for (auto& l : m_log.lines())
                if (l.rfind("QVTR", 0) == 0 || l.rfind("route:", 0) == 0) qvtr.push_back(l);
            EXPECT_EQ(qvtr, c.lines);
        }
}

// ---- rewarded videos: which source ----

TEST_F(FullScreenAdsTest, TheRewardedFallbackGoesVideoAdsThenMobileThenAToast) {
    struct Case {
        const char* name;
        bool videoReady;
        bool mobileLoaded;
        const char* expect; // "video", "mobile" or "toast"
    };
    const Case cases[] = {
        {"both ready", true, true, "video"},
        {"only video ads", true, false, "video"},
        {"only mobile", false, true, "mobile"},
        {"neither", false, false, "toast"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeEngine(m_content.path());
        m_runtime = nullptr;
        // A new engine does not empty the toast records, so each case clears them to count only
        // its own.
        sdk::AndroidBridge::clearRecords();
        // Installed by hand so that the no-fill can be scripted before the manager starts, because
        // the start is what loads the rewarded video.
        install();
        if (!c.mobileLoaded)
            net().scriptLoad({AdFormat::RewardedVideo, {}, LoadOutcome::noFill(), std::nullopt});
        bootAndSetUp();
        frames(6);
        net().setPlacementReady("rewardedVideo", c.videoReady);
        ASSERT_EQ(m_ads->rewardBasedVideo->isLoaded(), c.mobileLoaded);
        size_t rewardedLoads = loadsOf(AdFormat::RewardedVideo);
        // Set to true so that a reset can be noticed. Only the mobile show sets it back to false;
        // a video ads show and a toast leave it as it is.
        m_ads->RewardedAdRewarded = true;
        m_ads->Show_New_Rewarded_Video_Mobile();
        std::string expect = c.expect;
        EXPECT_EQ(net().videoShows("rewardedVideo"), expect == "video" ? 1 : 0);
        EXPECT_EQ(net().ad(rewardedId())->showCalls, expect == "mobile" ? 1 : 0);
        EXPECT_EQ(toasts(kNoVideo), expect == "toast" ? 1 : 0);
        EXPECT_EQ(m_ads->RewardedAdRewarded, expect != "mobile") << "a mobile show starts unpaid";
        EXPECT_EQ(loadsOf(AdFormat::RewardedVideo), rewardedLoads) << "no load is requested";
        EXPECT_EQ(net().overlay().fullScreen.has_value(), expect != "toast");
        if (expect == "toast") {
            // After the toast nothing may follow: in 600 frames no controller is called and no
            // rewarded video is requested.
            frames(600);
            EXPECT_EQ(allRoutes(), 0);
            EXPECT_EQ(loadsOf(AdFormat::RewardedVideo), rewardedLoads);
        }
    }
}

TEST_F(FullScreenAdsTest, ShowRewardBasedVideoShowsALoadedVideoOrLoadsOne) {
    install();
    // The scripted no-fill is used up by the load at the start, so the one requested below gets
    // the default outcome and succeeds.
    net().scriptLoad({AdFormat::RewardedVideo, {}, LoadOutcome::noFill(), std::nullopt});
    bootAndSetUp();
    size_t loads = loadsOf(AdFormat::RewardedVideo);
    // With nothing loaded this call only requests a video and does not show it on arrival. A
    // second call, after the load has finished, is needed for the show.
    m_ads->ShowRewardBasedVideo();
    EXPECT_EQ(loadsOf(AdFormat::RewardedVideo), loads + 1);
    EXPECT_EQ(net().loads().back().unitId, game::build::kRewardedVideoUnitId);
    frames(6);
    m_ads->ShowRewardBasedVideo();
    EXPECT_EQ(net().ad(rewardedId())->showCalls, 1);
}

// ---- rewarded videos: where the reward goes ----

TEST_F(FullScreenAdsTest, VideoAdsRewardedResultsAreRoutedByTheActiveScene) {
    struct Case {
        const char* scene;
        ViewerAction viewer;
        std::vector<std::string> lines; // routes and QVTR lines, in order
    };
    // In GamePlay a skip calls the controller first and logs afterwards, while in MainMenu it only
    // logs. A video that fails to be shown calls no controller in either scene.
    const Case cases[] = {
        {"MainMenu", ViewerAction::Watch, {"route: MenuController.FinishResultOfRewardMainMenu"}},
        {"MainMenu", ViewerAction::Skip, {kSkippedLine}},
        {"MainMenu", ViewerAction::FailToShow, {kFailedLine}},
        {"GamePlay", ViewerAction::Watch, {"route: level.RewardedvideoResult"}},
        {"GamePlay", ViewerAction::Skip, {"route: level.FailedCanvasShow", kSkippedLine}},
        {"GamePlay", ViewerAction::FailToShow, {kFailedLine}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(int(c.viewer)));
        makeEngine(m_content.path());
        m_runtime = nullptr;
        ready();
        goTo(c.scene);
        net().scriptView({AdFormat::VideoAd, c.viewer});
        m_ads->Show_New_Rewarded_Video_Mobile();
        m_log.clear();
        // Long enough for a scripted view to run to its end and for its result to be routed.
        frames(240);
        std::vector<std::string> got;
        for (auto& l : m_log.lines())
            if (l.rfind("QVTR", 0) == 0 || l.rfind("route:", 0) == 0) got.push_back(l);
        EXPECT_EQ(got, c.lines);
        EXPECT_EQ(net().ad(rewardedId())->showCalls, 0) << "the mobile video was not needed";
    }
}

TEST_F(FullScreenAdsTest, MobileRewardsAndClosesAreRoutedByTheActiveScene) {
    struct Case {
        const char* scene;
        ViewerAction viewer;
        std::vector<std::string> routes;
    };
    // Only the level has something to call when a video is abandoned: closing unpaid leads to
    // FailedCanvasShow in GamePlay and to nothing in MainMenu.
    const Case cases[] = {
        {"MainMenu", ViewerAction::Watch, {"route: MenuController.FinishResultOfRewardMainMenu"}},
        {"MainMenu", ViewerAction::Skip, {}},
        {"GamePlay", ViewerAction::Watch, {"route: level.RewardedvideoResult"}},
        {"GamePlay", ViewerAction::Skip, {"route: level.FailedCanvasShow"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + (c.viewer == ViewerAction::Watch ? " watched" : " skipped"));
        makeEngine(m_content.path());
        m_runtime = nullptr;
        ready();
        goTo(c.scene);
        // The video ads placement is preferred whenever it is ready, so it is switched off to make
        // the mobile video the one shown.
        net().setPlacementReady("rewardedVideo", false);
        net().scriptView({AdFormat::RewardedVideo, c.viewer});
        m_ads->Show_New_Rewarded_Video_Mobile();
        m_log.clear();
        frames(240);
        std::vector<std::string> got;
        for (auto& l : m_log.lines())
            if (l.rfind("route:", 0) == 0) got.push_back(l);
        EXPECT_EQ(got, c.routes);
        bool watched = c.viewer == ViewerAction::Watch;
        EXPECT_EQ(m_log.count("HandleRewardBasedVideoRewarded event received for 10 coins"), watched ? 1 : 0);
        EXPECT_EQ(m_log.count("HandleRewardBasedVideoClosed event received"), 1);
        EXPECT_EQ(m_log.count("HandleRewardBasedVideoOpened event received"), 1);
        EXPECT_EQ(m_log.count("HandleRewardBasedVideoStarted event received"), 1);
        // The flag keeps its value after the close and goes back to false only when another mobile
        // video is shown.
        EXPECT_EQ(m_ads->RewardedAdRewarded, watched);
        // This order is what keeps a watched video from failing the level: the close finds the
        // flag already set and so does not call FailedCanvasShow.
        if (watched) {
            EXPECT_LT(m_log.indexOf("HandleRewardBasedVideoRewarded event received for 10 coins"),
                      m_log.indexOf("HandleRewardBasedVideoClosed event received"));
        }
        // Closed: the next rewarded video is asked for at once.
        EXPECT_EQ(loadsOf(AdFormat::RewardedVideo), 2u);
        EXPECT_TRUE(m_ads->rewardBasedVideo->isLoaded());
        EXPECT_EQ(m_log.count("HandleRewardBasedVideoLoaded event received"), 1);
    }
}

TEST_F(FullScreenAdsTest, EveryMobileShowStartsUnpaidSoALaterAbandonedVideoStillFailsTheLevel) {
    ready();
    goTo("GamePlay");
    net().setPlacementReady("rewardedVideo", false);
    net().scriptView({AdFormat::RewardedVideo, ViewerAction::Watch});
    m_ads->Show_New_Rewarded_Video_Mobile();
    // Besides playing and closing the first video, these frames let its successor load, so the
    // second show has something to present.
    frames(240);
    EXPECT_EQ(routes("level.RewardedvideoResult"), 1);
    net().setPlacementReady("rewardedVideo", false);
    net().scriptView({AdFormat::RewardedVideo, ViewerAction::Skip});
    // The show sets the flag back to false. If the first payout were still recorded, closing this
    // video would look paid and the level would not be failed.
    m_ads->Show_New_Rewarded_Video_Mobile();
    frames(240);
    EXPECT_EQ(routes("level.FailedCanvasShow"), 1) << "the earlier payout does not count for this video";
    EXPECT_EQ(routes("level.RewardedvideoResult"), 1);
}

// ---- threads ----

TEST_F(FullScreenAdsTest, ARewardRaisedOnAnSdkThreadReachesTheControllerOnTheMainThread) {
    ready();
    goTo("MainMenu");
    net().setPlacementReady("rewardedVideo", false);
    net().scriptView({AdFormat::RewardedVideo, ViewerAction::Watch});
    m_ads->Show_New_Rewarded_Video_Mobile();
    frames(240);
    ASSERT_EQ(routeThreads().size(), 1u);
    EXPECT_EQ(routeThreads()[0], std::this_thread::get_id());
    // Shows that the event did start on the SDK's worker thread, so the matching main thread above
    // means it was handed over.
    EXPECT_EQ(net().lastRaiseThread(), m_runtime->worker().threadId());

    // An event raised from yet another thread waits for the main thread's frame.
    std::thread([&] { net().raiseEvent(rewardedId(), AdEventKind::Rewarded, {{}, {"coins", 5}}); }).join();
    // Without this the new reward would be taken for a repeat of the first and not be paid.
    // Changing it after the event was raised is still in time, because the event is handled in the
    // next step.
    m_ads->RewardedAdRewarded = false;
    eng().step();
    ASSERT_EQ(routeThreads().size(), 2u);
    EXPECT_EQ(routeThreads()[1], std::this_thread::get_id());
}

// ---- late, repeated and out-of-order events ----

TEST_F(FullScreenAdsTest, AResultThatArrivesAfterTheAskingSceneHasGoneGoesToWhateverSceneIsThere) {
    ready();
    goTo("GamePlay");
    net().setPlacementReady("rewardedVideo", false);
    // With Wait the video stays open until the test closes it, which leaves room to change scenes
    // while it plays.
    net().scriptView({AdFormat::RewardedVideo, ViewerAction::Wait});
    m_ads->Show_New_Rewarded_Video_Mobile();
    frames(60);
    goTo("Empty"); // no controller of either kind
    frames(140);
    net().close(); // played to the end: rewarded and closed
    frames(5);
    EXPECT_EQ(allRoutes(), 0) << "nothing to call, nothing called";
    EXPECT_EQ(m_log.count("HandleRewardBasedVideoClosed event received"), 1);

    // The second half repeats the scene change with the video ads source, which is chosen again
    // now that its placement is ready.
    net().setPlacementReady("rewardedVideo", true);
    net().scriptView({AdFormat::VideoAd, ViewerAction::Wait});
    m_ads->Show_New_Rewarded_Video_Mobile();
    frames(200);
    goTo("GamePlay 2"); // another level controller now
    // The target is looked up when the result arrives, not when the video was asked for. The label
    // "level2" in the route shows that the new scene's controller got it.
    net().close();
    eng().step();
    EXPECT_EQ(routes("level2.RewardedvideoResult"), 1);
    EXPECT_EQ(routes("level.RewardedvideoResult"), 0);
}

TEST_F(FullScreenAdsTest, EventsForAGoneAdManagerOrAReplacedInterstitialFindNothingToCall) {
    ready();
    goTo("GamePlay");
    // Saved first, because the request below destroys this interstitial and puts another in its
    // place.
    uint64_t old = m_ads->interstitial->id();
    m_ads->RequestInterstitial();
    net().raiseEvent(old, AdEventKind::Closed);
    m_log.clear();
    eng().step();
    EXPECT_EQ(m_log.count("HandleInterstitialClosed event received"), 0);
    // The late close belongs to a destroyed ad, so the network counts it as dropped and no handler
    // line is written.
    EXPECT_GE(net().droppedEvents(), 1);

    net().setPlacementReady("rewardedVideo", true);
    net().scriptView({AdFormat::VideoAd, ViewerAction::Wait});
    m_ads->Show_New_Rewarded_Video_Mobile();
    // Read now, because rewardedId() goes through m_ads, which must not be used once the manager
    // is destroyed.
    uint64_t rewarded = rewardedId();
    eng().destroy(&m_ads->gameObject());
    eng().step();
    // Ends the video that the manager started before it went. Its result then has no manager to
    // report to, so nothing is routed.
    net().close();
    net().raiseEvent(rewarded, AdEventKind::Rewarded, {{}, {"coins", 1}});
    net().raiseEvent(rewarded, AdEventKind::Closed);
    frames(5);
    EXPECT_EQ(allRoutes(), 0);
    EXPECT_EQ(m_log.countStartingWith("HandleRewardBasedVideo"), 0);
}

TEST_F(FullScreenAdsTest, ARepeatedRewardOrCloseIsNotPaidOrRoutedTwice) {
    for (const char* scene : {"MainMenu", "GamePlay"}) {
        SCOPED_TRACE(scene);
        makeEngine(m_content.path());
        m_runtime = nullptr;
        ready();
        goTo(scene);
        net().setPlacementReady("rewardedVideo", false);
        net().scriptView({AdFormat::RewardedVideo, ViewerAction::Wait});
        m_ads->Show_New_Rewarded_Video_Mobile();
        m_log.clear();
        // All five events are raised before a frame runs, so they are handled together. The first
        // reward pays and the other two only warn; the first close requests a new video and the
        // second requests nothing.
        for (int i = 0; i < 3; ++i)
            net().raiseEvent(rewardedId(), AdEventKind::Rewarded, {{}, {"coins", 10}});
        for (int i = 0; i < 2; ++i)
            net().raiseEvent(rewardedId(), AdEventKind::Closed);
        frames(2);
        // The closes add no route in GamePlay either, because the reward before them has already
        // set the flag.
        EXPECT_EQ(allRoutes(), 1);
        EXPECT_EQ(routes(std::string(scene) == "MainMenu" ? "MenuController.FinishResultOfRewardMainMenu"
                                                          : "level.RewardedvideoResult"),
                  1);
        EXPECT_EQ(
            m_log.count("warning: AdsDemoScript: the rewarded video reported its reward twice; paid once"),
            2);
        EXPECT_EQ(loadsOf(AdFormat::RewardedVideo), 2u) << "one reload for the one show";
    }
}

TEST_F(FullScreenAdsTest, ACloseBeforeTheRewardFailsTheLevelOnceAndPaysOnce) {
    ready();
    goTo("GamePlay");
    net().setPlacementReady("rewardedVideo", false);
    net().scriptView({AdFormat::RewardedVideo, ViewerAction::Wait});
    m_ads->Show_New_Rewarded_Video_Mobile();
    m_log.clear();
    // Handled in this order, the first close finds nothing paid and fails the level, and the
    // reward after it is still paid. The second close and the second reward then add no route,
    // which leaves two in all.
    net().raiseEvent(rewardedId(), AdEventKind::Closed);
    net().raiseEvent(rewardedId(), AdEventKind::Rewarded, {{}, {"coins", 10}});
    net().raiseEvent(rewardedId(), AdEventKind::Closed);
    net().raiseEvent(rewardedId(), AdEventKind::Rewarded, {{}, {"coins", 10}});
    frames(2);
    EXPECT_EQ(routes("level.FailedCanvasShow"), 1);
    EXPECT_EQ(routes("level.RewardedvideoResult"), 1);
    EXPECT_LT(m_log.indexOf("route: level.FailedCanvasShow"),
              m_log.indexOf("route: level.RewardedvideoResult"));
    EXPECT_EQ(allRoutes(), 2);
}

TEST_F(FullScreenAdsTest, TheRewardLineCarriesTheAmountInItsShortestFormAndTheType) {
    ready();
    // This scene has no controllers, so the rewards below leave their log line without calling
    // anything.
    goTo("Empty");
    struct Case {
        double amount;
        const char* type;
        const char* line;
    };
    // Whole amounts carry no decimals, 2.5 and 0.1 keep just the digits they need, and 1e21 is
    // written with an exponent, a capital E and a plus sign.
    for (Case c : {Case{10, "coins", "HandleRewardBasedVideoRewarded event received for 10 coins"},
                   {2.5, "gems", "HandleRewardBasedVideoRewarded event received for 2.5 gems"},
                   {0.1, "x", "HandleRewardBasedVideoRewarded event received for 0.1 x"},
                   {1e21, "big", "HandleRewardBasedVideoRewarded event received for 1E+21 big"}}) {
        // Makes every pass count as a first reward rather than a repeat of the one before.
        m_ads->RewardedAdRewarded = false;
        net().raiseEvent(rewardedId(), AdEventKind::Rewarded, {{}, {c.type, c.amount}});
        eng().step();
        EXPECT_TRUE(m_log.contains(c.line)) << c.line;
    }
}

TEST_F(FullScreenAdsTest, TheOtherRewardedVideoEventsWriteTheirLines) {
    ready();
    goTo("Empty");
    m_log.clear();
    net().raiseEvent(rewardedId(), AdEventKind::LeftApplication);
    // The first member of the braces is the message that the logged line repeats; the second, the
    // reward, stays empty because a failed load has none.
    net().raiseEvent(rewardedId(), AdEventKind::FailedToLoad, {"Timeout", {}});
    // No video has been shown. The handlers are attached from the start, so both events are heard
    // anyway, in the order they were raised.
    eng().step();
    EXPECT_EQ(m_log.lines(), (std::vector<std::string>{
                                 "HandleRewardBasedVideoLeftApplication event received",
                                 "HandleRewardBasedVideoFailedToLoad event received with message: Timeout"}));
}

} // namespace
