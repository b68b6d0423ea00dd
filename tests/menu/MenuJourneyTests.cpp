// The splash, its routing and the main menu, through the real scene files.
#include "JourneyFixture.h"

#include "game/BuildSettings.h"
#include "game/menu/MenuController.h"
#include "game/menu/SceneLoad.h"

#include <algorithm>
#include <optional>

using namespace kb;
using namespace kb::test;
using game::MenuController;
using vehicle::ControlScheme;
using vehicle::VehicleSettings;

namespace {

// The control-scheme refresh writes a short word followed by 32 stars. The tests compare the whole
// line, so the number of stars matters as much as the word.
const std::string kStars32(32, '*');

// Adds the route from the splash to the main menu and a counter of the menu's click sounds. The
// tests work through the controller that bootMenu finds, together with the store and the log.
class MenuJourney : public JourneyFixture {
protected:
    // A normal start: the splash, then the main menu it routes to.
    void bootMenu() {
        // The splash routes by itself after about 5.5 s, or some 330 frames, which fits in the
        // default limit of 600 frames.
        bootSplash();
        ASSERT_TRUE(stepUntilScene(state::kMainMenu));
        // The scene is active before its controller has started. This frame runs the menu's start,
        // so the badge, the images and the stored defaults are in place when a test looks at them.
        eng().step();
        m_menu = controller<MenuController>();
        ASSERT_NE(m_menu, nullptr);
    }
    // Without a menu or a sound source the count is -1. A test expecting `before + 1` then fails,
    // because -1 read twice does not make 0.
    int clicks() const { return m_menu && m_menu->SoundSource ? m_menu->SoundSource->oneShotCount() : -1; }
    // Belongs to the loaded scene, not to the fixture. Loading the menu again destroys the
    // controller, so a test that goes on using it must fetch it anew.
    MenuController* m_menu = nullptr;
};

// ---- the splash --------------------------------------------------------------------------------------

TEST(SplashRouting, TheLevelGridWinsOverTheGarageWhichWinsOverTheMenu) {
    // The two stored flags as the splash reads them, and the scene name expected for that pair.
    struct Row {
        int32_t leveloff, caroff;
        std::string_view screen;
    };
    const Row rows[] = {
        {0, 0, "MainMenu"},         // nothing pending (a fresh install reads 0 for both)
        {50, 0, "LevelSelect"},     // a level-grid link
        {0, 50, "CarSelection"},    // a garage link
        {50, 50, "LevelSelect"},    // both: the grid first, the garage link stays pending
        {49, 50, "CarSelection"},   // only the exact code counts as pending
        {51, 0, "MainMenu"},
        {-50, 0, "MainMenu"},
        {50, 7, "LevelSelect"},
        {0, 500, "MainMenu"},
    };
    // The choice depends on nothing but the two numbers, so it is checked here without an engine
    // or a scene.
    for (const Row& r : rows)
        EXPECT_EQ(game::SceneLoad::firstScreen(r.leveloff, r.caroff), r.screen) << r.leveloff << "/" << r.caroff;
}

// Follows the splash's timetable frame by frame: banners at 1.5 s, the menu at 5.5 s, then Play to
// the level grid. The store is compared along the way.
TEST_F(MenuJourney, AFreshInstallReachesTheMenuFiveAndAHalfSecondsAfterTheSplash) {
    bootSplash();
    // A shown banner logs its name followed by stars, and a hidden one the name followed by 27 at
    // signs (see hideLine). The same prefix therefore tells showing from hiding only by its tail.
    const std::string topShown = "ShowHideBannerTop" + std::string(36, '*');
    const std::string rectShown = "ShowHideRectangleBottomLeft" + std::string(13, '*');
    // Frames are 1/60 s; the splash started in the first one.
    eng().stepFrames(88);
    // bootSplash ran frame 1 and the 88 steps end at frame 89. That is 88/60 = 1.47 s after the
    // first frame, just short of the banner's time.
    EXPECT_FALSE(m_log.contains(topShown)) << "no banner before 1.5 s";
    // Four more frames reach frame 93, which is 92/60 = 1.53 s after the first, so the 1.5 s timer
    // has fired.
    eng().stepFrames(4);
    EXPECT_TRUE(m_log.contains(topShown));
    EXPECT_LT(m_log.indexOf(rectShown), m_log.indexOf(topShown)) << "the rectangle first, then the top banner";

    eng().stepFrames(237); // frame 330, 5.5 s after the first
    EXPECT_EQ(scene(), "Splash");
    // Six frames leave room for the timer's last frame and for a load that finishes in a later
    // frame than the one that asked for it.
    EXPECT_TRUE(stepUntilScene(state::kMainMenu, 6)) << "5.5 s, then the asynchronous load";
    eng().step();
    // Compares the whole store, so a key too many fails as well as a wrong value. Coins are absent
    // here although the badge shows 0: reading the balance must not write it.
    EXPECT_EQ(store().all(), (StoreValues{{"Music", 2}, {"Respawn", 4}, {"Sound", 2}, {"level", 1}}));

    auto* menu = controller<MenuController>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(text("CoinBadge/Amount"), "0");
    EXPECT_EQ(spriteName(menu->SoundImage.get()), "icon_check");
    EXPECT_EQ(spriteName(menu->MusicImage.get()), "icon_check");
    ASSERT_NE(music(), nullptr);
    EXPECT_EQ(music()->volume, 1);

    EXPECT_TRUE(press("MenuPanel/Play"));
    ASSERT_TRUE(stepUntilScene(state::kLevelSelect, 3));
    eng().step();
    // The visit to the grid adds exactly one key, `clear`, and leaves the other four as the menu
    // stored them.
    EXPECT_EQ(store().all(), (StoreValues{{"Music", 2}, {"Respawn", 4}, {"Sound", 2}, {"clear", 1}, {"level", 1}}));
}

// One start with stored link flags. An absent flag and a flag of 0 are different cases, which is
// why the fields are optional both before and after.
struct LinkRow {
    std::optional<int32_t> leveloff, caroff; // nullopt: never written
    std::string_view screen;
    // nullopt here means that the key must still be absent afterwards: a screen may not create the
    // flag of a link that was not used.
    std::optional<int32_t> leveloffAfter, caroffAfter;
};

// Runs the whole splash once for each combination of flags and then checks both keys, the one the
// opened screen owns and the one it must leave alone.
TEST_F(MenuJourney, DeepLinksOpenTheirScreenWhichClearsOnlyItsOwnFlag) {
    const LinkRow rows[] = {
        {50, std::nullopt, "LevelSelect", 0, std::nullopt},
        {50, 50, "LevelSelect", 0, 50}, // the garage link waits for the garage
        {std::nullopt, 50, "CarSelection", std::nullopt, 0},
        {0, 50, "CarSelection", 0, 0},
        {49, 50, "CarSelection", 49, 0},
        {0, 0, "MainMenu", 0, 0},
    };
    for (const LinkRow& r : rows) {
        SCOPED_TRACE(std::string(r.screen) + " leveloff=" + (r.leveloff ? std::to_string(*r.leveloff) : "-") +
                     " caroff=" + (r.caroff ? std::to_string(*r.caroff) : "-"));
        // The hasKey checks need a store without flags from the row before, so each row gets its
        // own engine. TearDown comes first so that the old engine is gone before the next one is
        // built.
        TearDown();
        SetUp();
        // Written before the splash loads, so the flags are there whenever the splash reads them.
        // A nullopt skips the write and leaves the key absent.
        if (r.leveloff) store().setInt(state::kLevelOff, *r.leveloff);
        if (r.caroff) store().setInt(state::kCarOff, *r.caroff);
        bootSplash();
        // 300 frames are 5 s, so the splash must still be showing even with a link pending. A link
        // changes the destination, not the wait.
        eng().stepFrames(300);
        EXPECT_EQ(scene(), "Splash");
        ASSERT_TRUE(stepUntilScene(r.screen, 60));
        // Clearing the flag is the work of the opened screen, so that screen needs a frame to run
        // before the store is checked.
        eng().step();
        EXPECT_EQ(store().hasKey(state::kLevelOff), r.leveloffAfter.has_value());
        if (r.leveloffAfter) {
            EXPECT_EQ(store().getInt(state::kLevelOff), *r.leveloffAfter);
        }
        EXPECT_EQ(store().hasKey(state::kCarOff), r.caroffAfter.has_value());
        if (r.caroffAfter) {
            EXPECT_EQ(store().getInt(state::kCarOff), *r.caroffAfter);
        }
    }
}

// Follows the 50/50 case to its end: the grid opens and clears its flag, the garage flag stays at
// 50, and picking a level leads to the garage, which sets it to 0.
TEST_F(MenuJourney, WithBothLinksTheGarageLinkIsClearedWhenThePlayerReachesTheGarage) {
    store().setInt(state::kLevelOff, 50);
    store().setInt(state::kCarOff, 50);
    bootSplash();
    ASSERT_TRUE(stepUntilScene(state::kLevelSelect));
    eng().step();
    // Still pending on the grid. If the splash or the grid cleared both flags, the garage would
    // lose its link here.
    EXPECT_EQ(store().getInt(state::kCarOff), 50);
    EXPECT_TRUE(press("Levels/1"));
    ASSERT_TRUE(stepUntilScene(state::kCarSelection, 3));
    eng().step();
    EXPECT_EQ(store().getInt(state::kCarOff), 0);
    EXPECT_EQ(store().getInt(state::kLevelOff), 0);
}

TEST_F(MenuJourney, ASplashReplacedEarlyNeverRoutes) {
    bootSplash();
    // Half a second in, before the splash's first timer at 1.5 s.
    eng().stepFrames(30);
    ASSERT_TRUE(eng().loadSceneNow(std::string(state::kLevelSelect))); // as an in-app message does
    // 400 frames are about 6.7 s, past both the banner time and the routing time. The splash's
    // timers must have ended with its scene, or the grid would be replaced by the menu.
    eng().stepFrames(400);
    EXPECT_EQ(scene(), "LevelSelect");
    EXPECT_FALSE(m_log.contains("ShowHideBannerTop" + std::string(36, '*')));
}

// Keeps the addresses of the ad manager and its music source from the splash and expects the same
// two objects after two scene changes. A second copy in a later scene would restart the track.
TEST_F(MenuJourney, TheSplashsAdManagerCarriesTheMusicIntoEveryLaterScene) {
    bootSplash();
    game::AdsDemoScript* ads = game::AdsDemoScript::Instance();
    ASSERT_NE(ads, nullptr);
    AudioSource* source = music();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->clip, nullptr);
    EXPECT_EQ(source->clip->name, "music");
    EXPECT_TRUE(source->loop);
    EXPECT_EQ(source->playCount(), 1) << "it starts playing with the splash";
    EXPECT_EQ(network().appId(), ads->mobileAdsAppId);
    EXPECT_FALSE(ads->bannerUnitId.empty());
    EXPECT_FALSE(ads->rectangleBannerUnitId.empty());
    EXPECT_FALSE(ads->interstitialUnitId.empty());
    ASSERT_TRUE(stepUntilScene(state::kMainMenu));
    ASSERT_TRUE(press("MenuPanel/Play"));
    ASSERT_TRUE(stepUntilScene(state::kLevelSelect, 3));
    EXPECT_EQ(game::AdsDemoScript::Instance(), ads);
    EXPECT_EQ(music(), source);
    // The count is still the 1 from the splash, so neither the menu nor the grid called play on
    // the source again.
    EXPECT_EQ(source->playCount(), 1) << "no screen restarts the track";
}

