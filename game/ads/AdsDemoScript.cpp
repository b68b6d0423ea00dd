#include "AdsDemoScript.h"

#include "game/BuildSettings.h"
#include "game/state/GameState.h"

#include "engine/audio/AudioSource.h"
#include "sdk/AndroidBridge.h"
#include "sdk/BannerView.h"
#include "sdk/InterstitialAd.h"
#include "sdk/MobileAds.h"
#include "sdk/RewardBasedVideoAd.h"
#include "sdk/VideoAds.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace kb::game {

bool AdsDemoScript::TestIds = false;
std::string AdsDemoScript::outputMessage;

// The way back from an SDK handler to the component: handlers hold it weakly, and the component
// clears `self` when it goes, so a late event finds nothing to call.
struct AdsDemoScript::Impl {
    Ref<AdsDemoScript> self;
    // What we listen to: the rewarded video's events, each slot's and the interstitial's. Replacing
    // a list (a slot made again) releases what it held; so does the component's end.
    std::vector<sdk::Subscription> rewardedSubscriptions;
    std::map<const std::shared_ptr<sdk::BannerView>*, std::vector<sdk::Subscription>> slotSubscriptions;
    std::vector<sdk::Subscription> interstitialSubscriptions;
    // A mobile rewarded video shown by us and not yet closed: a close is routed once per show.
    bool mobileRewardedOpen = false;
};

namespace {

// The ad manager an engine has recorded (one engine is the game's process): none at first.
struct Recorded {
    Ref<AdsDemoScript> manager;
};

constexpr std::string_view kMenuControllerType = "MenuController";
constexpr std::string_view kLevelControllerType = "finishscript";
constexpr const char* kVideoPlacement = "video";
constexpr const char* kRewardedPlacement = "rewardedVideo";

template <class Arg>
std::function<void(const Arg&)> bound(const std::weak_ptr<AdsDemoScript::Impl>& w,
                                      void (AdsDemoScript::*fn)(const Arg&)) {
    return [w, fn](const Arg& a) {
        if (auto impl = w.lock())
            if (AdsDemoScript* s = impl->self.get()) (s->*fn)(a);
    };
}

std::function<void(sdk::ShowResult)> boundResult(const std::weak_ptr<AdsDemoScript::Impl>& w,
                                                 void (AdsDemoScript::*fn)(sdk::ShowResult)) {
    return [w, fn](sdk::ShowResult r) {
        if (auto impl = w.lock())
            if (AdsDemoScript* s = impl->self.get()) (s->*fn)(r);
    };
}

bool inMainMenu(const Engine& e) { return e.activeSceneName() == state::kMainMenu; }

// The controller is looked up by its registered type name at the moment of the event; game/ads
// knows neither the menu's nor the level's classes. None there: nothing is called.
void callController(Engine& e, std::string_view type, std::string_view method) {
    if (Component* c = e.findObjectOfType(type)) c->call(method);
}

// A double as .NET prints it by default: the shortest text that reads back the same.
std::string defaultDoubleText(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
    // The browser build's libc++ has no floating-point to_chars. The same text by hand: the fewest
    // significant digits that read back as v (printf rounds correctly, so that is the closest such
    // number), written fixed or scientific, whichever is shorter, fixed on a tie.
    int digits = 1;
    for (; digits < 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*e", digits - 1, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    char sci[64];
    std::snprintf(sci, sizeof sci, "%.*e", digits - 1, v);
    int exponent = std::atoi(std::strchr(sci, 'e') + 1);
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, digits - 1 - exponent), v);
    std::string s = std::strlen(buf) <= std::strlen(sci) ? buf : sci;
#else
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, res.ptr);
#endif
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}

std::string repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }
const std::string kShowStars = repeat('*', 13);
const std::string kHideAts = repeat('@', 27);

} // namespace

// ---- life cycle ----

AdsDemoScript* AdsDemoScript::Instance() {
    Engine* e = Engine::current();
    if (!e) return nullptr;
    Ref<AdsDemoScript>& recorded = e->context<Recorded>().manager;
    if (AdsDemoScript* s = recorded.get())
        if (!s->gameObject().destroyPending()) return s;
    AdsDemoScript* found = e->findObjectOfType<AdsDemoScript>();
    if (found) {
        recorded = found;
        e->dontDestroyOnLoad(&found->gameObject());
    }
    return found;
}

