/*
 * Runs the ad manager in the splash scene over the simulated network and checks what it sets up,
 * what its show and hide commands do, how long it lives and which lines its handlers log. A test
 * starts it with boot(), or with bootAndSetUp(), which also runs the 61 frames after which the six
 * banner slots exist. Commands are then given by method or by name through call(), and the outcome
 * is read from net() and m_log. Network events reach the handlers on a later frame, so tests step
 * the engine before reading the event lines.
 */
#include "AdsFixture.h"

#include <cctype>
#include <functional>

using namespace kb;
using namespace kb::test;
using game::AdsDemoScript;
using sdk::AdFormat;
using sdk::AdPosition;
using sdk::AdSize;

namespace {

// Parentheses matter: they pick the count-and-character constructor. With braces, 27 would become
// a character itself and the string would have length two.
const std::string kHideTail(27, '@');
const std::string kShowTail(13, '*');

// Gives these tests their own suite name; the set-up and all helpers come from AdsFixture.
class AdManagerTest : public AdsFixture {};

// ---- start ----

TEST_F(AdManagerTest, TheStartInitialisesBothSdksSubscribesOnceAndLoadsTheRewardedVideo) {
    boot();
    // boot() loads the scene and no more. The manager's start runs in the first frame, so its
    // effects are checked after this step.
    eng().step();
    // The app id comes from a field written in the splash scene, while the game id checked below
    // comes from the build settings.
    EXPECT_EQ(net().appId(), kAppId);
    EXPECT_EQ(net().initializeCalls(), 1);
    EXPECT_TRUE(net().videoInitialized());
    EXPECT_EQ(net().videoGameId(), game::build::kVideoAdsGameId) << "the build's id, not the scene's";
    EXPECT_FALSE(net().videoTestMode());
    // Asserted rather than expected because the pointer is dereferenced next.
    ASSERT_EQ(m_ads->rewardBasedVideo, sdk::RewardBasedVideoAd::of(eng()));
    auto& rv = *m_ads->rewardBasedVideo;
    // Exactly one handler per event matters: with two on onAdRewarded() or onAdClosed(), a single
    // event would run the manager's code twice.
    for (size_t n :
         {rv.onAdLoaded().handlerCount(), rv.onAdFailedToLoad().handlerCount(),
          rv.onAdOpening().handlerCount(), rv.onAdStarted().handlerCount(), rv.onAdRewarded().handlerCount(),
          rv.onAdClosed().handlerCount(), rv.onAdLeavingApplication().handlerCount()})
        EXPECT_EQ(n, 1u);
    auto loads = net().loads();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].format, AdFormat::RewardedVideo);
    EXPECT_EQ(loads[0].unitId, game::build::kRewardedVideoUnitId);
    EXPECT_EQ(eng().pendingInvocations(), 1u) << "SceneDelay is scheduled";
    EXPECT_EQ(net().creations().size(), 1u) << "no banner and no interstitial yet";
    EXPECT_TRUE(m_ads->gameObject().persistent());
}

TEST_F(AdManagerTest, TheBuildsIdentifiersHaveTheirForms) {
    // all_of is true for an empty range, so the separate size checks are what demand characters
    // here. The cast is needed because std::isdigit is undefined for negative char values.
    auto digits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(),
                           [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    };
    EXPECT_EQ(game::build::kVideoAdsGameId.size(), 7u);
    EXPECT_TRUE(digits(game::build::kVideoAdsGameId));
    // An ad unit: the account part (our own name and number: lower-case letters, digits, hyphens),
    // a slash, a ten-digit unit number.
    auto accountPart = [](std::string_view s) {
        // The empty check comes first because front() and back() are undefined on an empty view.
        return !s.empty() && s.front() != '-' && s.back() != '-' && std::all_of(s.begin(), s.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || std::isdigit(static_cast<unsigned char>(c)) || c == '-';
        });
    };
    for (std::string_view unit : {game::build::kTopBannerUnitId, game::build::kRewardedVideoUnitId,
                                  game::build::kTestBannerUnitId}) {
        auto slash = unit.find('/');
        ASSERT_NE(slash, std::string_view::npos) << unit;
        EXPECT_TRUE(accountPart(unit.substr(0, slash))) << unit;
        // Counts what follows the slash. In a 34-character unit with the slash at index 23, 34 -
        // 23 - 1 gives 10. A second slash would be part of this tail and fail the digits check.
        EXPECT_EQ(unit.size() - slash - 1, 10u) << unit;
        EXPECT_TRUE(digits(unit.substr(slash + 1))) << unit;
    }
    // The test banner unit is left out of this comparison because it is the SDK's own test unit,
    // not one of the game's account.
    EXPECT_EQ(game::build::kTopBannerUnitId.substr(0, game::build::kTopBannerUnitId.find('/')),
              game::build::kRewardedVideoUnitId.substr(0, game::build::kRewardedVideoUnitId.find('/')))
        << "the game's units belong to one account";
    EXPECT_EQ(game::build::storeListingUrl(),
              "https://play.google.com/store/apps/details?id=com.kerbloom.parking");
    EXPECT_EQ(game::build::developerPageUrl(),
              "https://play.google.com/store/apps/developer?id=Kerbloom+Studio");
}