TEST_F(MenuJourney, TheSplashsAdIdsAreUnitsOfTheGamesOwnAccount) {
    bootSplash();
    game::AdsDemoScript* ads = game::AdsDemoScript::Instance();
    ASSERT_NE(ads, nullptr);
    const std::string_view top = game::build::kTopBannerUnitId;
    // The account is the part of the unit id before the slash, and the ids found in the scene are
    // measured against it.
    const std::string account(top.substr(0, top.find('/')));
    ASSERT_FALSE(account.empty());
    // Both the length and the characters are checked, so an empty rest or a stray letter or space
    // fails.
    auto tenDigits = [](std::string_view s) {
        return s.size() == 10 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // The app id is the account, a tilde and ten digits; every unit the account, a slash and ten digits.
    const struct {
        const char* field;
        const std::string& value;
        char separator;
    } rows[] = {{"mobileAdsAppId", ads->mobileAdsAppId, '~'},
                {"bannerUnitId", ads->bannerUnitId, '/'},
                {"rectangleBannerUnitId", ads->rectangleBannerUnitId, '/'},
                {"interstitialUnitId", ads->interstitialUnitId, '/'}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.field);
        // Must hold before the next lines: it guarantees that the separator's index exists and
        // that the substr after it starts within the string.
        ASSERT_GT(r.value.size(), account.size());
        EXPECT_EQ(r.value.substr(0, account.size()), account) << r.value;
        EXPECT_EQ(r.value[account.size()], r.separator) << r.value;
        EXPECT_TRUE(tenDigits(std::string_view(r.value).substr(account.size() + 1))) << r.value;
    }
}

