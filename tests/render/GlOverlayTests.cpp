// The SDK stand-ins on screen: banners in their slots, the toast, a closable interstitial, a
// skippable video, the share sheet; presses on them go to the network, not to the game below.
#include "GlTestFixture.h"

#include "engine/render/UiOverlayStack.h"
#include "bridges/SdkOverlay.h"
#include "sdk/AndroidBridge.h"
#include "sdk/BannerView.h"
#include "sdk/InterstitialAd.h"
#include "sdk/SdkRuntime.h"
#include "sdk/SimulatedAdNetwork.h"

#include <SDL.h>

namespace kb::test {
namespace {

// Puts simulated ads and a toast over a real scene, then checks the drawn pixels, the network's
// own state and that input stops at the overlay. SetUp needs the scene's engine before it can
// install the SDK on it, and the overlay comes last. Ads load over frames and pushed events wait
// in SDL's queue, so each step is followed by a few frames before its result is read. Clicks and
// image regions count y from the top, whereas overlay layout rectangles count it from the bottom.
class RenderOverlays : public GlSceneTest {
protected:
    void SetUp() override {
        open("RenderTestUi");
        sdk::SdkConfig cfg;
        cfg.headless = true;
        cfg.loadLatencyFrames = 1;
        cfg.simulatedViewer = false;
        // Short enough for a video to play to its end within the 30 frames a test gives it.
        cfg.rewardedVideoSeconds = 0.25;
        runtime = &sdk::installSdk(*engine, cfg);
        // Toast time is read from the fixture's clockSeconds, so a test can jump past a toast by
        // adding to it.
        sdk::AndroidBridge::setClock([this] { return clockSeconds; });
        SdkOverlay::install(eng());
    }
    void TearDown() override {
        // The ads are destroyed before the base class tears down, as they belong to the SDK
        // installed on its engine.
        banners.clear();
        interstitial.reset();
        GlSceneTest::TearDown();
    }
    sdk::BannerView& banner(sdk::AdSize size, sdk::AdPosition pos) {
        // Held by pointer, so the returned reference stays valid when a later banner makes the
        // vector grow; it ends in TearDown.
        banners.push_back(std::make_unique<sdk::BannerView>("kbtest-1/0000000001", size, pos));
        banners.back()->loadAd(sdk::AdRequest::Builder().build());
        banners.back()->show();
        return *banners.back();
    }
    void click(int x, int y) {
        // Press and release are queued together, so the next frame sees a whole click.
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.x = x;
            e.button.y = y;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            SDL_PushEvent(&e);
        }
    }
    // Both limits must hold: a mean blue of 160 passes with red at 80, since 160 > 140, but not
    // with red at 100, since 160 is not above 160.
    static bool blueish(const RegionStats& r) { return r.meanB > r.meanR + 60 && r.meanB > 150; }

