/*
 * Drives the simulated ad network through the ad classes a game would use and checks which events
 * come back, in what order, in which frame and on which thread. A test installs a configuration
 * first, creates ads, attaches a tape to them, then steps frames; events wait in a queue until a
 * step hands them to the handlers on the main thread. Time is counted in frames of 1/60 s, so
 * latencies and video lengths are checked to the frame. Later fixtures build on the first: one
 * collects video results, the next adds limits on how often interstitials may fill.
 */
#include "SdkFixture.h"

#include "sdk/BannerView.h"
#include "sdk/InterstitialAd.h"
#include "sdk/MobileAds.h"
#include "sdk/RewardBasedVideoAd.h"
#include "sdk/VideoAds.h"

#include <algorithm>
#include <optional>
#include <thread>

using namespace kb;
using namespace kb::test;
using sdk::AdFormat;
using sdk::FillMode;
using sdk::LoadOutcome;
using sdk::ShowResult;
using sdk::ViewerAction;

namespace {

// Writes every event of an ad to a list, with the frame and the thread it arrived on.
struct EventTape {
    // The three lists run in parallel: entry i of each describes the same event.
    std::vector<std::string> events;
    std::vector<int64_t> frames;
    std::vector<std::thread::id> threads;
    // Declared last and so destroyed first: the handlers are released before the lists they write
    // to. They also hold this tape's address, so a tape must stay where it is once it watches an
    // ad.
    std::vector<sdk::Subscription> heard; // released with the tape
    void add(std::string e) {
        events.push_back(std::move(e));
        // Read from the current engine while the handler runs, so this is the frame of delivery,
        // not the frame in which the event was raised.
        frames.push_back(Engine::current()->frameCount());
        threads.push_back(std::this_thread::get_id());
    }
    template <class Ad> void watch(Ad& ad) {
        heard.push_back(ad.onAdLoaded().subscribe([this](const sdk::AdEventArgs&) { add("loaded"); }));
        // The message becomes part of the entry, so one string comparison checks both that the
        // load failed and why, as in "failed:No fill".
        heard.push_back(
            ad.onAdFailedToLoad().subscribe([this](const sdk::AdFailedToLoadEventArgs& a) { add("failed:" + a.message); }));
        heard.push_back(ad.onAdOpening().subscribe([this](const sdk::AdEventArgs&) { add("opening"); }));
        heard.push_back(ad.onAdClosed().subscribe([this](const sdk::AdEventArgs&) { add("closed"); }));
        heard.push_back(ad.onAdLeavingApplication().subscribe([this](const sdk::AdEventArgs&) { add("left"); }));
    }
    // Adds the two events that only a rewarded ad has to the common five, on the same tape, so
    // their order relative to opening and closed can be checked.
    void watchRewarded(sdk::RewardBasedVideoAd& ad) {
        watch(ad);
        heard.push_back(ad.onAdStarted().subscribe([this](const sdk::AdEventArgs&) { add("started"); }));
        heard.push_back(ad.onAdRewarded().subscribe([this](const sdk::Reward& r) {
            // The amount is cut to a whole number to give a stable text such as
            // "rewarded:coins:10".
            add("rewarded:" + r.type + std::string(":") + std::to_string(int(r.amount)));
        }));
    }
};

// A request whose content does not matter to the test. PacedNetworkTest has a member of the same
// name, which hides this function inside that fixture's tests.
sdk::AdRequest request() { return sdk::AdRequest::Builder().addKeyword("test").build(); }

class AdNetworkTest : public SdkFixture {
  protected:
    // With viewer false nobody acts on a full-screen ad, so it stays up until the test skips,
    // closes or destroys it. Tests that write frames(6) count on the load latency that forTests()
    // sets; changing it there shifts their expected frames.
    sdk::SdkConfig config(FillMode fill = FillMode::Watch, bool viewer = false) {
        auto c = sdk::SdkConfig::forTests();
        c.adFill = fill;
        c.simulatedViewer = viewer;
        return c;
    }
    // Loads `ad` and steps until the latency has passed.
    template <class Ad> void loadNow(Ad& ad) {
        // Takes the number of frames from the installed configuration, so install must have run
        // before. On return the answer has been delivered, unless a script gave this load a
        // different outcome or latency.
        ad.loadAd(request());
        frames(rt().config().loadLatencyFrames);
    }
};

// ---- loads ----

TEST_F(AdNetworkTest, ALoadCompletesAfterItsLatencyAndNotAFrameBefore) {
    install(config());
    sdk::InterstitialAd ad("unit/1");
    EventTape tape;
    tape.watch(ad);
    ad.loadAd(request());
    // One frame short of the latency of 6. Checking here and again a frame later pins the answer
    // to exactly one frame.
    frames(5);
    EXPECT_TRUE(tape.events.empty());
    EXPECT_FALSE(ad.isLoaded());
    frames(1);
    EXPECT_EQ(tape.events, (std::vector<std::string>{"loaded"}));
    EXPECT_EQ(tape.frames[0], 6);
    EXPECT_TRUE(ad.isLoaded());
}

// The frame waits for the SDK worker only when the worker has work: quiet frames move the clock
// without it, and a load still completes in the frame its latency ends.
TEST_F(AdNetworkTest, QuietFramesDoNotWaitForTheWorker) {
    install(config());
    // 100 frames at 1/60 s put the clock at about 1.667 s without one exchange with the worker.
    frames(100);
    EXPECT_EQ(rt().roundTrips(), 0);
    EXPECT_NEAR(net().now(), 100.0 / 60, 1e-5); // the clock still moves

    sdk::InterstitialAd ad("unit/1");
    EventTape tape;
    tape.watch(ad);
    ad.loadAd(request());
    frames(6);
    EXPECT_EQ(tape.events, (std::vector<std::string>{"loaded"}));
    EXPECT_EQ(tape.frames[0], 106);
    // The frame the load was asked in (when the worker had not yet taken it) and the one it ends in.
    EXPECT_GE(rt().roundTrips(), 1);
    // Whether the first exchange happens depends on how soon the worker picks up the load, so the
    // count is a range and not one number.
    EXPECT_LE(rt().roundTrips(), 2);
    const int64_t afterLoad = rt().roundTrips();
    frames(100);
    EXPECT_EQ(rt().roundTrips(), afterLoad);
}

TEST_F(AdNetworkTest, TheFillModeDecidesEveryLoadOfEveryFormat) {
    struct Case {
        FillMode mode;
        std::string expected;
    };
    const Case cases[] = {
        {FillMode::Watch, "loaded"},
        {FillMode::Skip, "loaded"},
        {FillMode::Fail, std::string("failed:") + sdk::SimulatedAdNetwork::kFailMessage},
        {FillMode::None, "failed:No fill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sdk::fillModeName(c.mode));
        // Each mode gets a new engine and a new installation, so no load or event of the previous
        // mode can reach this one. The rewarded ad belongs to the engine and is therefore fetched
        // again after this.
        makeEngine(m_content.path());
        install(config(c.mode));
        sdk::BannerView banner("unit/b", sdk::AdSize::Banner, sdk::AdPosition::Top);
        sdk::InterstitialAd inter("unit/i");
        auto rewarded = sdk::RewardBasedVideoAd::of(eng());
        EventTape tb, ti, tr;
        tb.watch(banner);
        ti.watch(inter);
        tr.watchRewarded(*rewarded);
        banner.loadAd(request());
        inter.loadAd(request());
        rewarded->loadAd(request(), "unit/r");
        frames(6);
        EXPECT_EQ(tb.events, std::vector<std::string>{c.expected});
        EXPECT_EQ(ti.events, std::vector<std::string>{c.expected});
        EXPECT_EQ(tr.events, std::vector<std::string>{c.expected});
        // Watch and Skip both fill; they differ only later, in how the simulated viewer treats a
        // rewarded video.
        EXPECT_EQ(inter.isLoaded(), c.expected == "loaded");
        EXPECT_EQ(rewarded->isLoaded(), c.expected == "loaded");
    }
}

TEST_F(AdNetworkTest, AScriptedLoadOverridesTheModeForTheCallItMatchesOnly) {
    install(config(FillMode::Watch));
    // Matches by format and unit and answers after 2 frames instead of 6. Both "two" and "three"
    // fit it, but it serves a single load, so "three", asked later, falls back to the fill mode
    // and loads at frame 2 + 4 = 6.
    net().scriptLoad({AdFormat::Interstitial, "unit/two", LoadOutcome::fail("scripted failure"), 2});
    sdk::InterstitialAd one("unit/one"), two("unit/two"), three("unit/two");
    EventTape t1, t2, t3;
    t1.watch(one);
    t2.watch(two);
    t3.watch(three);
    one.loadAd(request());
    two.loadAd(request());
    three.loadAd(request());
    frames(2);
    EXPECT_TRUE(t1.events.empty());
    EXPECT_EQ(t2.events, std::vector<std::string>{"failed:scripted failure"})
        << "its own latency of 2 frames";
    frames(4);
    EXPECT_EQ(t1.events, std::vector<std::string>{"loaded"}) << "unit/one did not match";
    EXPECT_EQ(t3.events, std::vector<std::string>{"loaded"}) << "the script was used up by the first match";
}

TEST_F(AdNetworkTest, ALoadThatNeverAnswersStaysLoading) {
    install(config());
    // Neither a format nor a latency is given, and the script still applies to the interstitial
    // loaded below.
    net().scriptLoad({std::nullopt, {}, LoadOutcome::never(), std::nullopt});
    sdk::InterstitialAd ad("unit/1");
    EventTape tape;
    tape.watch(ad);
    ad.loadAd(request());
    // Ten seconds, a hundred times the usual latency, so silence here is not just a late answer.
    frames(600);
    EXPECT_TRUE(tape.events.empty());
    EXPECT_EQ(net().ad(ad.id())->state, sdk::AdLoadState::Loading);
}

TEST_F(AdNetworkTest, EveryLoadIsRecordedWithItsUnitAndRequest) {
    install(config());
    sdk::BannerView b("unit/b", sdk::AdSize::MediumRectangle, sdk::AdPosition::BottomRight);
    auto r = request();
    b.loadAd(r);
    sdk::RewardBasedVideoAd::of(eng())->loadAd(r, "unit/rewarded");
    // Read without stepping a frame: a load is on record as soon as it is asked for, before it has
    // an answer.
    auto loads = net().loads();
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].adId, b.id());
    EXPECT_EQ(loads[0].unitId, "unit/b");
    // Serials differ from one built request to the next, so equal serials show that this very
    // request arrived and not one with the same settings.
    EXPECT_EQ(loads[0].request.serial(), r.serial());
    EXPECT_EQ(loads[1].format, AdFormat::RewardedVideo);
    EXPECT_EQ(loads[1].unitId, "unit/rewarded");
}