// ---- the menu start ------------------------------------------------------------------------------------

TEST_F(MenuJourney, TheMenuStartRestoresTimeAndHidesEveryBannerInOrder) {
    // Visits the menu once normally, spoils the time scale and the stored respawn value, and then
    // loads the menu again. What is checked is the second start.
    bootSplash();
    ASSERT_TRUE(stepUntilScene(state::kMainMenu));
    setTimeScale(0); // as a paused level leaves it
    store().setInt(state::kRespawn, state::kRespawnCheckpoint);
    store().setInt(state::kCoins, 4321);
    // The first start logged hide lines too. Without this clear the order check could be met by
    // the old ones.
    m_log.clear();
    ASSERT_TRUE(eng().loadSceneNow(std::string(state::kMainMenu)));
    eng().step();
    EXPECT_EQ(timeScale(), 1);
    EXPECT_EQ(store().getInt(state::kRespawn), 4);
    EXPECT_EQ(text("CoinBadge/Amount"), "4321");
    const char* order[] = {"ShowHideBannerBottom", "ShowHideBannerTop", "ShowHideRectangleBottomLeft", "rectangleTopLeft",
                           "ShowHideRectangleBottomRight", "ShowHideBannerTopLeft"};
    // The position from which the next prefix is searched. A line found at index 0 moves it to 1,
    // so the following banner has to be hidden later; other lines may stand in between.
    int at = 0;
    for (const char* prefix : order) {
        int i = m_log.indexOf(hideLine(prefix), at);
        EXPECT_GE(i, at) << prefix << " hidden in its turn";
        // A missing line leaves the position where it was, so one failure does not spoil the
        // checks of the remaining banners.
        at = i < 0 ? at : i + 1;
    }
}