void AdsDemoScript::OutputMessage(const std::string& message) { outputMessage = message; }

AudioSource* AdsDemoScript::musicSource() const { return gameObject().get<AudioSource>(); }

void AdsDemoScript::awake() {
    m_impl = std::make_shared<Impl>();
    m_impl->self = this;
    TestIds = false;
    // A second ad manager (a copy, a scene loaded twice) is neither recorded nor removed.
    Ref<AdsDemoScript>& recorded = engine().context<Recorded>().manager;
    if (!recorded) {
        recorded = this;
        dontDestroyOnLoad(&gameObject());
    }
}

void AdsDemoScript::start() {
    if (AudioSource* music = musicSource()) {
        if (prefs().getInt(state::kMusic) == state::kAudioOn) music->volume = 1;
        if (prefs().getInt(state::kMusic) == state::kAudioOff) music->volume = 0;
    } else {
        logWarning("AdsDemoScript: no AudioSource on '" + gameObject().name() + "' for the music");
    }

    sdk::MobileAds::initialize(mobileAdsAppId);

    rewardBasedVideo = sdk::RewardBasedVideoAd::of(engine());
    std::weak_ptr<Impl> w = m_impl;
    auto& subs = m_impl->rewardedSubscriptions;
    subs.clear();
    subs.push_back(
        rewardBasedVideo->onAdLoaded().subscribe(bound(w, &AdsDemoScript::HandleRewardBasedVideoLoaded)));
    subs.push_back(rewardBasedVideo->onAdFailedToLoad().subscribe(
        bound(w, &AdsDemoScript::HandleRewardBasedVideoFailedToLoad)));
    subs.push_back(
        rewardBasedVideo->onAdOpening().subscribe(bound(w, &AdsDemoScript::HandleRewardBasedVideoOpened)));
    subs.push_back(
        rewardBasedVideo->onAdStarted().subscribe(bound(w, &AdsDemoScript::HandleRewardBasedVideoStarted)));
    subs.push_back(
        rewardBasedVideo->onAdRewarded().subscribe(bound(w, &AdsDemoScript::HandleRewardBasedVideoRewarded)));
    subs.push_back(
        rewardBasedVideo->onAdClosed().subscribe(bound(w, &AdsDemoScript::HandleRewardBasedVideoClosed)));
    subs.push_back(rewardBasedVideo->onAdLeavingApplication().subscribe(
        bound(w, &AdsDemoScript::HandleRewardBasedVideoLeftApplication)));

    RequestRewardBasedVideo();
    invoke("SceneDelay", 1.0f);
    sdk::VideoAds::initialize(std::string(build::kVideoAdsGameId), false);
}

void AdsDemoScript::onDestroy() {
    // Only at the end of the process (or of a test): stop listening, take our ads off the screen.
    if (m_impl) {
        m_impl->rewardedSubscriptions.clear();
        m_impl->slotSubscriptions.clear();
        m_impl->interstitialSubscriptions.clear();
    }
    for (auto* slot : {&bannerTop, &bannerBottom, &bannerTopLeft, &rectangleBottomLeft, &rectangleTopLeft,
                       &rectangleBottomRight})
        if (*slot) (*slot)->destroy();
    if (interstitial) interstitial->destroy();
    if (m_impl) m_impl->self = nullptr;
}

void AdsDemoScript::SceneDelay() {
    RequestInterstitial();
    BannerTop();
    BannerBottom();
    BannerTopLeftFun();
    RectangleTopLEftReq();
    RectangleBottomLeft();
    RectangleBottomRight();
    // Only the top-left banner goes through its command (and its log line); the rest hide quietly.
    if (bannerTop) bannerTop->hide();
    if (rectangleTopLeft) rectangleTopLeft->hide();
    ShowHideBannerTopLeft("hide");
    if (bannerBottom) bannerBottom->hide();
    if (rectangleBottomLeft) rectangleBottomLeft->hide();
    if (rectangleBottomRight) rectangleBottomRight->hide();
    // The interstitial asked for above has not loaded a second later: this asks again.
    ShowMobileInterstitial();
}