// ---- threads and handles ----

TEST_F(AdNetworkTest, EventsAreRaisedOnTheWorkerAndHandledOnTheMainThread) {
    install(config());
    sdk::InterstitialAd ad("unit/1");
    EventTape tape;
    tape.watch(ad);
    loadNow(ad);
    ASSERT_EQ(tape.events.size(), 1u);
    EXPECT_EQ(tape.threads[0], std::this_thread::get_id());
    // The tape knows only the thread a handler ran on; the network keeps the thread that raised
    // the event, so the two ends of the hand-over are checked separately.
    EXPECT_EQ(net().lastRaiseThread(), rt().worker().threadId());
    // In the main loop (the page) the worker is this thread.
    if (kWorkerModeUnderTest == sdk::WorkerMode::OwnThread) {
        EXPECT_NE(net().lastRaiseThread(), std::this_thread::get_id());
    }
}

TEST_F(AdNetworkTest, EventsRaisedFromAnyThreadReachTheHandlerOnTheMainThread) {
    install(config());
    sdk::InterstitialAd ad("unit/1");
    EventTape tape;
    tape.watch(ad);
    // The join makes sure the event has been raised before the next check, so an empty tape shows
    // that it is queued and not that the thread was slow. The ad needs no load for this.
    std::thread([&] { net().raiseEvent(ad.id(), sdk::AdEventKind::Closed); }).join();
    EXPECT_TRUE(tape.events.empty()) << "not before the main thread drains";
    eng().step();
    ASSERT_EQ(tape.events, std::vector<std::string>{"closed"});
    EXPECT_EQ(tape.threads[0], std::this_thread::get_id());
}