TEST_F(MenuJourney, TheMenusOwnSceneDelayLoadsTheMenuAfresh) {
    bootMenu();
    // Stored after the menu has started, so its badge cannot show 60 until a new copy of the scene
    // reads the balance.
    store().setInt(state::kCoins, 60);
    ASSERT_TRUE(m_menu->call("SceneDelay"));
    // Taken while the controller is still alive, because the load happens in the coming frames. A
    // Ref turns false when its object is destroyed, which the plain pointer m_menu cannot show;
    // m_menu is not used again here.
    Ref<MenuController> old(m_menu);
    eng().stepFrames(2);
    ASSERT_FALSE(old) << "a new copy of the scene replaced it";
    EXPECT_EQ(scene(), "MainMenu");
    EXPECT_EQ(text("CoinBadge/Amount"), "60");
}

// ---- rewarded coins ------------------------------------------------------------------------------------

TEST_F(MenuJourney, EachRewardedVideoWatchedInTheMenuAddsAThousandCoinsAndAToast) {
    bootMenu();
    // The menu has already started with no coins stored. Reaching 1250 after the first video shows
    // that the reward is added to the stored balance and not to the 0 read at the start.
    store().setInt(state::kCoins, 250);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // A watched video is used up, so each round waits until the network has one ready again.
        ASSERT_TRUE(stepUntil([&] { return network().isReady("rewardedVideo"); }));
        EXPECT_TRUE(press("MenuPanel/FreeCoins"));
        const std::string expected = std::to_string(250 + 1000 * round);
        ASSERT_TRUE(stepUntil([&] { return text("CoinBadge/Amount") == expected; }));
        EXPECT_EQ(store().getInt(state::kCoins), 250 + 1000 * round);
        EXPECT_EQ(toastCount("Reward has been Added"), round);
    }
    // Read when the menu started, before the test stored 250, and changed neither by that write
    // nor by the two rewards.
    EXPECT_EQ(m_menu->coinvarValue(), 0) << "the balance read at the start is kept apart";
}

TEST_F(MenuJourney, ARewardNearTheLargestBalanceStopsThereAndTheFreeCarStaysOpen) {
    bootMenu();
    // Leaves room for 647 coins. Adding 1000 would give 2147484000, past the int32 limit of
    // 2147483647, and a balance that wrapped would turn negative.
    store().setInt(state::kCoins, 2147483000);
    ASSERT_TRUE(stepUntil([&] { return network().isReady("rewardedVideo"); }));
    EXPECT_TRUE(press("MenuPanel/FreeCoins"));
    ASSERT_TRUE(stepUntil([&] { return toastCount("Reward has been Added") == 1; }));
    EXPECT_EQ(store().getInt(state::kCoins), INT32_MAX) << "the balance stops at the store's limit";
    EXPECT_EQ(text("CoinBadge/Amount"), "2147483647");
    // A second reward changes nothing more.
    ASSERT_TRUE(stepUntil([&] { return network().isReady("rewardedVideo"); }));
    EXPECT_TRUE(press("MenuPanel/FreeCoins"));
    // Waits for the toast because the badge cannot tell the second reward from the first: the text
    // is the same before and after.
    ASSERT_TRUE(stepUntil([&] { return toastCount("Reward has been Added") == 2; }));
    EXPECT_EQ(store().getInt(state::kCoins), INT32_MAX);
    // The garage then opens with every car affordable, the free one ready to play.
    ASSERT_TRUE(eng().loadSceneNow(std::string(state::kCarSelection)));
    eng().step();
    EXPECT_NE(eng().find("Canvas/Play"), nullptr);
    EXPECT_EQ(text("CoinBadge/Amount"), "2147483647");
    // A negative balance would make the cars unaffordable, and the garage would log this line.
    EXPECT_EQ(m_log.countStartingWith("Not enough Coins!"), 0);
}

TEST_F(MenuJourney, ARewardedVideoSkippedInTheMenuPaysNothing) {
    bootMenu();
    ASSERT_TRUE(stepUntil([&] { return network().isReady("rewardedVideo"); }));
    // Scripted before the press, so that the coming video is the one the simulated viewer skips.
    network().scriptView({sdk::AdFormat::VideoAd, sdk::ViewerAction::Skip});
    EXPECT_TRUE(press("MenuPanel/FreeCoins"));
    // There is no event to wait for when nothing is paid, so five seconds pass to give a wrong
    // payment time to arrive.
    eng().stepFrames(300);
    EXPECT_EQ(text("CoinBadge/Amount"), "0");
    // The key must be absent, not 0: a skipped video does not write to the store at all.
    EXPECT_FALSE(store().hasKey(state::kCoins));
    EXPECT_EQ(toastCount("Reward has been Added"), 0);
}