TEST_F(AdManagerTest, TheMusicSettingAppliesToTheSourceOnTheAdManagersObject) {
    struct Case {
        std::optional<int32_t> music;
        float volume;
    };
    // Only two values touch the volume: 2 makes it 1 and 3 makes it 0. A missing setting, 7 and 0
    // all leave the 0.4 that the splash scene gives the AudioSource.
    for (Case c : {Case{2, 1.0f}, {3, 0.0f}, {std::nullopt, 0.4f}, {7, 0.4f}, {0, 0.4f}}) {
        SCOPED_TRACE(c.music ? std::to_string(*c.music) : std::string("missing"));
        makeEngine(m_content.path());
        // The old runtime belonged to the engine just replaced. Clearing the pointer makes boot()
        // install the SDK on the new engine; left set, boot() would skip that and net() would use
        // the old runtime.
        m_runtime = nullptr;
        // Written before boot() so that the value is already stored when the manager starts.
        if (c.music) eng().prefs().setInt("Music", *c.music);
        boot();
        eng().step();
        ASSERT_NE(m_ads->musicSource(), nullptr);
        EXPECT_EQ(m_ads->musicSource(), m_ads->gameObject().get<AudioSource>());
        EXPECT_FLOAT_EQ(m_ads->musicSource()->volume, c.volume);
    }
}

// ---- the set-up one second in ----