    sdk::SdkRuntime* runtime = nullptr;
    std::vector<std::unique_ptr<sdk::BannerView>> banners;
    std::unique_ptr<sdk::InterstitialAd> interstitial;
};

TEST_F(RenderOverlays, BannersShowInTheirSlotsOnceLoaded) {
    banner(sdk::AdSize::Banner, sdk::AdPosition::Top);
    banner(sdk::AdSize::MediumRectangle, sdk::AdPosition::BottomLeft);
    banner(sdk::AdSize::MediumRectangle, sdk::AdPosition::BottomRight);
    RgbaImage img = frame(4);
    save(img, "overlay_banners.png");
    // Top: 320 x 50 centred on the top edge.
    EXPECT_TRUE(blueish(img.region(500, 43, 780, 46)));
    // The banner spans x 480 to 800, as (1280 - 320) / 2 = 480, so columns 300 to 400 lie clear of
    // it.
    EXPECT_FALSE(blueish(img.region(300, 8, 400, 42))) << "nothing beside the top banner";
    // Bottom-left and bottom-right: 300 x 250 in the corners.
    EXPECT_TRUE(blueish(img.region(10, 720 - 240, 290, 720 - 180)));
    // The rectangle starts at x = 1280 - 300 = 980 and row 720 - 250 = 470; the sample begins 10
    // pixels inside both edges.
    EXPECT_TRUE(blueish(img.region(990, 720 - 240, 1270, 720 - 180)));
    // Hidden: gone.
    banners[0]->hide();
    RgbaImage hidden = frame(2);
    EXPECT_FALSE(blueish(hidden.region(500, 43, 780, 46)));
}

TEST_F(RenderOverlays, ABannerTakesThePressesOnIt) {
    // The disabled red button lies at 40..260 x 600..680 (top-left origin); a medium rectangle at
    // the bottom left covers it. A click there is the banner's, and the network hears of it.
    auto& b = banner(sdk::AdSize::MediumRectangle, sdk::AdPosition::BottomLeft);
    frame(4);
    // The same point as the click below, measured from the bottom: 720 - 660 = 60.
    EXPECT_TRUE(UiOverlayStack::of(eng()).covers({150, 60}, 1280, 720));
    click(150, 660);
    frame(2);
    EXPECT_EQ(find("Sound")->get<AudioSource>()->playCount(), 0);
    auto info = runtime->ads().ad(b.id());
    ASSERT_TRUE(info.has_value());
    // The press is consumed without dismissing the banner.
    EXPECT_TRUE(info->visible);
}

TEST_F(RenderOverlays, TheToastShowsForItsTimeThenGoes) {
    sdk::LongToast("Reward has been Added");
    RgbaImage img = frame(2);
    save(img, "overlay_toast.png");
    const uint8_t backdrop[3] = {23, 28, 41};
    // A dark pill with white letters above the bottom edge, centred.
    RegionStats pill = img.region(540, 720 - 170, 740, 720 - 116, backdrop, 8);
    // More than a tenth of the pixels must differ from the backdrop by over the tolerance of 8;
    // once the toast has gone, under a hundredth may.
    EXPECT_GT(pill.fractionDiffering, 0.1) << "letters on the pill";
    clockSeconds += sdk::AndroidBridge::kToastSeconds + 0.5;
    RgbaImage later = frame(2);
    EXPECT_LT(later.region(540, 720 - 170, 740, 720 - 116, backdrop, 8).fractionDiffering, 0.01);
}

TEST_F(RenderOverlays, AnInterstitialCoversTheGameUntilItsCloseButton) {
    interstitial = std::make_unique<sdk::InterstitialAd>("kbtest-1/0000000002");
    interstitial->loadAd(sdk::AdRequest::Builder().build());
    frame(4);
    // Checked before show(), so that a failed load is not mistaken for an overlay that does not
    // appear.
    ASSERT_TRUE(interstitial->isLoaded());
    interstitial->show();
    RgbaImage img = frame(3);
    save(img, "overlay_interstitial.png");
    ASSERT_TRUE(runtime->ads().overlay().fullScreen.has_value());
    // The PLAY button underneath can not be pressed through it.
    click(640, 455);
    frame(2);
    // The sound's play count is the evidence: it would rise if the press had reached the PLAY
    // button.
    EXPECT_EQ(find("Sound")->get<AudioSource>()->playCount(), 0);
    EXPECT_TRUE(runtime->ads().overlay().fullScreen.has_value());
    // Keys do not reach the game under it either.
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.sym = SDLK_RETURN;
    // With the button selected, Return would press it if the key got through, so a count still at
    // zero shows that the overlay held the key back.
    EventSystem::setSelected(eng(), find("PlayButton"));
    SDL_PushEvent(&k);
    frame(2);
    EXPECT_EQ(find("Sound")->get<AudioSource>()->playCount(), 0);
    EventSystem::setSelected(eng(), nullptr);
    SdkOverlay::Layout l = SdkOverlay::layout(1280, 720, false);
    // Aims at the middle of the X, flipping y because the layout counts from the bottom and
    // click() from the top.
    click(static_cast<int>(l.close.x + l.close.w / 2), static_cast<int>(720 - (l.close.y + l.close.h / 2)));
    frame(3);
    EXPECT_FALSE(runtime->ads().overlay().fullScreen.has_value()) << "closed with its X";
}

TEST_F(RenderOverlays, EscapeClosesAnInterstitialLikeTheBackButton) {
    interstitial = std::make_unique<sdk::InterstitialAd>("kbtest-1/0000000002");
    interstitial->loadAd(sdk::AdRequest::Builder().build());
    frame(4);
    interstitial->show();
    frame(3);
    // Makes sure the ad is up first; otherwise the final check would pass without Escape having
    // done anything.
    ASSERT_TRUE(runtime->ads().overlay().fullScreen.has_value());
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&k);
    frame(3);
    EXPECT_FALSE(runtime->ads().overlay().fullScreen.has_value());
}