// ---- panels --------------------------------------------------------------------------------------------

TEST_F(MenuJourney, QuitNoClosesThePrivacyPanelAndItsBanners) {
    bootMenu();
    ASSERT_TRUE(press("Buttons/Privacy"));
    ASSERT_TRUE(press("Buttons/Quit")); // the menu's buttons stay under the privacy panel
    EXPECT_TRUE(m_menu->PrivacyPanel->activeSelf());
    EXPECT_TRUE(m_menu->QuitPanel->activeSelf());
    EXPECT_FALSE(m_menu->MenuPanel->activeSelf());
    m_log.clear();
    // Read after the two opening presses, so their sounds are not counted.
    const int before = clicks();
    ASSERT_TRUE(press("QuitPanel/Card/No"));
    EXPECT_FALSE(m_menu->QuitPanel->activeSelf());
    EXPECT_FALSE(m_menu->PrivacyPanel->activeSelf());
    EXPECT_FALSE(m_menu->Setings->activeSelf());
    EXPECT_TRUE(m_menu->MenuPanel->activeSelf());
    EXPECT_EQ(clicks(), before + 2) << "its own click and the privacy close's";
    // The exact log of the press. The bottom-left rectangle and the top banner are hidden twice
    // because two closes run, the quit dialog's and the privacy panel's.
    EXPECT_EQ(m_log.lines(), (std::vector<std::string>{hideLine("ShowHideRectangleBottomLeft"), hideLine("ShowHideBannerTop"),
                                                        hideLine("ShowHideBannerBottom"), hideLine("ShowHideRectangleBottomLeft"),
                                                        hideLine("ShowHideBannerTop")}));
}

TEST_F(MenuJourney, EscapePressesTheOpenDialogsCloseBeforeTheMenusQuit) {
    bootMenu();
    ASSERT_TRUE(press("Buttons/Privacy"));
    EXPECT_TRUE(EventSystem::pressKey(eng(), "escape"));
    // The first escape goes to the privacy panel's close. If it also reached the menu's quit
    // button, the quit panel would be open now.
    EXPECT_FALSE(m_menu->PrivacyPanel->activeSelf());
    EXPECT_FALSE(m_menu->QuitPanel->activeSelf());
    EXPECT_TRUE(EventSystem::pressKey(eng(), "escape"));
    EXPECT_TRUE(m_menu->QuitPanel->activeSelf()) << "with nothing open, escape asks to quit";
    EXPECT_TRUE(EventSystem::pressKey(eng(), "escape"));
    EXPECT_FALSE(m_menu->QuitPanel->activeSelf());
    EXPECT_TRUE(m_menu->MenuPanel->activeSelf());
    // In the quit dialog escape acts as No. Acting as Yes would have set the request.
    EXPECT_FALSE(eng().quitRequested());
}

TEST_F(MenuJourney, SettingsOpensOverTheMenuAndItsCloseBringsTheMenuBack) {
    bootMenu();
    // The splash has already logged the same two banner lines, so they must go before the order in
    // which the settings show them can be read.
    m_log.clear();
    ASSERT_TRUE(press("Buttons/Settings"));
    EXPECT_TRUE(m_menu->Setings->activeSelf());
    EXPECT_FALSE(m_menu->MenuPanel->activeSelf());
    EXPECT_LT(m_log.indexOf("ShowHideRectangleBottomLeft" + std::string(13, '*')),
              m_log.indexOf("ShowHideBannerTop" + std::string(36, '*')));
    ASSERT_TRUE(press("Setings/Card/Close"));
    EXPECT_FALSE(m_menu->Setings->activeSelf());
    EXPECT_TRUE(m_menu->MenuPanel->activeSelf());
}

TEST_F(MenuJourney, QuitYesAsksTheEngineToQuit) {
    bootMenu();
    ASSERT_TRUE(press("Buttons/Quit"));
    // The first button merely opens the dialog; the request is made by Yes.
    EXPECT_FALSE(eng().quitRequested());
    ASSERT_TRUE(press("QuitPanel/Card/Yes"));
    EXPECT_TRUE(eng().quitRequested());
}

TEST_F(MenuJourney, PlayShowsALoadedInterstitialAndLoadsTheGridBehindIt) {
    bootMenu();
    // The splash showed the first interstitial; opening the settings asks for the next one.
    ASSERT_TRUE(press("Buttons/Settings"));
    ASSERT_TRUE(press("Setings/Card/Close"));
    // Two things must hold at once: the splash's full-screen ad has left the overlay, and an
    // interstitial that is loaded and not destroyed exists. Any earlier, Play would have nothing
    // to show, or the overlay checks would find the old ad.
    ASSERT_TRUE(stepUntil([&] {
        if (network().overlay().fullScreen) return false;
        for (auto& c : network().creations())
            if (c.format == sdk::AdFormat::Interstitial)
                if (auto info = network().ad(c.id); info && !info->destroyed && info->state == sdk::AdLoadState::Loaded)
                    return true;
        return false;
    }));
    ASSERT_TRUE(press("MenuPanel/Play"));
    // Read with no frame in between, so the ad has to appear within the press itself. The scene
    // change then has to follow without waiting for the ad to be closed.
    ASSERT_TRUE(network().overlay().fullScreen.has_value());
    EXPECT_EQ(network().overlay().fullScreen->format, sdk::AdFormat::Interstitial);
    EXPECT_TRUE(stepUntilScene(state::kLevelSelect, 3));
}