TEST_F(AdNetworkTest, EventsForADestroyedOrFreedAdAreDropped) {
    install(config());
    auto ad = std::make_unique<sdk::InterstitialAd>("unit/1");
    EventTape tape;
    tape.watch(*ad);
    ad->loadAd(request());
    ad->destroy();
    // Past the latency of 6 frames, so the load would have answered by now had the ad lived.
    frames(10);
    EXPECT_TRUE(tape.events.empty()) << "a destroyed ad's load never reports";
    uint64_t id = ad->id();
    net().raiseEvent(id, sdk::AdEventKind::Closed);
    eng().step();
    EXPECT_TRUE(tape.events.empty());
    // Counts only the Closed raised by hand. The load cancelled by destroy adds nothing, or this
    // would be 2.
    EXPECT_EQ(net().droppedEvents(), 1);

    auto freed = std::make_unique<sdk::BannerView>("unit/b", sdk::AdSize::Banner, sdk::AdPosition::Top);
    bool heard = false;
    // The subscription outlives the banner on purpose: if the handler stays silent, it is because
    // the event was dropped and not because nobody was listening any more.
    sdk::Subscription listening = freed->onAdLoaded().subscribe([&](const sdk::AdEventArgs&) { heard = true; });
    freed->loadAd(request());
    uint64_t bid = freed->id();
    net().raiseEvent(bid, sdk::AdEventKind::Loaded); // queued while the banner lives
    freed.reset();
    // Long enough for both the queued event and the pending load. Only the queued one raises the
    // count of drops, from 1 to 2.
    frames(10);
    EXPECT_FALSE(heard);
    EXPECT_EQ(net().droppedEvents(), 2);
    // The network keeps its record of an ad after the object is gone and marks it destroyed.
    EXPECT_TRUE(net().ad(bid)->destroyed);
}

TEST_F(AdNetworkTest, AdsOfAnEarlierInstallationAreIgnored) {
    install(config());
    sdk::InterstitialAd old("unit/old");
    makeEngine(m_content.path());
    install(config());
    // This handle belongs to the first installation, while net() is now the second. Its calls must
    // neither reach the new network nor create an ad there.
    old.loadAd(request());
    old.show();
    EXPECT_TRUE(net().loads().empty());
    EXPECT_FALSE(net().ad(old.id()).has_value());
}

// ---- banners ----

TEST_F(AdNetworkTest, TheOverlayListsLiveBannersInCreationOrderWithSlotAndState) {
    install(config());
    sdk::BannerView top("unit/top", sdk::AdSize::Banner, sdk::AdPosition::Top);
    sdk::BannerView rect(sdk::MobileAds::kTestBannerUnitId, sdk::AdSize::MediumRectangle,
                         sdk::AdPosition::BottomLeft);
    sdk::BannerView gone("unit/gone", sdk::AdSize::Banner, sdk::AdPosition::Bottom);
    // Three different lives: one banner loaded but never shown, one shown but never loaded, one
    // destroyed. Loaded and visible are separate flags, and only destroying a banner takes it off
    // the list.
    top.loadAd(request());
    rect.show();
    gone.destroy();
    frames(6);
    auto o = net().overlay();
    ASSERT_EQ(o.banners.size(), 2u);
    EXPECT_EQ(o.banners[0].id, top.id());
    EXPECT_EQ(o.banners[0].size, sdk::AdSize::Banner);
    EXPECT_EQ(o.banners[0].position, sdk::AdPosition::Top);
    EXPECT_FALSE(o.banners[0].visible);
    EXPECT_TRUE(o.banners[0].loaded);
    EXPECT_FALSE(o.banners[0].testAd);
    EXPECT_EQ(o.banners[1].size, (sdk::AdSize{300, 250}));
    EXPECT_EQ(o.banners[1].position, sdk::AdPosition::BottomLeft);
    EXPECT_TRUE(o.banners[1].visible) << "shown before any load: an empty slot";
    EXPECT_FALSE(o.banners[1].loaded);
    EXPECT_TRUE(o.banners[1].testAd);
    // What they show: the game's own cross-promotion, and a plain test ad for the test unit.
    EXPECT_EQ(o.banners[0].creative.title, "Kerbloom");
    EXPECT_EQ(o.banners[1].creative.title, "Test Ad");
    EXPECT_FALSE(o.fullScreen);
    rect.hide();
    EXPECT_FALSE(net().overlay().banners[1].visible);
    // The counters record calls to show and hide, so they keep their values after the banner is
    // hidden again.
    EXPECT_EQ(net().ad(rect.id())->showCalls, 1);
    EXPECT_EQ(net().ad(rect.id())->hideCalls, 1);
}