TEST_F(RenderOverlays, AVideoCountsDownAndCanBeSkipped) {
    runtime->ads().initializeVideo("1234567", true);
    // The placement is marked ready by hand, after initialising and before the video is asked for.
    runtime->ads().setPlacementReady("rewardedVideo", true);
    // Empty until the callback runs, so a value later shows both that it was called and with what
    // outcome.
    std::optional<sdk::ShowResult> result;
    runtime->ads().showVideo("rewardedVideo", [&](sdk::ShowResult r) { result = r; });
    RgbaImage img = frame(3);
    save(img, "overlay_video.png");
    ASSERT_TRUE(runtime->ads().overlay().fullScreen.has_value());
    // Dark full screen with the countdown top-left.
    EXPECT_LT(img.region(300, 300, 400, 330).meanR, 60);
    SdkOverlay::Layout l = SdkOverlay::layout(1280, 720, true);
    // Pressed after only three frames, while the video is still playing; one that has run to its
    // end reports Finished instead.
    click(static_cast<int>(l.skip.x + l.skip.w / 2), static_cast<int>(720 - (l.skip.y + l.skip.h / 2)));
    frame(4);
    EXPECT_FALSE(runtime->ads().overlay().fullScreen.has_value());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, sdk::ShowResult::Skipped);
}

TEST_F(RenderOverlays, AVideoThatHasPlayedIsClosedWithItsX) {
    runtime->ads().initializeVideo("1234567", true);
    runtime->ads().setPlacementReady("rewardedVideo", true);
    std::optional<sdk::ShowResult> result;
    runtime->ads().showVideo("rewardedVideo", [&](sdk::ShowResult r) { result = r; });
    SdkOverlay::Layout l = SdkOverlay::layout(1280, 720, true);
    // While it plays the X is not there: a press on its place does nothing.
    frame(2);
    click(static_cast<int>(l.close.x + l.close.w / 2), static_cast<int>(720 - (l.close.y + l.close.h / 2)));
    frame(2);
    ASSERT_TRUE(runtime->ads().overlay().fullScreen.has_value());
    frame(30);
    auto full = runtime->ads().overlay().fullScreen;
    ASSERT_TRUE(full.has_value());
    // The finished video stays on screen until it is closed, so the overlay is still present here
    // with its flag set.
    EXPECT_TRUE(full->finished);
    RgbaImage done = frame(1);
    save(done, "overlay_video_done.png");
    // The very press that was ignored during playback now closes the video.
    click(static_cast<int>(l.close.x + l.close.w / 2), static_cast<int>(720 - (l.close.y + l.close.h / 2)));
    frame(4);
    EXPECT_FALSE(runtime->ads().overlay().fullScreen.has_value());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, sdk::ShowResult::Finished);
}

} // namespace
} // namespace kb::test
