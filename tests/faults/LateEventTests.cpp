// Rewarded-video events that the simulated SDKs deliver late (after the scene that asked has gone),
// twice, or out of order, through the real ad manager into the real main menu and level scenes.
// Whatever arrives: nothing crashes, no payout happens twice, and no controller of a scene that
// has gone is called (under the sanitizer build a call into a freed controller is a crash).
#include "RealGameFixture.h"

using namespace kb;
using namespace kb::test;
using sdk::AdEventKind;

namespace {

constexpr const char* kRewardToast = "Reward has been Added";
constexpr int kVideoFrames = 30 * 60;

class LateEvents : public RealGameFixture {
protected:
    // The level's second chance with the mobile video playing; the countdown runs out under it and
    // the fail screen comes up while the video is still on.
    void failWhileTheVideoPlays(Ref<game::finishscript>& asked) {
        ASSERT_NO_FATAL_FAILURE(playLevel(5));
        ASSERT_NO_FATAL_FAILURE(secondChanceVideoPlaying());
        asked = levelController();
        ASSERT_TRUE(stepUntil([&] { return shown(asked->FailedCanvas); }, 400));
        ASSERT_TRUE(net().overlay().fullScreen.has_value()) << "the video is still playing";
    }
    // Until the playing video has reached its end (the network reports the reward then).
    void untilTheVideoEnds() {
        SCOPED_TRACE("until the video ends");
        ASSERT_TRUE(stepUntil([&] {
            auto o = net().overlay();
            return o.fullScreen && o.fullScreen->finished;
        }, kVideoFrames + 60));
    }
    void repeatRewardAndClose(int times) {
        for (int i = 0; i < times; ++i) {
            net().raiseEvent(rewardedId(), AdEventKind::Rewarded, {{}, {"coins", 10}});
            net().raiseEvent(rewardedId(), AdEventKind::Closed);
        }
    }
};

TEST_F(LateEvents, ALevelsRewardThatArrivesInTheMainMenuPaysTheMenuOnceAndTouchesNoLevel) {
    ASSERT_NO_FATAL_FAILURE(boot());
    Ref<game::finishscript> asked;
    ASSERT_NO_FATAL_FAILURE(failWhileTheVideoPlays(asked));
    ASSERT_TRUE(pressBoundTo("GoToMainMenu"));
    ASSERT_TRUE(stepUntil([&] { return scene() == state::kMainMenu; }, 5));
    EXPECT_FALSE(asked) << "the level that asked for the video has gone";
    const int32_t coins = store().getInt(state::kCoins);
    const int levelsBefore = gameplayLoads();

    ASSERT_NO_FATAL_FAILURE(untilTheVideoEnds()); // the reward is handled in the frame the video ends
    EXPECT_EQ(m_log.count("HandleRewardBasedVideoRewarded event received for 10 coins"), 1);
    net().close();
    eng().stepFrames(3);
    // The payout goes by the scene that is there when it arrives: the menu's.
    EXPECT_EQ(store().getInt(state::kCoins), coins + state::kCoinsPerVideo);
    EXPECT_EQ(toasts(kRewardToast), 1);

    repeatRewardAndClose(3);
    eng().stepFrames(3);
    EXPECT_EQ(store().getInt(state::kCoins), coins + state::kCoinsPerVideo) << "repeats pay nothing";
    EXPECT_EQ(toasts(kRewardToast), 1);
    EXPECT_EQ(m_log.count("warning: AdsDemoScript: the rewarded video reported its reward twice; paid once"), 3);
    eng().stepFrames(120);
    EXPECT_EQ(scene(), state::kMainMenu);
    EXPECT_EQ(gameplayLoads(), levelsBefore) << "no level was loaded for it";
}

TEST_F(LateEvents, ALevelsRewardThatArrivesAfterARestartReloadsTheNewVisitOnce) {
    ASSERT_NO_FATAL_FAILURE(boot());
    Ref<game::finishscript> asked;
    ASSERT_NO_FATAL_FAILURE(failWhileTheVideoPlays(asked));
    ASSERT_TRUE(pressBoundTo("Restart"));
    eng().step();
    EXPECT_FALSE(asked);
    Ref<game::finishscript> restarted = levelController();
    ASSERT_TRUE(restarted);
    const int loads = gameplayLoads();

    ASSERT_NO_FATAL_FAILURE(untilTheVideoEnds()); // the reward is handled in the frame the video ends
    ASSERT_TRUE(restarted) << "the reload is asked for, not done yet";
    EXPECT_TRUE(shown(restarted->LoadingImg)) << "the scene there now continues from its checkpoint";
    net().close();
    repeatRewardAndClose(2);
    ASSERT_TRUE(stepUntil([&] { return gameplayLoads() == loads + 1; }, 5));
    eng().stepFrames(60);
    EXPECT_EQ(gameplayLoads(), loads + 1) << "one reload for one video";
    game::finishscript* now = levelController();
    ASSERT_NE(now, nullptr);
    EXPECT_FALSE(shown(now->FailedCanvas));
    EXPECT_FALSE(shown(now->FailedBeforePanel));
}

TEST_F(LateEvents, ACloseBeforeTheRewardInALevelFailsItOnceThenReloadsItOnce) {
    ASSERT_NO_FATAL_FAILURE(boot());
    ASSERT_NO_FATAL_FAILURE(playLevel(5));
    ASSERT_NO_FATAL_FAILURE(secondChanceVideoPlaying());
    Ref<game::finishscript> l = levelController();
    const int loads = gameplayLoads();
    // Out of order, and each twice: closed, rewarded, closed, rewarded, in one frame's batch.
    net().raiseEvent(rewardedId(), AdEventKind::Closed);
    repeatRewardAndClose(1);
    net().raiseEvent(rewardedId(), AdEventKind::Rewarded, {{}, {"coins", 10}});
    eng().step();
    ASSERT_TRUE(l) << "the reload is asked for, not done, in this frame";
    EXPECT_TRUE(shown(l->FailedCanvas)) << "the close without a reward gave up the second chance";
    EXPECT_TRUE(shown(l->LoadingImg)) << "the reward that followed continues the level";
    ASSERT_TRUE(stepUntil([&] { return gameplayLoads() == loads + 1; }, 5));
    // The video itself still ends later, with its own reward and close.
    ASSERT_NO_FATAL_FAILURE(untilTheVideoEnds());
    net().close();
    eng().stepFrames(30);
    EXPECT_EQ(gameplayLoads(), loads + 1);
    EXPECT_EQ(m_log.count("Interstitial_Video_Mobile called"), 1) << "one fail screen";
}

TEST_F(LateEvents, TheMenusVideoRepeatedAndOutOfOrderPaysOnce) {
    ASSERT_NO_FATAL_FAILURE(boot());
    ASSERT_TRUE(eng().loadSceneNow(std::string(state::kMainMenu)));
    eng().stepFrames(2);
    const int32_t coins = store().getInt(state::kCoins);
    net().setPlacementReady("rewardedVideo", false);
    ASSERT_TRUE(pressBoundTo("ShowRewardedVideo"));
    ASSERT_TRUE(net().overlay().fullScreen.has_value());
    net().raiseEvent(rewardedId(), AdEventKind::Closed);
    eng().step();
    EXPECT_EQ(store().getInt(state::kCoins), coins) << "closed first: nothing to pay yet";
    repeatRewardAndClose(3);
    eng().step();
    EXPECT_EQ(store().getInt(state::kCoins), coins + state::kCoinsPerVideo);
    ASSERT_NO_FATAL_FAILURE(untilTheVideoEnds());
    net().close();
    eng().stepFrames(3);
    EXPECT_EQ(store().getInt(state::kCoins), coins + state::kCoinsPerVideo) << "the video's own reward is a repeat";
    EXPECT_EQ(toasts(kRewardToast), 1);
}

TEST_F(LateEvents, AVideoAdsResultThatArrivesAfterTheLevelHasGoneReachesOnlyTheSceneThere) {
    struct Case {
        sdk::ViewerAction end;  // how the video ends, after the player has left the level
        const char* leaveBy;    // the fail screen's button the player pressed meanwhile
        int32_t coinsGained;    // in the scene there when the result arrives
        int reloads;            // loads of a gameplay scene after the player's own
        bool failScreen;        // the scene there shows the fail screen
    };
    const Case cases[] = {
        {sdk::ViewerAction::Watch, "GoToMainMenu", state::kCoinsPerVideo, 0, false},
        {sdk::ViewerAction::Skip, "GoToMainMenu", 0, 0, false},
        {sdk::ViewerAction::Watch, "Restart", 0, 1, false},
        // The restarted visit is failed by the video the earlier visit gave up on.
        {sdk::ViewerAction::Skip, "Restart", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.leaveBy) + (c.end == sdk::ViewerAction::Watch ? " watched" : " skipped"));
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(boot());
        ASSERT_NO_FATAL_FAILURE(playLevel(5));
        game::finishscript* l = levelController();
        ASSERT_NE(l, nullptr);
        ASSERT_TRUE(stepUntil([&] { return net().isReady("rewardedVideo"); }, 30));
        net().scriptView({sdk::AdFormat::VideoAd, sdk::ViewerAction::Wait});
        l->FeulImgFill->setFillAmount(0);
        ASSERT_TRUE(stepUntil([&] { return shown(l->FailedBeforePanel); }, 5));
        ASSERT_TRUE(pressBoundTo("ShowRewardedVideo"));
        ASSERT_TRUE(net().overlay().fullScreen.has_value());
        Ref<game::finishscript> asked = l;
        ASSERT_TRUE(stepUntil([&] { return shown(asked->FailedCanvas); }, 400));
        ASSERT_TRUE(pressBoundTo(c.leaveBy));
        eng().stepFrames(2);
        ASSERT_FALSE(asked);
        const int32_t coins = store().getInt(state::kCoins);
        const int loads = gameplayLoads();
        if (c.end == sdk::ViewerAction::Watch) {
            ASSERT_NO_FATAL_FAILURE(untilTheVideoEnds());
        }
        ASSERT_TRUE(net().close());
        eng().stepFrames(30);
        EXPECT_EQ(store().getInt(state::kCoins) - coins, c.coinsGained);
        EXPECT_EQ(gameplayLoads() - loads, c.reloads);
        game::finishscript* there = levelController();
        EXPECT_EQ(there && shown(there->FailedCanvas), c.failScreen);
        EXPECT_EQ(toasts(kRewardToast), c.coinsGained ? 1 : 0);
    }
}

} // namespace