TEST_F(AdNetworkTest, ABannerClickOpensLeavesAndCloses) {
    install(config());
    sdk::BannerView b("unit/b", sdk::AdSize::Banner, sdk::AdPosition::Top);
    EventTape tape;
    tape.watch(b);
    loadNow(b);
    // The banner has loaded by now, so the refusal comes from its being hidden: a load alone does
    // not show it.
    EXPECT_FALSE(net().clickBanner(b.id())) << "hidden banners take no clicks";
    b.show();
    EXPECT_TRUE(net().clickBanner(b.id()));
    eng().step();
    // One click raises all three events at once, and a single step delivers them in the order they
    // were raised.
    EXPECT_EQ(tape.events, (std::vector<std::string>{"loaded", "opening", "left", "closed"}));
}

// ---- full-screen ads ----

TEST_F(AdNetworkTest, AnInterstitialIsUsedUpByItsShowAndTheViewerClosesItAfterASecond) {
    install(config(FillMode::Watch, true));
    sdk::InterstitialAd ad("unit/i");
    EventTape tape;
    tape.watch(ad);
    loadNow(ad);
    ad.show();
    // False straight after the call, with no frame stepped: a second show would need a new load.
    EXPECT_FALSE(ad.isLoaded());
    auto o = net().overlay();
    ASSERT_TRUE(o.fullScreen);
    EXPECT_EQ(o.fullScreen->format, AdFormat::Interstitial);
    EXPECT_EQ(o.fullScreen->name, "unit/i");
    EXPECT_EQ(o.fullScreen->creative.title, "Kerbloom");
    EXPECT_FALSE(o.fullScreen->creative.body.empty());
    EXPECT_NEAR(o.fullScreen->secondsLeft, 1.0, 1e-6);
    frames(30);
    // 30 frames are half of the one second the viewer waits. The 60th frame takes the ad down and
    // delivers closed in the same step.
    EXPECT_NEAR(net().overlay().fullScreen->secondsLeft, 0.5, 1e-3);
    frames(30);
    EXPECT_FALSE(net().overlay().fullScreen);
    EXPECT_EQ(tape.events, (std::vector<std::string>{"loaded", "opening", "closed"}));
}

TEST_F(AdNetworkTest, AShowBeforeTheLoadOrDuringAnotherAdIsIgnored) {
    LogCapture log;
    // No viewer, so the first ad is still on screen when the second one asks to be shown.
    install(config(FillMode::Watch, false));
    sdk::InterstitialAd a("unit/a"), b("unit/b");
    EventTape ta, tb;
    ta.watch(a);
    tb.watch(b);
    a.show();
    eng().step();
    EXPECT_TRUE(ta.events.empty());
    EXPECT_EQ(log.countStartingWith("warning: mobile ads: show of an interstitial that has not loaded"), 1);
    a.loadAd(request());
    // The other load was asked for in the same frame, so waiting out this latency covers both.
    loadNow(b);
    a.show();
    b.show();
    eng().step();
    EXPECT_EQ(ta.events, (std::vector<std::string>{"loaded", "opening"}));
    EXPECT_EQ(tb.events, (std::vector<std::string>{"loaded"}));
    EXPECT_TRUE(log.contains("warning: mobile ads: another full-screen ad is on screen; show ignored"));
}

TEST_F(AdNetworkTest, TheViewerWatchesARewardedVideoToItsRewardThenCloses) {
    install(config(FillMode::Watch, true));
    auto ad = sdk::RewardBasedVideoAd::of(eng());
    EventTape tape;
    tape.watchRewarded(*ad);
    ad->loadAd(request(), "unit/r");
    frames(6);
    ad->show();
    // A rewarded video runs 3 s, or 180 frames. One frame before the end, 1/60 s is left and no
    // reward has been given.
    frames(179);
    auto o = net().overlay();
    ASSERT_TRUE(o.fullScreen);
    EXPECT_TRUE(o.fullScreen->rewarded);
    EXPECT_EQ(o.fullScreen->name, "unit/r");
    EXPECT_NEAR(o.fullScreen->secondsLeft, 1.0 / 60, 1e-3);
    EXPECT_EQ(tape.events, (std::vector<std::string>{"loaded", "opening", "started"}));
    frames(1);
    // The reward comes before closed, so a game that acts on closed already knows whether it was
    // earned.
    EXPECT_EQ(tape.events,
              (std::vector<std::string>{"loaded", "opening", "started", "rewarded:coins:10", "closed"}));
    EXPECT_FALSE(net().overlay().fullScreen);
}

TEST_F(AdNetworkTest, ASkippingViewerClosesARewardedVideoAfterASecondWithoutReward) {
    install(config(FillMode::Skip, true));
    auto ad = sdk::RewardBasedVideoAd::of(eng());
    EventTape tape;
    tape.watchRewarded(*ad);
    ad->loadAd(request(), "unit/r");
    frames(6);
    ad->show();
    frames(60);
    EXPECT_EQ(tape.events, (std::vector<std::string>{"loaded", "opening", "started", "closed"}));
    // Runs well past the 180 frames of the full video, to show that a skipped one does not pay its
    // reward late.
    frames(300);
    EXPECT_EQ(tape.events.size(), 4u);
}