TEST_F(AdManagerTest, OneSecondInTheSixSlotsExistInOrderAllHiddenWithTwoInterstitialRequests) {
    boot();
    frames(60);
    EXPECT_FALSE(m_ads->bannerTop) << "not before one second of game time";
    EXPECT_FALSE(m_ads->interstitial);
    // Sixty frames stop just short of the set-up and the next one runs it. Clearing here leaves in
    // the log only what that single frame writes.
    m_log.clear();
    frames(1);

    struct Slot {
        const char* name;
        // A pointer to member, applied with ->* below, so that one loop can read six different
        // fields of the manager.
        std::shared_ptr<sdk::BannerView> AdsDemoScript::*field;
        std::string unit;
        AdSize size;
        AdPosition position;
    };
    // The rows stand in order of creation, which the index arithmetic below relies on. Only the
    // top banner takes its unit from the build settings; the other five use units from the scene.
    const Slot slots[] = {
        {"bannerTop", &AdsDemoScript::bannerTop, std::string(game::build::kTopBannerUnitId), AdSize::Banner,
         AdPosition::Top},
        {"bannerBottom", &AdsDemoScript::bannerBottom, kBannerUnit, AdSize::Banner, AdPosition::Bottom},
        {"bannerTopLeft", &AdsDemoScript::bannerTopLeft, kBannerUnit, AdSize::Banner, AdPosition::TopLeft},
        // the top-left rectangle takes the banner unit, not the rectangle unit
        {"rectangleTopLeft", &AdsDemoScript::rectangleTopLeft, kBannerUnit, AdSize::MediumRectangle,
         AdPosition::TopLeft},
        {"rectangleBottomLeft", &AdsDemoScript::rectangleBottomLeft, kRectangleUnit, AdSize::MediumRectangle,
         AdPosition::BottomLeft},
        {"rectangleBottomRight", &AdsDemoScript::rectangleBottomRight, kRectangleUnit,
         AdSize::MediumRectangle, AdPosition::BottomRight},
    };
    auto made = net().creations();
    // the rewarded video (at installation), the first interstitial, the six slots, the second interstitial
    ASSERT_EQ(made.size(), 9u);
    EXPECT_EQ(made[1].format, AdFormat::Interstitial);
    EXPECT_EQ(made[1].unitId, kInterstitialUnit);
    // Creations 0 and 1 are the rewarded video and the first interstitial, so slot i is found at 2
    // + i: bannerTop at 2, rectangleBottomRight at 7. That leaves 8 for the second interstitial.
    for (size_t i = 0; i < 6; ++i) {
        const Slot& s = slots[i];
        SCOPED_TRACE(s.name);
        const auto& view = m_ads->*s.field;
        ASSERT_TRUE(view);
        EXPECT_EQ(made[2 + i].id, view->id()) << "created in this order";
        EXPECT_EQ(made[2 + i].unitId, s.unit);
        EXPECT_EQ(made[2 + i].size, s.size);
        EXPECT_EQ(made[2 + i].position, s.position);
        // The slot was made, loaded and hidden within the one frame just run, so no show call may
        // appear yet.
        auto info = net().ad(view->id());
        EXPECT_FALSE(info->visible);
        EXPECT_EQ(info->hideCalls, 1);
        EXPECT_EQ(info->showCalls, 0);
        EXPECT_EQ(info->loadCalls, 1);
    }
    // The hides after the creations: top, top-left rectangle, top-left banner, bottom, the two lower
    // rectangles.
    std::vector<uint64_t> hidden;
    for (auto& call : net().calls())
        if (call.kind == sdk::AdCall::Kind::Hide) hidden.push_back(call.adId);
    // Comparing the whole vector catches an extra hide, a missing one and a swapped pair alike.
    // This order differs from the order of creation.
    EXPECT_EQ(hidden,
              (std::vector<uint64_t>{m_ads->bannerTop->id(), m_ads->rectangleTopLeft->id(),
                                     m_ads->bannerTopLeft->id(), m_ads->bannerBottom->id(),
                                     m_ads->rectangleBottomLeft->id(), m_ads->rectangleBottomRight->id()}));
    EXPECT_EQ(made[8].format, AdFormat::Interstitial);
    EXPECT_TRUE(net().ad(made[1].id)->destroyed) << "the first request is destroyed by the second";
    EXPECT_FALSE(net().ad(made[8].id)->destroyed);
    EXPECT_EQ(m_ads->interstitial->id(), made[8].id);
    EXPECT_EQ(loadsOf(AdFormat::Interstitial), 2u);
    EXPECT_FALSE(net().overlay().fullScreen) << "nothing is shown";
    // Only the top-left banner hides through its command.
    EXPECT_EQ(m_log.lines(), (std::vector<std::string>{"ShowHideBannerTopLeft" + kHideTail,
                                                       "ShowMobileInterstitial called"}));

    // Six frames are enough here for the seven loads still in flight to report: six banners and
    // the second interstitial.
    frames(6);
    EXPECT_EQ(m_log.count("HandleAdLoaded event received"), 6);
    EXPECT_EQ(m_log.count("HandleInterstitialLoaded event received"), 1)
        << "the destroyed request never reports";
    EXPECT_TRUE(m_ads->interstitial->isLoaded());
    for (const Slot& s : slots)
        EXPECT_FALSE(net().ad((m_ads->*s.field)->id())->visible) << "loading does not show";
}

TEST_F(AdManagerTest, EveryLoadTakesAFreshRequestWithTheGamesTargeting) {
    bootAndSetUp();
    auto loads = net().loads();
    ASSERT_EQ(loads.size(), 9u); // rewarded, interstitial, six banners, interstitial
    // sameSettings() ignores the serial, since a request made just for the comparison still
    // matches. Distinct requests are therefore counted by serial: nine loads must leave nine
    // entries in the set.
    std::set<uint64_t> serials;
    for (auto& l : loads) {
        serials.insert(l.request.serial());
        EXPECT_TRUE(l.request.sameSettings(m_ads->CreateAdRequest()));
    }
    EXPECT_EQ(serials.size(), loads.size()) << "no request is shared";
}