// ---- sharing and links ---------------------------------------------------------------------------------

TEST_F(MenuJourney, ShareSendsTheStoreListingAsPlainText) {
    bootMenu();
    const int before = clicks();
    ASSERT_TRUE(press("Buttons/Share"));
    EXPECT_EQ(clicks(), before + 1);
    // An assertion rather than an expectation, because back() on an empty list is undefined.
    ASSERT_EQ(sdk::AndroidBridge::shares().size(), 1u);
    const sdk::ShareRecord& s = sdk::AndroidBridge::shares().back();
    EXPECT_EQ(s.action, "android.intent.action.SEND");
    EXPECT_EQ(s.type, "text/plain");
    EXPECT_EQ(s.subject, "Kerbloom game");
    EXPECT_EQ(s.text, std::string(game::build::kStoreHost) + "/store/apps/details?id=" +
                          std::string(game::build::kApplicationId));
}

TEST_F(MenuJourney, TheLinkButtonsOpenTheStoreTheDeveloperPageAndThePolicy) {
    std::string developer(game::build::kDeveloperName);
    // A query string writes a space as a plus, so a name such as "A B" is expected as "A+B" in the
    // link.
    for (char& ch : developer)
        if (ch == ' ') ch = '+';
    const std::string host(game::build::kStoreHost);
    struct Row {
        // Pressed in this order. The policy link sits inside the privacy panel, which has to be
        // opened first.
        std::vector<std::string> presses;
        std::string url;
    };
    const Row rows[] = {
        {{"Buttons/Rate"}, host + "/store/apps/details?id=" + std::string(game::build::kApplicationId)},
        {{"Buttons/More"}, host + "/store/apps/developer?id=" + developer},
        {{"Buttons/Privacy", "PrivacyPanel/Card/FullPolicy"}, std::string(game::build::kPrivacyPolicyUrl)},
    };
    bootMenu();
    EXPECT_EQ(developer.find(' '), std::string::npos);
    for (const Row& r : rows) {
        // Drops the link of the row before, so the comparison below sees exactly what this row
        // opened.
        clearOpenedURLs(eng());
        for (auto& p : r.presses) ASSERT_TRUE(press(p)) << p;
        EXPECT_EQ(openedURLs(eng()), std::vector<std::string>{r.url});
        // The policy row leaves its panel open, and closing it gives any row added after it the
        // plain menu again.
        if (m_menu->PrivacyPanel->activeSelf()) {
            ASSERT_TRUE(press("PrivacyPanel/Card/Close"));
        }
    }
}

// ---- audio ---------------------------------------------------------------------------------------------

struct ToggleRow {
    const char* toggle;
    std::string_view key;
    // true picks the ad manager's music source, which outlives the scene; false picks the menu's
    // own AudioSrce.
    bool music; // which output follows it
};
const ToggleRow kToggles[] = {
    {"SoundRow/Toggle", state::kSound, false},
    {"MusicRow/Toggle", state::kMusic, true},
};

// In the store 2 means on and 3 means off. Each toggle goes from 2 to 3 and back, and the stored
// value, the volume and the indicator must change together each time.
TEST_F(MenuJourney, EachToggleStoresItsStateAndSetsTheVolumeAndIndicator) {
    bootMenu();
    ASSERT_TRUE(press("Buttons/Settings"));
    for (const ToggleRow& r : kToggles) {
        SCOPED_TRACE(r.toggle);
        AudioSource* out = r.music ? music() : m_menu->AudioSrce.get();
        Image* indicator = r.music ? m_menu->MusicImage.get() : m_menu->SoundImage.get();
        ASSERT_NE(out, nullptr);
        ASSERT_TRUE(press(r.toggle));
        EXPECT_EQ(store().getInt(r.key), 3);
        EXPECT_EQ(out->volume, 0);
        EXPECT_EQ(spriteName(indicator), "icon_close");
        ASSERT_TRUE(press(r.toggle));
        EXPECT_EQ(store().getInt(r.key), 2);
        EXPECT_EQ(out->volume, 1);
        EXPECT_EQ(spriteName(indicator), "icon_check");
    }
    // Checked after the music row: flipping the music must not have written the sound key.
    EXPECT_EQ(store().getInt(state::kSound), 2);
}