TEST_F(AdNetworkTest, WithNobodyWatchingTheUiEndsTheAd) {
    install(config(FillMode::Watch, false));
    auto ad = sdk::RewardBasedVideoAd::of(eng());
    EventTape tape;
    tape.watchRewarded(*ad);
    ad->loadAd(request(), "unit/r");
    frames(6);
    ad->show();
    // More than three times the length of the video. It ends but stays on screen, because without
    // a viewer only the UI can take it down.
    frames(600);
    ASSERT_TRUE(net().overlay().fullScreen) << "waits for the player";
    EXPECT_TRUE(net().overlay().fullScreen->finished);
    EXPECT_FALSE(net().skip()) << "nothing to skip once the video has ended";
    EXPECT_TRUE(net().close());
    // The first close has emptied the screen, so a second has nothing to act on and raises no
    // second closed event.
    EXPECT_FALSE(net().close());
    eng().step();
    EXPECT_EQ(tape.events,
              (std::vector<std::string>{"loaded", "opening", "started", "rewarded:coins:10", "closed"}));

    ad->loadAd(request(), "unit/r");
    frames(6);
    ad->show();
    // Half a second into the second showing, where skip still works because the video has not
    // ended.
    frames(30);
    EXPECT_TRUE(net().skip());
    eng().step();
    EXPECT_EQ(tape.events.back(), "closed");
    // The tape covers both showings, so a total of one means the first paid and the second did
    // not.
    EXPECT_EQ(std::count(tape.events.begin(), tape.events.end(), "rewarded:coins:10"), 1)
        << "skipped: no second reward";
}

TEST_F(AdNetworkTest, AScriptedViewerActsOnTheShowItMatches) {
    install(config(FillMode::Watch, true));
    // Overrides the Watch viewer for the next rewarded video. The ad opens and closes without
    // started, so a game cannot rely on started coming between them.
    net().scriptView({AdFormat::RewardedVideo, ViewerAction::FailToShow});
    auto ad = sdk::RewardBasedVideoAd::of(eng());
    EventTape tape;
    tape.watchRewarded(*ad);
    ad->loadAd(request(), "unit/r");
    frames(6);
    ad->show();
    eng().step();
    EXPECT_EQ(tape.events, (std::vector<std::string>{"loaded", "opening", "closed"}));
    EXPECT_FALSE(net().overlay().fullScreen);
}

TEST_F(AdNetworkTest, AClickThroughLeavesTheApplication) {
    install(config(FillMode::Watch, false));
    sdk::InterstitialAd ad("unit/i");
    EventTape tape;
    tape.watch(ad);
    loadNow(ad);
    // The ad has loaded but is not on screen, so there is nothing to click.
    EXPECT_FALSE(net().clickThrough());
    ad.show();
    EXPECT_TRUE(net().clickThrough());
    eng().step();
    // No closed event: a click-through raises left and leaves the ad up.
    EXPECT_EQ(tape.events, (std::vector<std::string>{"loaded", "opening", "left"}));
}

TEST_F(AdNetworkTest, DestroyingAnAdOnScreenTakesItOffQuietly) {
    install(config(FillMode::Watch, true));
    sdk::InterstitialAd ad("unit/i");
    EventTape tape;
    tape.watch(ad);
    loadNow(ad);
    ad.show();
    // Destroyed in the same frame as the show, while its opening event is still queued. That event
    // is then dropped with the ad.
    ad.destroy();
    // Twice the 60 frames after which the viewer would have closed it, so a late closed event
    // would show up.
    frames(120);
    EXPECT_FALSE(net().overlay().fullScreen);
    EXPECT_EQ(tape.events, (std::vector<std::string>{"loaded"})) << "its opening was dropped too";
}

// ---- video ads ----

class VideoAdsTest : public AdNetworkTest {
  protected:
    // Results in the order the callbacks ran. A test that installs more than once has to clear it
    // between cases.
    std::vector<ShowResult> results;
    // The callback writes into this fixture, so it suits shows that are answered before the test
    // ends.
    sdk::ShowOptions collect() {
        return {[this](ShowResult r) { results.push_back(r); }};
    }
};

TEST_F(VideoAdsTest, PlacementsAreReadyAfterInitialisationAndTheLatency) {
    install(config(FillMode::Watch));
    EXPECT_FALSE(sdk::VideoAds::isReady("video"));
    // The latency runs from here and not from install: until this call no placement is being
    // fetched.
    sdk::VideoAds::initialize("1234567", true);
    EXPECT_TRUE(net().videoInitialized());
    EXPECT_EQ(net().videoGameId(), "1234567");
    EXPECT_TRUE(net().videoTestMode());
    frames(5);
    EXPECT_FALSE(sdk::VideoAds::isReady("rewardedVideo"));
    frames(1);
    EXPECT_TRUE(sdk::VideoAds::isReady("video"));
    EXPECT_TRUE(sdk::VideoAds::isReady("rewardedVideo"));
    EXPECT_FALSE(sdk::VideoAds::isReady("Video")) << "placement names compare exactly";
}