TEST_F(AdManagerTest, CreateAdRequestBuildsADistinctRequestWithTheSameSettingsInOrder) {
    boot();
    using namespace std::chrono;
    // No slots are needed to build a request, so boot() without the later set-up is enough.
    auto a = m_ads->CreateAdRequest();
    auto b = m_ads->CreateAdRequest();
    EXPECT_NE(a.serial(), b.serial());
    EXPECT_TRUE(a.sameSettings(b));
    EXPECT_EQ(a.testDevices(), (std::vector<std::string>{"SIMULATOR", "0123456789ABCDEF0123456789ABCDEF"}));
    EXPECT_EQ(a.keywords(), std::vector<std::string>{"game"});
    EXPECT_EQ(a.gender(), sdk::Gender::Male);
    EXPECT_EQ(a.birthday(), (year_month_day{year{1985}, January, day{1}}));
    EXPECT_EQ(a.childDirected(), false);
    EXPECT_EQ(a.extras(), (std::vector<std::pair<std::string, std::string>>{{"color_bg", "9B30FF"}}));
    // One entry is recorded for each setting made, so the two test devices give two entries and
    // seven settings are listed in all.
    EXPECT_EQ(a.settingOrder(), (std::vector<std::string>{"testDevice", "testDevice", "keyword", "gender",
                                                          "birthday", "childDirected", "extra"}));
}

TEST_F(AdManagerTest, WithTestIdsSetBeforeTheSetUpEverySlotAsksForTheTestUnit) {
    boot();
    EXPECT_FALSE(AdsDemoScript::TestIds) << "creation sets it to false";
    // The moment matters: creating the manager resets the flag, so it is set after boot(), and the
    // slots pick their units in frame 61, so it is set before that.
    AdsDemoScript::TestIds = true;
    frames(61);
    // The flag is static and outlives this engine, so it is put back before the checks. The ads
    // already made keep the unit they were created with.
    AdsDemoScript::TestIds = false;
    int banners = 0;
    for (auto& c : net().creations())
        if (c.format == AdFormat::Banner) {
            ++banners;
            EXPECT_EQ(c.unitId, game::build::kTestBannerUnitId);
        }
    // Guards the loop above, which would pass without checking anything if no banner had been
    // created.
    EXPECT_EQ(banners, 6);
    EXPECT_EQ(game::build::kTestBannerUnitId, sdk::MobileAds::kTestBannerUnitId);
}

// ---- banner commands ----

struct Command {
    const char* op;
    std::shared_ptr<sdk::BannerView> AdsDemoScript::*slot;
    std::string showLine;
    // True if the show line is written while the slot is still hidden, false if the slot is
    // already visible by then. Hiding needs no such flag, because all six commands hide first and
    // log afterwards.
    bool logBeforeShow;
    std::string hideLine;
};

const std::vector<Command>& commands() {
    // The logged prefix is not always the command's name. ShowHideBannerTopLeft, for one, writes
    // "ShowBannertopleft" on show but its full name on hide, so each row spells out both lines
    // instead of deriving them from op.
    static const std::vector<Command> c = {
        {"ShowHideBannerTop", &AdsDemoScript::bannerTop, "ShowHideBannerTop" + std::string(36, '*'), true,
         "ShowHideBannerTop" + kHideTail},
        {"ShowHideBannerBottom", &AdsDemoScript::bannerBottom, "ShowBannerBottom" + kShowTail, false,
         "ShowHideBannerBottom" + kHideTail},
        {"ShowHideBannerTopLeft", &AdsDemoScript::bannerTopLeft, "ShowBannertopleft" + kShowTail, true,
         "ShowHideBannerTopLeft" + kHideTail},
        {"ShowHideBannerTopLeftRectangle", &AdsDemoScript::rectangleTopLeft, "rectangleTopLeft" + kShowTail,
         false, "rectangleTopLeft" + kHideTail},
        {"ShowHideRectangleBottomLeft", &AdsDemoScript::rectangleBottomLeft,
         "ShowHideRectangleBottomLeft" + kShowTail, true, "ShowHideRectangleBottomLeft" + kHideTail},
        {"ShowHideRectangleBottomRight", &AdsDemoScript::rectangleBottomRight,
         "ShowHideRectangleBottomRight" + kShowTail, true, "ShowHideRectangleBottomRight" + kHideTail},
    };
    return c;
}