sdk::AdRequest AdsDemoScript::CreateAdRequest() {
    using namespace std::chrono;
    return sdk::AdRequest::Builder()
        .addTestDevice("SIMULATOR")
        .addTestDevice("0123456789ABCDEF0123456789ABCDEF")
        .addKeyword("game")
        .setGender(sdk::Gender::Male)
        .setBirthday(year_month_day{year{1985}, January, day{1}})
        .tagForChildDirectedTreatment(false)
        .addExtra("color_bg", "9B30FF")
        .build();
}

// ---- banner slots ----

void AdsDemoScript::createSlot(std::shared_ptr<sdk::BannerView>& slot, const std::string& unitId,
                               sdk::AdSize size, sdk::AdPosition position) {
    std::string unit = TestIds ? std::string(build::kTestBannerUnitId) : unitId;
    if (slot) slot->destroy();
    slot = std::make_shared<sdk::BannerView>(unit, size, position);
    std::weak_ptr<Impl> w = m_impl;
    auto& subs = m_impl->slotSubscriptions[&slot];
    subs.clear(); // the slot's earlier banner is heard no more
    subs.push_back(slot->onAdLoaded().subscribe(bound(w, &AdsDemoScript::HandleAdLoaded)));
    subs.push_back(slot->onAdFailedToLoad().subscribe(bound(w, &AdsDemoScript::HandleAdFailedToLoad)));
    subs.push_back(slot->onAdOpening().subscribe(bound(w, &AdsDemoScript::HandleAdOpened)));
    subs.push_back(slot->onAdClosed().subscribe(bound(w, &AdsDemoScript::HandleAdClosed)));
    subs.push_back(slot->onAdLeavingApplication().subscribe(bound(w, &AdsDemoScript::HandleAdLeftApplication)));
    slot->loadAd(CreateAdRequest());
}

void AdsDemoScript::BannerTop() {
    createSlot(bannerTop, std::string(build::kTopBannerUnitId), sdk::AdSize::Banner, sdk::AdPosition::Top);
}
void AdsDemoScript::BannerBottom() {
    createSlot(bannerBottom, bannerUnitId, sdk::AdSize::Banner, sdk::AdPosition::Bottom);
}
void AdsDemoScript::BannerTopLeftFun() {
    createSlot(bannerTopLeft, bannerUnitId, sdk::AdSize::Banner, sdk::AdPosition::TopLeft);
}
void AdsDemoScript::RectangleTopLEftReq() {
    // The top-left rectangle takes the banner unit, not the rectangle unit.
    createSlot(rectangleTopLeft, bannerUnitId, sdk::AdSize::MediumRectangle, sdk::AdPosition::TopLeft);
}
void AdsDemoScript::RectangleBottomLeft() {
    createSlot(rectangleBottomLeft, rectangleBannerUnitId, sdk::AdSize::MediumRectangle,
               sdk::AdPosition::BottomLeft);
}
void AdsDemoScript::RectangleBottomRight() {
    createSlot(rectangleBottomRight, rectangleBannerUnitId, sdk::AdSize::MediumRectangle,
               sdk::AdPosition::BottomRight);
}

// Each slot's command: "show" and "hide" exactly; before the slots exist, nothing at all.
void AdsDemoScript::ShowHideBannerTop(std::string s) {
    if (!bannerTop) return;
    if (s == "show") {
        log("ShowHideBannerTop" + repeat('*', 36));
        bannerTop->show();
    } else if (s == "hide") {
        bannerTop->hide();
        log("ShowHideBannerTop" + kHideAts);
    }
}

void AdsDemoScript::ShowHideBannerBottom(std::string s) {
    if (!bannerBottom) return;
    if (s == "show") {
        bannerBottom->show();
        log("ShowBannerBottom" + kShowStars);
    } else if (s == "hide") {
        bannerBottom->hide();
        log("ShowHideBannerBottom" + kHideAts);
    }
}