TEST_F(VideoAdsTest, FailingOrEmptyNetworksHaveNothingReady) {
    for (FillMode mode : {FillMode::Fail, FillMode::None}) {
        makeEngine(m_content.path());
        install(config(mode));
        sdk::VideoAds::initialize("1234567", false);
        // Ten times the latency, so a placement that is not ready has been refused and is not
        // merely late.
        frames(60);
        EXPECT_FALSE(sdk::VideoAds::isReady("video")) << sdk::fillModeName(mode);
        EXPECT_FALSE(sdk::VideoAds::isReady("rewardedVideo")) << sdk::fillModeName(mode);
    }
}

TEST_F(VideoAdsTest, TheViewerDecidesTheResultAndTheCallbackRunsOnceOnTheMainThread) {
    struct Case {
        FillMode mode;
        const char* placement;
        // Counted from the show: 3 s for a rewarded video watched to its end, 1 s for the others.
        int framesToResult;
        ShowResult result;
    };
    const Case cases[] = {
        {FillMode::Watch, "rewardedVideo", 180, ShowResult::Finished},
        {FillMode::Watch, "video", 60, ShowResult::Finished},
        {FillMode::Skip, "rewardedVideo", 60, ShowResult::Skipped},
        {FillMode::Skip, "video", 60, ShowResult::Finished}, // only rewarded videos get skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(sdk::fillModeName(c.mode)) + " " + c.placement);
        makeEngine(m_content.path());
        install(config(c.mode, true));
        results.clear();
        sdk::VideoAds::initialize("1234567", false);
        frames(6);
        std::thread::id on;
        // Uses its own callback instead of collect() because it also has to note the thread it
        // runs on.
        sdk::VideoAds::show(c.placement, {[&](ShowResult r) {
                                results.push_back(r);
                                on = std::this_thread::get_id();
                            }});
        EXPECT_FALSE(sdk::VideoAds::isReady(c.placement)) << "used up by the show";
        // Stops a frame before the result is due, then steps once more, which fixes the result to
        // one frame.
        frames(c.framesToResult - 1);
        EXPECT_TRUE(results.empty());
        frames(1);
        EXPECT_EQ(results, std::vector<ShowResult>{c.result});
        EXPECT_EQ(on, std::this_thread::get_id());
        EXPECT_FALSE(net().close()) << "nothing left on screen";
        // Leaves time for a wrong second callback and for the placement's next fetch, which needs
        // only the latency.
        frames(120);
        EXPECT_EQ(results.size(), 1u);
        EXPECT_TRUE(sdk::VideoAds::isReady(c.placement)) << "the placement fetches its next ad";
        // The ad fetched afterwards is ready but has not been shown, so the count stays at one.
        EXPECT_EQ(net().videoShows(c.placement), 1);
    }
}

TEST_F(VideoAdsTest, AShowThatCannotHappenFailsAtOnce) {
    install(config(FillMode::Watch, true));
    sdk::VideoAds::show("video", collect()); // not initialised
    sdk::VideoAds::initialize("1234567", false);
    sdk::VideoAds::show("video", collect()); // not ready yet
    frames(6);
    // Placed after the wait so that it meets a placement that is ready; the two shows above fail
    // earlier, for want of initialisation and of a loaded ad.
    net().scriptView({AdFormat::VideoAd, ViewerAction::FailToShow});
    sdk::VideoAds::show("video", collect()); // the show fails
    sdk::VideoAds::show("nowhere", collect());
    eng().step();
    // Four shows, four different reasons, one answer each: a caller waiting for its callback gets
    // one even when nothing could be shown.
    EXPECT_EQ(results, std::vector<ShowResult>(4, ShowResult::Failed));
    EXPECT_TRUE(sdk::VideoAds::isReady("video")) << "a failed show does not use the ad up";
}

TEST_F(VideoAdsTest, TheUiCanSkipOrCloseAVideo) {
    install(config(FillMode::Watch, false));
    sdk::VideoAds::initialize("1234567", false);
    // Makes the placement ready at once, so the test need not step through the latency.
    net().setPlacementReady("rewardedVideo", true);
    sdk::VideoAds::show("rewardedVideo", collect());
    frames(30);
    auto o = net().overlay();
    ASSERT_TRUE(o.fullScreen);
    EXPECT_EQ(o.fullScreen->format, AdFormat::VideoAd);
    // A placement is addressed by name and has no ad object behind it, hence the id 0.
    EXPECT_EQ(o.fullScreen->adId, 0u);
    // 30 frames are 0.5 s of the 3 s video.
    EXPECT_NEAR(o.fullScreen->secondsLeft, 2.5, 1e-3);
    EXPECT_TRUE(net().skip());
    eng().step();
    EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Skipped});
    net().setPlacementReady("rewardedVideo", true);
    sdk::VideoAds::show("rewardedVideo", collect());
    // 20 frames past the end of the video, so closing it now counts as Finished where the skip
    // above gave Skipped.
    frames(200);
    EXPECT_TRUE(net().close());
    eng().step();
    EXPECT_EQ(results, (std::vector<ShowResult>{ShowResult::Skipped, ShowResult::Finished}));
}

// ---- interstitial pacing (a player's window) ----