TEST_F(AdManagerTest, EachCommandWritesItsExactLineInItsOrderAndMovesOnlyItsSlot) {
    bootAndSetUp();
    for (const Command& c : commands()) {
        SCOPED_TRACE(c.op);
        const auto& view = m_ads->*c.slot;
        // What the slot looked like when the line was written tells the order of log and show.
        std::optional<bool> visibleAtLine;
        // The sink looks at the view while the line is being logged. A check after call() returned
        // could see only the final state and would miss the order.
        int sink = addLogSink([&](std::string_view line) {
            if (line == c.showLine || line == c.hideLine) visibleAtLine = view->visible();
        });
        m_log.clear();
        ASSERT_TRUE(m_ads->call(c.op, "show"));
        EXPECT_EQ(m_log.lines(), std::vector<std::string>{c.showLine});
        ASSERT_TRUE(visibleAtLine);
        // For ShowHideBannerBottom logBeforeShow is false, so the slot must already have been
        // visible when "ShowBannerBottom" was written.
        EXPECT_EQ(*visibleAtLine, !c.logBeforeShow);
        EXPECT_TRUE(net().ad(view->id())->visible);
        // Each pass hides its slot again before the next begins, so exactly one visible banner is
        // expected here every time.
        int visibleSlots = 0;
        for (auto& b : net().overlay().banners)
            visibleSlots += b.visible;
        EXPECT_EQ(visibleSlots, 1) << "no other slot moved";

        m_log.clear();
        // Emptied so that the value noted during the show cannot stand in for the hide.
        visibleAtLine.reset();
        ASSERT_TRUE(m_ads->call(c.op, "hide"));
        EXPECT_EQ(m_log.lines(), std::vector<std::string>{c.hideLine});
        // An empty optional does not equal false, so this also fails if the hide line never came.
        EXPECT_EQ(visibleAtLine, false) << "hidden, then the line";
        EXPECT_FALSE(net().ad(view->id())->visible);
        // The sink refers to locals of this pass, so it has to go before they do.
        removeLogSink(sink);
    }
    // The lines themselves: 13 asterisks (36 for the top banner), 27 at-signs.
    EXPECT_EQ(commands()[0].showLine, "ShowHideBannerTop************************************");
    EXPECT_EQ(commands()[1].showLine, "ShowBannerBottom*************");
    EXPECT_EQ(commands()[3].hideLine, "rectangleTopLeft@@@@@@@@@@@@@@@@@@@@@@@@@@@");
}

TEST_F(AdManagerTest, ACommandInAnotherCaseOrAnyOtherTextDoesNothingAtAll) {
    bootAndSetUp();
    for (const Command& c : commands()) {
        uint64_t id = (m_ads->*c.slot)->id();
        // auto makes a copy of the network's record, so the counts in it stay as they were while
        // the commands run.
        auto before = *net().ad(id);
        // Matching is exact. Another case, an added space, a longer word such as "shown" and a
        // shorter one such as "hid" all count as other text.
        for (const char* text :
             {"Show", "SHOW", "Hide", "HIDE", "", " show", "show ", "shown", "hid", "on"}) {
            m_log.clear();
            // call() returns true although the text is ignored, so its result says nothing about
            // whether the command acted.
            ASSERT_TRUE(m_ads->call(c.op, text));
            EXPECT_TRUE(m_log.lines().empty()) << c.op << " '" << text << "'";
        }
        auto after = *net().ad(id);
        EXPECT_EQ(after.showCalls, before.showCalls) << c.op;
        EXPECT_EQ(after.hideCalls, before.hideCalls) << c.op;
        EXPECT_EQ(after.visible, before.visible) << c.op;
    }
}

TEST_F(AdManagerTest, CommandsBeforeTheSlotsExistDoNothing) {
    boot();
    eng().step();
    m_log.clear();
    for (const Command& c : commands()) {
        m_ads->call(c.op, "show");
        m_ads->call(c.op, "hide");
    }
    EXPECT_TRUE(m_log.lines().empty());
    // With the one step above this makes 61 frames, so the slots now exist. They come up hidden,
    // which shows that the early "show" was not kept for later.
    frames(60);
    for (const Command& c : commands())
        EXPECT_FALSE(net().ad((m_ads->*c.slot)->id())->visible);
}