void AdsDemoScript::ShowHideBannerTopLeft(std::string s) {
    if (!bannerTopLeft) return;
    if (s == "show") {
        log("ShowBannertopleft" + kShowStars);
        bannerTopLeft->show();
    } else if (s == "hide") {
        bannerTopLeft->hide();
        log("ShowHideBannerTopLeft" + kHideAts);
    }
}

void AdsDemoScript::ShowHideBannerTopLeftRectangle(std::string s) {
    if (!rectangleTopLeft) return;
    if (s == "show") {
        rectangleTopLeft->show();
        log("rectangleTopLeft" + kShowStars);
    } else if (s == "hide") {
        rectangleTopLeft->hide();
        log("rectangleTopLeft" + kHideAts);
    }
}

void AdsDemoScript::ShowHideRectangleBottomLeft(std::string s) {
    if (!rectangleBottomLeft) return;
    if (s == "show") {
        log("ShowHideRectangleBottomLeft" + kShowStars);
        rectangleBottomLeft->show();
    } else if (s == "hide") {
        rectangleBottomLeft->hide();
        log("ShowHideRectangleBottomLeft" + kHideAts);
    }
}

void AdsDemoScript::ShowHideRectangleBottomRight(std::string s) {
    if (!rectangleBottomRight) return;
    if (s == "show") {
        log("ShowHideRectangleBottomRight" + kShowStars);
        rectangleBottomRight->show();
    } else if (s == "hide") {
        rectangleBottomRight->hide();
        log("ShowHideRectangleBottomRight" + kHideAts);
    }
}

// ---- interstitials and rewarded videos ----

void AdsDemoScript::RequestInterstitial() {
    if (interstitial) interstitial->destroy();
    interstitial = std::make_shared<sdk::InterstitialAd>(interstitialUnitId);
    std::weak_ptr<Impl> w = m_impl;
    auto& subs = m_impl->interstitialSubscriptions;
    subs.clear(); // the interstitial before this one is heard no more
    subs.push_back(interstitial->onAdLoaded().subscribe(bound(w, &AdsDemoScript::HandleInterstitialLoaded)));
    subs.push_back(interstitial->onAdFailedToLoad().subscribe(bound(w, &AdsDemoScript::HandleInterstitialFailedToLoad)));
    subs.push_back(interstitial->onAdOpening().subscribe(bound(w, &AdsDemoScript::HandleInterstitialOpened)));
    subs.push_back(interstitial->onAdClosed().subscribe(bound(w, &AdsDemoScript::HandleInterstitialClosed)));
    subs.push_back(
        interstitial->onAdLeavingApplication().subscribe(bound(w, &AdsDemoScript::HandleInterstitialLeftApplication)));
    interstitial->loadAd(CreateAdRequest());
}

void AdsDemoScript::RequestRewardBasedVideo() {
    if (!rewardBasedVideo) rewardBasedVideo = sdk::RewardBasedVideoAd::of(engine());
    rewardBasedVideo->loadAd(CreateAdRequest(), std::string(build::kRewardedVideoUnitId));
}

void AdsDemoScript::ShowMobileInterstitial() {
    log("ShowMobileInterstitial called");
    if (interstitial && interstitial->isLoaded()) {
        interstitial->show();
        return;
    }
    RequestInterstitial();
}

void AdsDemoScript::Interstitial_Video_Mobile() {
    log("Interstitial_Video_Mobile called");
    if (sdk::VideoAds::isReady(kVideoPlacement)) {
        sdk::VideoAds::show(kVideoPlacement, {boundResult(m_impl, &AdsDemoScript::HandleVideoAdResult)});
        return;
    }
    if (interstitial && interstitial->isLoaded()) {
        interstitial->show();
        return;
    }
    RequestInterstitial();
}

void AdsDemoScript::Show_New_Rewarded_Video_Mobile() {
    if (sdk::VideoAds::isReady(kRewardedPlacement)) {
        sdk::VideoAds::show(kRewardedPlacement,
                            {boundResult(m_impl, &AdsDemoScript::HandleVideoAdRewardedResult)});
        return;
    }
    if (rewardBasedVideo && rewardBasedVideo->isLoaded()) {
        RewardedAdRewarded = false;
        m_impl->mobileRewardedOpen = true;
        rewardBasedVideo->show();
        return;
    }
    sdk::LongToast("sorry!no video avalible");
}