class PacedNetworkTest : public VideoAdsTest {
  protected:
    void SetUp() override {
        VideoAdsTest::SetUp();
        auto c = config(FillMode::Watch, true);
        // The default limits: none in the first 60 s, then one every 90 s. The other fixtures
        // leave pacing out, which is why their interstitials can fill within the first second.
        c.interstitialPacing = sdk::InterstitialPacing{};
        install(c);
    }
    // Steps until the network's clock reads `seconds` (frames are 1/60 s).
    void until(double seconds) {
        while (net().now() + 1e-9 < seconds) eng().step();
    }
    // Loads a fresh interstitial and waits for its answer: "loaded" or "failed:<message>".
    std::string request(sdk::InterstitialAd& ad) {
        // The tape lasts only for this call, so it holds the answer to this load alone. Waiting
        // for it moves the clock on by the latency of 0.1 s, which the times in the tests below
        // allow for.
        EventTape tape;
        tape.watch(ad);
        loadNow(ad);
        return tape.events.empty() ? "" : tape.events.back();
    }
    // rfind with position 0 is a starts-with test. The reason may stand anywhere after the fixed
    // beginning, so callers can pass just a part of it.
    static bool paced(const std::string& answer, const std::string& why) {
        return answer.rfind(std::string("failed:") + sdk::SimulatedAdNetwork::kPacedMessage, 0) == 0 &&
               answer.find(why) != std::string::npos;
    }
};

TEST_F(PacedNetworkTest, NoInterstitialInTheFirstMinuteThenOneEveryNinetySeconds) {
    // When a fresh interstitial is asked for, on the network's clock, and what it answers a
    // latency (0.1 s) later.
    struct Row {
        double at;
        const char* answer; // "loaded", or the reason the load says it was paced out
        bool show;          // shown once loaded
    };
    // The clock only runs forward, so the rows must stay in order of time. The show at 60.1 opens
    // the next slot at 150.1. Measured when the answers come, the waits are 58.9, 0.9, 89.0 and
    // 0.1 s, which the texts give as 59, 1, 89 and 1.
    const Row rows[] = {
        {1, "none in the first 60 s of a session; the next in 59 s", false},
        {59, "none in the first 60 s of a session; the next in 1 s", false},
        {60, "loaded", true},                                      // shown at 60.1
        {61, "one every 90 s; the next in 89 s", false},
        {149.9, "one every 90 s; the next in 1 s", false},
        {150.2, "loaded", false},                                  // filled, not shown: it waits
        {160, "one is already waiting to be shown", false},
    };
    // Starts as an ad that was never loaded, which does not count as waiting. It later holds the
    // one that filled and was not shown.
    auto waiting = std::make_unique<sdk::InterstitialAd>("unit/i");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.at);
        until(r.at);
        auto ad = std::make_unique<sdk::InterstitialAd>("unit/i");
        const std::string answer = request(*ad);
        if (std::string(r.answer) == "loaded") {
            EXPECT_EQ(answer, "loaded");
            EXPECT_TRUE(ad->isLoaded());
        } else {
            EXPECT_TRUE(paced(answer, r.answer)) << answer;
            EXPECT_FALSE(ad->isLoaded());
        }
        if (r.show) {
            ad->show();
            EXPECT_TRUE(net().overlay().fullScreen);
        }
        // Keeps the unshown ad alive beyond its row; freed here, it would no longer be waiting
        // when the last row asks. The ad shown at 60.1 is no longer loaded, so it is freed with
        // its row, and its show still counts towards the 90 s.
        if (ad->isLoaded()) waiting = std::move(ad);
    }
    EXPECT_EQ(net().interstitialsShown(), 1);
    // The waiting one goes unshown: the next can fill.
    waiting->destroy();
    // It is about 160 s by now, past the 150.1 at which the next may fill, so the waiting ad was
    // all that stood in the way.
    sdk::InterstitialAd next("unit/i");
    EXPECT_EQ(request(next), "loaded");
    // A load the test scripts is answered as scripted, cap or not.
    sdk::InterstitialAd scripted("unit/i");
    // The ad above is still loaded and unshown, so without this script the request would be turned
    // down because one is already waiting.
    net().scriptLoad({AdFormat::Interstitial, "", LoadOutcome::fill(), {}});
    EXPECT_EQ(request(scripted), "loaded");
}

TEST_F(PacedNetworkTest, ThePlacementThatPaysNothingCountsAsAnInterstitialAndFetchesAgainWhenAllowed) {
    sdk::VideoAds::initialize("1234567", false);
    // The first fetch fell within the first minute and got nothing. Nothing below initialises or
    // asks again, so a placement that turns ready later has retried by itself.
    until(59.9);
    EXPECT_FALSE(sdk::VideoAds::isReady("video")) << "not in the first minute";
    until(60.1);
    ASSERT_TRUE(sdk::VideoAds::isReady("video")) << "fetched again by itself once the cap allowed it";
    sdk::InterstitialAd mobile("unit/i");
    // The limits are shared: a ready "video" placement counts as the waiting interstitial and
    // blocks one from the mobile ads. Asking takes 0.1 s, so the show below happens at about 60.2.
    EXPECT_TRUE(paced(request(mobile), "one is already waiting to be shown"));
    sdk::VideoAds::show("video", collect());
    until(65);
    ASSERT_EQ(results, std::vector<ShowResult>{ShowResult::Finished});
    EXPECT_EQ(net().interstitialsShown(), 1);
    // The show at about 60.2 opens the next slot at about 150.2. At 150 the placement is still
    // empty, and the request below, answered at about 150.1, is also too early.
    until(150);
    EXPECT_FALSE(sdk::VideoAds::isReady("video"));
    sdk::InterstitialAd again("unit/i");
    EXPECT_TRUE(paced(request(again), "one every 90 s"));
    until(151);
    EXPECT_TRUE(sdk::VideoAds::isReady("video")) << "90 s after the last one was shown";
}