// Commands act at once and in the order given. Nothing merges a show with the hide that follows
// it, so every call leaves its own line.
TEST_F(AdManagerTest, ShowThenHideInOneFrameLeavesTheSlotHiddenWithBothLines) {
    bootAndSetUp();
    m_log.clear();
    m_ads->ShowHideBannerBottom("show");
    m_ads->ShowHideBannerBottom("hide");
    m_ads->ShowHideBannerBottom("hide"); // again: the call and the line repeat, nothing else changes
    eng().step();
    EXPECT_EQ(m_log.count("ShowBannerBottom" + kShowTail), 1);
    EXPECT_EQ(m_log.count("ShowHideBannerBottom" + kHideTail), 2);
    auto info = net().ad(m_ads->bannerBottom->id());
    EXPECT_FALSE(info->visible);
    EXPECT_EQ(info->hideCalls, 3); // the set-up's and these two
}

TEST_F(AdManagerTest, BothTopLeftSlotsCanBeShownTogether) {
    bootAndSetUp();
    m_ads->ShowHideBannerTopLeft("show");
    m_ads->ShowHideBannerTopLeftRectangle("show");
    std::vector<AdSize> shownTopLeft;
    for (auto& b : net().overlay().banners)
        if (b.visible && b.position == AdPosition::TopLeft) shownTopLeft.push_back(b.size);
    // The result follows the order of the overlay's list, here the same as the order of creation:
    // the banner, then the rectangle. Sharing a position does not make one push out the other.
    EXPECT_EQ(shownTopLeft, (std::vector<AdSize>{AdSize::Banner, AdSize::MediumRectangle}));
}

// ---- one ad manager for the whole process ----

TEST_F(AdManagerTest, LaterScenesGetTheSameAdManagerWithTheSlotsAsTheyWereLeft) {
    bootAndSetUp();
    m_ads->ShowHideBannerTop("show");
    for (const char* scene : {"MainMenu", "GamePlay", "Empty", "GamePlay 2"}) {
        goTo(scene);
        eng().step();
        EXPECT_EQ(AdsDemoScript::Instance(), m_ads) << scene;
        EXPECT_TRUE(net().ad(m_ads->bannerTop->id())->visible) << scene;
    }
    // A set-up needs 61 frames, so 300 would reveal a second one if a scene change had started it.
    frames(300);
    EXPECT_EQ(net().creations().size(), 9u) << "the slots are never made again";
}

TEST_F(AdManagerTest, ASecondAdManagerIsNeitherRecordedNorRemoved) {
    boot();
    // Set to true first; otherwise the reset done by the second creation could not be seen.
    AdsDemoScript::TestIds = true;
    GameObject* other = eng().createObject("AnotherAdsManager");
    auto* second = other->add<AdsDemoScript>();
    EXPECT_FALSE(AdsDemoScript::TestIds) << "every creation sets it to false";
    EXPECT_EQ(AdsDemoScript::Instance(), m_ads);
    EXPECT_FALSE(other->persistent());
    // Runs a frame with both managers alive before checking that the second one is still there.
    eng().step();
    EXPECT_FALSE(other->destroyPending());
    EXPECT_NE(second, m_ads);
}