TEST_F(MenuJourney, SoundStoredOffShowsOffAndTheFirstFlipOfAnOnToggleKeepsItOff) {
    // Stored before the menu starts, so the start has to apply it: volume 0 and the cross.
    store().setInt(state::kSound, 3);
    bootMenu();
    EXPECT_EQ(spriteName(m_menu->SoundImage.get()), "icon_close");
    EXPECT_EQ(m_menu->AudioSrce->volume, 0);
    ASSERT_TRUE(press("Buttons/Settings"));
    ASSERT_TRUE(component<Toggle>("SoundRow/Toggle")->isOn()) << "the scene starts it on";
    // The toggle goes from on to off and stores off, which is 3 again, so nothing audible changes.
    // The next press turns it on and stores 2.
    ASSERT_TRUE(press("SoundRow/Toggle"));
    EXPECT_EQ(store().getInt(state::kSound), 3);
    EXPECT_EQ(m_menu->AudioSrce->volume, 0);
    ASSERT_TRUE(press("SoundRow/Toggle"));
    EXPECT_EQ(store().getInt(state::kSound), 2);
    EXPECT_EQ(m_menu->AudioSrce->volume, 1);
}

TEST_F(MenuJourney, AStoredValueThatIsNeitherOnNorOffChangesNothing) {
    store().setInt(state::kSound, 0);
    store().setInt(state::kMusic, 7);
    // bootMenu is not used because it would also run the menu's start. The volumes have to be set
    // between the scene's load and that first frame.
    bootSplash();
    ASSERT_TRUE(stepUntilScene(state::kMainMenu));
    m_menu = controller<MenuController>();
    ASSERT_NE(m_menu, nullptr);
    // Neither 0 nor 1, so either outcome of applying a setting would show. Both 0.5 and 0.25 are
    // exact as floats, so they can be compared for equality.
    m_menu->AudioSrce->volume = 0.5f; // a scene value
    music()->volume = 0.25f;
    eng().step(); // the menu starts here
    // A stored 0 differs from a missing key: a fresh install gets 2 written, but a key that exists
    // is kept, whatever its value.
    EXPECT_EQ(store().getInt(state::kSound), 0) << "present, so not written";
    EXPECT_EQ(store().getInt(state::kMusic), 7);
    EXPECT_EQ(m_menu->AudioSrce->volume, 0.5f);
    EXPECT_EQ(music()->volume, 0.25f);
}

TEST_F(MenuJourney, TheChangeButtonsFlipTheStoredSettingLikeTheToggles) {
    bootMenu();
    struct Row {
        const char* method;
        std::string_view key;
        bool music;
    };
    const Row rows[] = {{"SoundChangeButtonClick", state::kSound, false}, {"MusicChangeButtonClick", state::kMusic, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.method);
        AudioSource* out = r.music ? music() : m_menu->AudioSrce.get();
        Image* indicator = r.music ? m_menu->MusicImage.get() : m_menu->SoundImage.get();
        // Starts from the stored default 2, so the calls give off, on, off. Ending on off leaves a
        // state that the checks below could not match by falling back to the default.
        for (int32_t expected : {3, 2, 3}) {
            const int before = clicks();
            ASSERT_TRUE(m_menu->call(r.method));
            EXPECT_EQ(clicks(), before + 1);
            EXPECT_EQ(store().getInt(r.key), expected);
            EXPECT_EQ(out->volume, expected == 2 ? 1.0f : 0.0f);
            EXPECT_EQ(spriteName(indicator), expected == 2 ? "icon_check" : "icon_close");
        }
        // The check agrees with what the button left.
        m_menu->SoundSpriteChecK();
        // Both checks run for both rows. They re-read the stored settings, so the output that was
        // switched off must stay silent with its cross.
        m_menu->MusicSpriteChecK();
        EXPECT_EQ(out->volume, 0);
        EXPECT_EQ(spriteName(indicator), "icon_close");
    }
}

// ---- control scheme ------------------------------------------------------------------------------------

struct HighlightRow {
    ControlScheme scheme;
    // The word the refresh logs for the scheme; the tests append the 32 stars.
    const char* line;
    const char* tilt;
    const char* touch;
    const char* steer;
};
// Each scheme with a button turns exactly one image yellow and gives the other two their plain
// sprites.
const HighlightRow kHighlights[] = {
    {ControlScheme::Gyro, "gyo", "icon_yellow_tilt", "icon_touch", "icon_steer"},
    {ControlScheme::SteeringWheel, "wwheel", "icon_tilt", "icon_touch", "icon_yellow_steer"},
    {ControlScheme::TouchScreen, "touch", "icon_tilt", "icon_yellow_touch", "icon_steer"},
    // No button offers the joystick: the images stay as the scene drew them.
    {ControlScheme::Joystick, "joyyyyy", "icon_tilt", "icon_touch", "icon_steer"},
};