void AdsDemoScript::ShowRewardBasedVideo() {
    if (rewardBasedVideo && rewardBasedVideo->isLoaded()) {
        RewardedAdRewarded = false;
        m_impl->mobileRewardedOpen = true;
        rewardBasedVideo->show();
        return;
    }
    RequestRewardBasedVideo();
}

void AdsDemoScript::routeReward() {
    if (inMainMenu(engine()))
        callController(engine(), kMenuControllerType, "FinishResultOfRewardMainMenu");
    else
        callController(engine(), kLevelControllerType, "RewardedvideoResult");
}

void AdsDemoScript::routeAbandoned() {
    if (!inMainMenu(engine())) callController(engine(), kLevelControllerType, "FailedCanvasShow");
}

// ---- banner handlers: log only ----

void AdsDemoScript::HandleAdLoaded(const sdk::AdEventArgs&) { log("HandleAdLoaded event received"); }
void AdsDemoScript::HandleAdFailedToLoad(const sdk::AdFailedToLoadEventArgs& args) {
    log("HandleFailedToReceiveAd event received with message: " + args.message);
}
void AdsDemoScript::HandleAdOpened(const sdk::AdEventArgs&) { log("HandleAdOpened event received"); }
void AdsDemoScript::HandleAdClosed(const sdk::AdEventArgs&) { log("HandleAdClosed event received"); }
void AdsDemoScript::HandleAdLeftApplication(const sdk::AdEventArgs&) {
    log("HandleAdLeftApplication event received");
}

// ---- interstitial handlers: log only ----

void AdsDemoScript::HandleInterstitialLoaded(const sdk::AdEventArgs&) {
    log("HandleInterstitialLoaded event received");
}
void AdsDemoScript::HandleInterstitialFailedToLoad(const sdk::AdFailedToLoadEventArgs& args) {
    log("HandleInterstitialFailedToLoad event received with message: " + args.message);
}
void AdsDemoScript::HandleInterstitialOpened(const sdk::AdEventArgs&) {
    log("HandleInterstitialOpened event received");
}
void AdsDemoScript::HandleInterstitialClosed(const sdk::AdEventArgs&) {
    log("HandleInterstitialClosed event received");
}
void AdsDemoScript::HandleInterstitialLeftApplication(const sdk::AdEventArgs&) {
    log("HandleInterstitialLeftApplication event received");
}

// ---- mobile rewarded video ----

void AdsDemoScript::HandleRewardBasedVideoLoaded(const sdk::AdEventArgs&) {
    log("HandleRewardBasedVideoLoaded event received");
}
void AdsDemoScript::HandleRewardBasedVideoFailedToLoad(const sdk::AdFailedToLoadEventArgs& args) {
    log("HandleRewardBasedVideoFailedToLoad event received with message: " + args.message);
}
void AdsDemoScript::HandleRewardBasedVideoOpened(const sdk::AdEventArgs&) {
    log("HandleRewardBasedVideoOpened event received");
}
void AdsDemoScript::HandleRewardBasedVideoStarted(const sdk::AdEventArgs&) {
    log("HandleRewardBasedVideoStarted event received");
}
void AdsDemoScript::HandleRewardBasedVideoLeftApplication(const sdk::AdEventArgs&) {
    log("HandleRewardBasedVideoLeftApplication event received");
}

void AdsDemoScript::HandleRewardBasedVideoRewarded(const sdk::Reward& reward) {
    log("HandleRewardBasedVideoRewarded event received for " + defaultDoubleText(reward.amount) + " " +
        reward.type);
    // The flag goes back to false at every show, so a second reward for the same show is a repeat.
    if (RewardedAdRewarded) {
        logWarning("AdsDemoScript: the rewarded video reported its reward twice; paid once");
        return;
    }
    RewardedAdRewarded = true;
    routeReward();
}