// The manager hears each ad it owns while it owns it: a replaced interstitial or banner, and every
// ad once the manager has gone, has no handler of it left.
TEST_F(AdManagerTest, EveryAdTheManagerListensToIsReleasedWhenReplacedOrWhenTheManagerGoes) {
    bootAndSetUp();
    // A generic lambda, since banners, interstitials and the rewarded video are different types
    // that share these five events. The rewarded video has two more, which are checked separately
    // at the end.
    auto heardBy = [](auto& ad) {
        return std::vector<size_t>{ad.onAdLoaded().handlerCount(), ad.onAdFailedToLoad().handlerCount(),
                                   ad.onAdOpening().handlerCount(), ad.onAdClosed().handlerCount(),
                                   ad.onAdLeavingApplication().handlerCount()};
    };
    const std::vector<size_t> once(5, 1), none(5, 0);
    // These shared pointers keep the ads alive after the manager lets go of them, so their
    // handlers can still be counted.
    std::shared_ptr<sdk::InterstitialAd> firstInterstitial = m_ads->interstitial;
    std::shared_ptr<sdk::BannerView> firstTop = m_ads->bannerTop;
    std::shared_ptr<sdk::RewardBasedVideoAd> rewarded = m_ads->rewardBasedVideo;
    ASSERT_TRUE(firstInterstitial && firstTop && rewarded);
    EXPECT_EQ(heardBy(*firstInterstitial), once);
    EXPECT_EQ(heardBy(*firstTop), once);

    m_ads->RequestInterstitial();
    m_ads->BannerTop();
    ASSERT_NE(m_ads->interstitial, firstInterstitial);
    ASSERT_NE(m_ads->bannerTop, firstTop);
    EXPECT_EQ(heardBy(*firstInterstitial), none) << "the replaced interstitial";
    EXPECT_EQ(heardBy(*firstTop), none) << "the replaced banner";
    EXPECT_EQ(heardBy(*m_ads->interstitial), once);
    EXPECT_EQ(heardBy(*m_ads->bannerTop), once);

    std::vector<std::shared_ptr<sdk::BannerView>> slots = {m_ads->bannerTop, m_ads->bannerBottom, m_ads->bannerTopLeft,
                                                          m_ads->rectangleBottomLeft, m_ads->rectangleTopLeft,
                                                          m_ads->rectangleBottomRight};
    // Taken after the replacement above, so this is the interstitial the manager still owns when
    // it is destroyed.
    std::shared_ptr<sdk::InterstitialAd> lastInterstitial = m_ads->interstitial;
    eng().destroy(&m_ads->gameObject());
    // The frame lets the destruction take effect. After it the test reads only its own shared
    // pointers and no longer goes through m_ads.
    eng().step();
    for (auto& slot : slots) EXPECT_EQ(heardBy(*slot), none) << slot->unitId();
    EXPECT_EQ(heardBy(*lastInterstitial), none);
    EXPECT_EQ(heardBy(*rewarded), none);
    // The counts are unsigned, so their sum is zero only when both are zero.
    EXPECT_EQ(rewarded->onAdStarted().handlerCount() + rewarded->onAdRewarded().handlerCount(), 0u);
}

TEST_F(AdManagerTest, InstanceFindsAnAdManagerWhenTheRecordedOneIsGone) {
    boot();
    eng().destroy(&m_ads->gameObject());
    eng().step();
    EXPECT_EQ(AdsDemoScript::Instance(), nullptr) << "none left in any scene";
    GameObject* g = eng().createObject("Replacement");
    auto* replacement = g->add<AdsDemoScript>();
    // Created while no manager is left, this one takes over the first one's role, persistence
    // included. A manager created beside a living one gets neither.
    EXPECT_EQ(AdsDemoScript::Instance(), replacement);
    EXPECT_TRUE(g->persistent());
}

// ---- banner events ----

TEST_F(AdManagerTest, BannerEventsWriteTheirLines) {
    bootAndSetUp();
    // Lets the loads finish first, so that their "loaded" lines are gone from the log once it is
    // cleared below.
    frames(6);
    m_ads->ShowHideBannerTop("show");
    m_log.clear();
    // One click raises three events. They wait for the next frame, and their lines then come in
    // the order opened, left, closed.
    ASSERT_TRUE(net().clickBanner(m_ads->bannerTop->id()));
    eng().step();
    EXPECT_EQ(m_log.lines(), (std::vector<std::string>{"HandleAdOpened event received",
                                                       "HandleAdLeftApplication event received",
                                                       "HandleAdClosed event received"}));
}

TEST_F(AdManagerTest, FailedLoadsAreLoggedWithTheNetworksMessageAndNotRetried) {
    auto cfg = sdk::SdkConfig::forTests();
    cfg.adFill = sdk::FillMode::None;
    // Has to come before bootAndSetUp(), because boot() installs the default config only when no
    // runtime exists yet.
    install(cfg);
    bootAndSetUp();
    // About ten seconds of game time, enough for a retry on a short timer to show up in the counts
    // below.
    frames(600);
    EXPECT_EQ(m_log.count("HandleFailedToReceiveAd event received with message: No fill"), 6);
    // Two interstitials were requested but only one failure is logged: the first was destroyed by
    // the second before it could report.
    EXPECT_EQ(m_log.count("HandleInterstitialFailedToLoad event received with message: No fill"), 1);
    EXPECT_EQ(m_log.count("HandleRewardBasedVideoFailedToLoad event received with message: No fill"), 1);
    EXPECT_EQ(net().loads().size(), 9u) << "nothing retries on a timer";
}

} // namespace