TEST_F(PacedNetworkTest, RewardedVideosAreThereWheneverTheyAreAskedFor) {
    sdk::VideoAds::initialize("1234567", false);
    auto rewarded = sdk::RewardBasedVideoAd::of(eng());
    EventTape tape;
    tape.watchRewarded(*rewarded);
    // Builds its request in full because the fixture's own request(ad) hides the free function of
    // that name.
    rewarded->loadAd(sdk::AdRequest::Builder().build(), "unit/r");
    frames(rt().config().loadLatencyFrames);
    EXPECT_TRUE(rewarded->isLoaded()) << "in the first second of the session";
    EXPECT_TRUE(sdk::VideoAds::isReady("rewardedVideo"));
    for (int i = 0; i < 3; ++i) {
        sdk::VideoAds::show("rewardedVideo", collect());
        // The 180 frames of the video plus the latency of the next fetch, so each round starts
        // with a placement that is ready.
        frames(3 * 60 + rt().config().loadLatencyFrames);
        EXPECT_TRUE(sdk::VideoAds::isReady("rewardedVideo")) << "show " << i;
    }
    EXPECT_EQ(results, std::vector<ShowResult>(3, ShowResult::Finished));
    // Three full-screen videos and still zero: rewarded ones neither wait for the limits nor use
    // them up.
    EXPECT_EQ(net().interstitialsShown(), 0);
}

// ---- the mobile-ads entry point and the request ----

TEST_F(AdNetworkTest, InitialisationRecordsTheApplicationId) {
    install(config());
    // An arbitrary id; the network hands it back unchanged and counts the call.
    sdk::MobileAds::initialize("kbtest-1~2");
    EXPECT_EQ(net().appId(), "kbtest-1~2");
    EXPECT_EQ(net().initializeCalls(), 1);
}

TEST_F(AdNetworkTest, WithoutAnInstalledSdkAdsAreInertAndSaySo) {
    LogCapture log;
    // No install has run in this test, so each call below meets an engine without a network and
    // must do nothing beyond the warning.
    sdk::MobileAds::initialize("x");
    EXPECT_TRUE(log.contains("warning: mobile ads: no SDK is installed; ads will not load"));
    sdk::InterstitialAd ad("unit");
    ad.loadAd(request());
    ad.show();
    EXPECT_FALSE(ad.isLoaded());
    std::optional<ShowResult> r;
    sdk::VideoAds::show("video", {[&](ShowResult s) { r = s; }});
    EXPECT_FALSE(sdk::VideoAds::isReady("video"));
    // The callback is not called at all, unlike a show on an installed but uninitialised network,
    // which answers Failed.
    EXPECT_FALSE(r) << "nobody to answer";
}

TEST(AdRequest, EverySettingReadsBackInTheOrderApplied) {
    using namespace std::chrono;
    auto b = sdk::AdRequest::Builder()
                 .addTestDevice("A")
                 .addKeyword("k")
                 .setGender(sdk::Gender::Female)
                 .setBirthday(year_month_day{year{2001}, March, day{4}})
                 .tagForChildDirectedTreatment(true)
                 .addExtra("x", "1")
                 .addTestDevice("B");
    // The builder keeps its settings after build, so a second request can be made from it: equal
    // in content, different in serial.
    auto r1 = b.build();
    auto r2 = b.build();
    EXPECT_EQ(r1.testDevices(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(r1.keywords(), std::vector<std::string>{"k"});
    EXPECT_EQ(r1.gender(), sdk::Gender::Female);
    EXPECT_EQ(r1.birthday(), (year_month_day{year{2001}, March, day{4}}));
    EXPECT_EQ(r1.childDirected(), true);
    EXPECT_EQ(r1.extras(), (std::vector<std::pair<std::string, std::string>>{{"x", "1"}}));
    // One entry for each call, repeats included: "testDevice" is both first and last because
    // device B was added after everything else.
    EXPECT_EQ(r1.settingOrder(), (std::vector<std::string>{"testDevice", "keyword", "gender", "birthday",
                                                           "childDirected", "extra", "testDevice"}));
    EXPECT_NE(r1.serial(), r2.serial());
    EXPECT_NE(r1.serial(), 0u);
    EXPECT_TRUE(r1.sameSettings(r2));
    EXPECT_FALSE(r1.sameSettings(sdk::AdRequest::Builder().addTestDevice("A").build()));
    // A request made without the builder has serial 0, which tells it apart from the built one
    // above, and its optional settings are absent rather than set to a default.
    sdk::AdRequest empty;
    EXPECT_FALSE(empty.gender());
    EXPECT_FALSE(empty.childDirected());
    EXPECT_EQ(empty.serial(), 0u);
}

TEST(FillModeFlag, ParsesTheFourModesExactly) {
    struct Case {
        const char* text;
        std::optional<FillMode> mode;
    };
    // A different case, a trailing space, an empty text and an unknown word all give no mode
    // instead of falling back to one.
    for (Case c : {Case{"watch", FillMode::Watch},
                   {"skip", FillMode::Skip},
                   {"fail", FillMode::Fail},
                   {"none", FillMode::None},
                   {"Watch", std::nullopt},
                   {"", std::nullopt},
                   {"watch ", std::nullopt},
                   {"fill", std::nullopt}}) {
        EXPECT_EQ(sdk::parseFillMode(c.text), c.mode) << c.text;
        // For the texts that parse, the name of the mode must lead back to the same text, so the
        // two functions cannot drift apart.
        if (c.mode) {
            EXPECT_STREQ(sdk::fillModeName(*c.mode), c.text);
        }
    }
}

} // namespace