void AdsDemoScript::HandleRewardBasedVideoClosed(const sdk::AdEventArgs&) {
    bool ours = m_impl->mobileRewardedOpen;
    m_impl->mobileRewardedOpen = false;
    // A repeated close, or one for a show we did not make, abandons nothing.
    if (ours && !RewardedAdRewarded) routeAbandoned();
    log("HandleRewardBasedVideoClosed event received");
    // The next rewarded video should be there when a scene asks for one.
    if (ours) RequestRewardBasedVideo();
}

// ---- video ads ----

void AdsDemoScript::HandleVideoAdResult(sdk::ShowResult result) {
    switch (result) {
    case sdk::ShowResult::Failed:
        log("QVTR The ad Video failed to be shown.");
        break;
    case sdk::ShowResult::Skipped:
        log("QVTR The ad Video was skipped before reaching the end.");
        break;
    case sdk::ShowResult::Finished:
        break;
    }
}

void AdsDemoScript::HandleVideoAdRewardedResult(sdk::ShowResult result) {
    switch (result) {
    case sdk::ShowResult::Failed:
        log("QVTR The ad Video failed to be shown.");
        break;
    case sdk::ShowResult::Skipped:
        routeAbandoned();
        log("QVTR The ad Video was skipped before reaching the end.");
        break;
    case sdk::ShowResult::Finished:
        routeReward();
        break;
    }
}

// ---- description ----

void AdsDemoScript::describe(ClassBuilder<AdsDemoScript>& c) {
    c.field("videoAdsGameId", &AdsDemoScript::videoAdsGameId)
        .field("mobileAdsAppId", &AdsDemoScript::mobileAdsAppId)
        .field("rectangleBannerUnitId", &AdsDemoScript::rectangleBannerUnitId)
        .field("bannerUnitId", &AdsDemoScript::bannerUnitId)
        .field("interstitialUnitId", &AdsDemoScript::interstitialUnitId)
        .field("RewardedAdRewarded", &AdsDemoScript::RewardedAdRewarded)
        .field("deltaTime", &AdsDemoScript::deltaTime);
    c.method("ShowHideBannerTop", &AdsDemoScript::ShowHideBannerTop)
        .method("ShowHideBannerBottom", &AdsDemoScript::ShowHideBannerBottom)
        .method("ShowHideBannerTopLeft", &AdsDemoScript::ShowHideBannerTopLeft)
        .method("ShowHideBannerTopLeftRectangle", &AdsDemoScript::ShowHideBannerTopLeftRectangle)
        .method("ShowHideRectangleBottomLeft", &AdsDemoScript::ShowHideRectangleBottomLeft)
        .method("ShowHideRectangleBottomRight", &AdsDemoScript::ShowHideRectangleBottomRight)
        .method("ShowMobileInterstitial", &AdsDemoScript::ShowMobileInterstitial)
        .method("Interstitial_Video_Mobile", &AdsDemoScript::Interstitial_Video_Mobile)
        .method("Show_New_Rewarded_Video_Mobile", &AdsDemoScript::Show_New_Rewarded_Video_Mobile)
        .method("BannerTop", &AdsDemoScript::BannerTop)
        .method("BannerBottom", &AdsDemoScript::BannerBottom)
        .method("BannerTopLeftFun", &AdsDemoScript::BannerTopLeftFun)
        .method("RectangleTopLEftReq", &AdsDemoScript::RectangleTopLEftReq)
        .method("RectangleBottomLeft", &AdsDemoScript::RectangleBottomLeft)
        .method("RectangleBottomRight", &AdsDemoScript::RectangleBottomRight)
        .method("RequestInterstitial", &AdsDemoScript::RequestInterstitial)
        .method("RequestRewardBasedVideo", &AdsDemoScript::RequestRewardBasedVideo)
        .method("ShowRewardBasedVideo", &AdsDemoScript::ShowRewardBasedVideo)
        .method("SceneDelay", &AdsDemoScript::SceneDelay);
}

void registerAdsTypes() {
    // The music source sits on the ad manager's object in the splash scene file.
    registerAudioTypes();
    registerClass<AdsDemoScript>("AdsDemoScript");
}

} // namespace kb::game