TEST_F(MenuJourney, TheMenuStartHighlightsThePackagesScheme) {
    for (const HighlightRow& r : kHighlights) {
        SCOPED_TRACE(r.line);
        TearDown();
        SetUp();
        // The scheme belongs to the engine just built and must be set before bootMenu, because the
        // menu's start is what reads it.
        VehicleSettings::of(eng()).setMobileInputType(r.scheme);
        bootMenu();
        // Exactly one refresh for each start, so a second call during the start would fail here.
        EXPECT_EQ(m_log.count(r.line + kStars32), 1);
        EXPECT_EQ(spriteName(m_menu->TiltButton.get()), r.tilt);
        EXPECT_EQ(spriteName(m_menu->TouchButton.get()), r.touch);
        EXPECT_EQ(spriteName(m_menu->SteerButton.get()), r.steer);
    }
}

TEST_F(MenuJourney, TheJoystickLeavesTheLastHighlightInPlace) {
    bootMenu();
    ASSERT_TRUE(press("Buttons/Settings"));
    ASSERT_TRUE(press("Setings/Card/Steer"));
    // Set directly on the settings, since the menu has no button for it; the images do not change
    // until the refresh is called.
    VehicleSettings::of(eng()).setMobileInputType(ControlScheme::Joystick);
    m_log.clear();
    m_menu->ChecCurrentControl();
    EXPECT_EQ(m_log.lines(), std::vector<std::string>{"joyyyyy" + kStars32});
    // The joystick branch logs its line but touches no image, so the yellow left by the Steer
    // press remains.
    EXPECT_EQ(spriteName(m_menu->SteerButton.get()), "icon_yellow_steer");
    EXPECT_EQ(spriteName(m_menu->TiltButton.get()), "icon_tilt");
}

TEST_F(MenuJourney, TheSchemeButtonsSetTheSchemeAndEveryLaterRefreshAgrees) {
    struct Row {
        const char* button;
        ControlScheme scheme;
        const char* line;
        const char* highlighted; // the image that shows yellow
    };
    const Row rows[] = {
        {"Setings/Card/Tilt", ControlScheme::Gyro, "gyo", "Tilt"},
        {"Setings/Card/Steer", ControlScheme::SteeringWheel, "wwheel", "Steer"},
        {"Setings/Card/Touch", ControlScheme::TouchScreen, "touch", "Touch"},
    };
    // A scheme that none of the rows uses, so the first press already has to change something, and
    // the menu starts with no image highlighted.
    VehicleSettings::of(eng()).setMobileInputType(ControlScheme::Joystick);
    bootMenu();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.button);
        // The reload at the end of the row before closed the settings, so they are opened again to
        // reach the card's buttons.
        ASSERT_TRUE(press("Buttons/Settings"));
        // Opening the settings logs its banners, and these must be gone before the press is
        // compared with a single line.
        m_log.clear();
        const int before = clicks();
        ASSERT_TRUE(press(r.button));
        EXPECT_EQ(clicks(), before + 1);
        EXPECT_EQ(VehicleSettings::of(eng()).mobileInputType(), r.scheme);
        EXPECT_EQ(m_log.lines(), std::vector<std::string>{r.line + kStars32});
        // A new visit of the menu marks the same button.
        ASSERT_TRUE(eng().loadSceneNow(std::string(state::kMainMenu)));
        eng().step();
        // The reload destroyed the controller and its images, so the pointer has to be fetched
        // again before the sprites are read.
        m_menu = controller<MenuController>();
        ASSERT_NE(m_menu, nullptr);
        const std::pair<const char*, Image*> images[] = {
            {"Tilt", m_menu->TiltButton.get()}, {"Touch", m_menu->TouchButton.get()}, {"Steer", m_menu->SteerButton.get()}};
        // Compares two truths for each image: its sprite name starts with the yellow prefix, and
        // it is the image the row names. For the Tilt row, Tilt must be yellow and Touch and Steer
        // must not be.
        for (auto& [name, image] : images)
            EXPECT_EQ(spriteName(image).rfind("icon_yellow_", 0) == 0, std::string(name) == r.highlighted) << name;
    }
}

TEST_F(MenuJourney, AnUnknownControlNameClicksKeepsTheSchemeAndStillRefreshes) {
    VehicleSettings::of(eng()).setMobileInputType(ControlScheme::SteeringWheel);
    bootMenu();
    // Near misses in case, spacing and wording, and the empty name. None may be trimmed or folded
    // into a name that selects a scheme.
    const char* names[] = {"Tilt", "tilt ", "", "Joystick", "button touch", "steering", "Gyro"};
    for (const char* name : names) {
        SCOPED_TRACE(std::string("'") + name + "'");
        m_log.clear();
        const int before = clicks();
        ASSERT_TRUE(m_menu->call("ChangeControls", name));
        EXPECT_EQ(clicks(), before + 1);
        EXPECT_EQ(VehicleSettings::of(eng()).mobileInputType(), ControlScheme::SteeringWheel);
        // The refresh runs even though nothing changed, and its one line, for the old scheme, is
        // the whole log of the call.
        EXPECT_EQ(m_log.lines(), std::vector<std::string>{"wwheel" + kStars32});
    }
}

} // namespace
