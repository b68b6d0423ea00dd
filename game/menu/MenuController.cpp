/*
 * Drives the main menu: start() fills in missing settings, refreshes the indicators and hides the
 * banners, and after that button and toggle handlers do the work. Audio settings live in the
 * preference store, while the control scheme lives in VehicleSettings; a handler writes the
 * setting first and then brings volumes and images in line with it. Panel handlers switch panel
 * objects on and off and pair the change with banner calls. Scene references are tested before
 * use, so an unbound one only drops its own effect.
 */
#include "MenuController.h"

#include "game/BuildSettings.h"
#include "game/ads/AdsDemoScript.h"
#include "game/state/GameState.h"

#include "engine/audio/AudioSource.h"
#include "engine/platform/Url.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "sdk/AndroidBridge.h"
#include "vehicle/ControlScheme.h"

#include <array>
#include <memory>

namespace kb::game {

namespace {

using vehicle::ControlScheme;
using vehicle::VehicleSettings;

// Music plays from a source the ad manager hands out, so without a manager there is none to adjust
// and callers must accept a null.
AudioSource* musicOutput() {
    AdsDemoScript* ads = AdsDemoScript::Instance();
    return ads ? ads->musicSource() : nullptr;
}

// Every banner call goes through here so a menu opened without an ad manager (a scene tested on its
// own) still works its panels.
template <class Fn> void withAds(Fn fn) {
    // Looked up afresh on each call; with no manager the callback is just dropped.
    if (AdsDemoScript* ads = AdsDemoScript::Instance()) fn(*ads);
}

struct SchemeButton {
    std::string_view name;
    ControlScheme scheme;
};
// A name must equal the string the scene's button passes to ChangeControls, case included. The
// joystick has no row, so it can't be chosen from here.
constexpr std::array<SchemeButton, 3> kSchemeButtons = {{
    {"tilt", ControlScheme::Gyro},
    {"Button Touch", ControlScheme::TouchScreen},
    {"Steering", ControlScheme::SteeringWheel},
}};

const std::string kStars(32, '*');

void setSprite(const Ref<Image>& image, Sprite* sprite) {
    if (image) image->sprite = sprite;
}

} // namespace

// body is the whole shared message: just the store link. shareText sends both strings as they are
// set here.
MenuController::MenuController() : subject("Kerbloom game"), body(build::storeListingUrl()) {}

void MenuController::click() {
    if (SoundSource) SoundSource->playOneShot(ClickSound);
}

// Defaults go in before anything reads them: the level key is written only when absent, so
// progress survives, while the respawn key is reset on every menu start. The two audio checks add
// their own missing keys.
void MenuController::start() {
    PrefStore& store = prefs();
    if (!store.hasKey(state::kLevel)) store.setInt(state::kLevel, 1);
    store.setInt(state::kRespawn, state::kRespawnPlaced);
    SoundSpriteChecK();
    MusicSpriteChecK();
    ChecCurrentControl();
    // The time scale outlives a scene change, so a menu entered from a paused level would
    // otherwise stay frozen.
    setTimeScale(1);
    coinvar = store.getInt(state::kCoins);
    if (coins) coins->text = std::to_string(coinvar);
    // Replaces any SoundSource the scene bound, so clicks come from this object from here on.
    SoundSource = gameObject().get<AudioSource>();
    // Banners put up by an earlier scene, such as the splash's two, can still be showing, so the
    // six placements named here are all hidden.
    withAds([](AdsDemoScript& ads) {
        ads.ShowHideBannerBottom("hide");
        ads.ShowHideBannerTop("hide");
        ads.ShowHideRectangleBottomLeft("hide");
        ads.ShowHideBannerTopLeftRectangle("hide");
        ads.ShowHideRectangleBottomRight("hide");
        ads.ShowHideBannerTopLeft("hide");
    });
}

// ---- panels ----------------------------------------------------------------------------------------

void MenuController::StartGame() {
    withAds([](AdsDemoScript& ads) { ads.ShowMobileInterstitial(); });
    click();
    if (QuitPanel) QuitPanel->setActive(false);
    loadSceneAsync(std::string(state::kLevelSelect));
}

// Swaps the menu for the settings panel. QuitNo holds the reverse steps: it hides this panel and
// these two banners and brings the menu back.
void MenuController::SettingPanel() {
    click();
    withAds([](AdsDemoScript& ads) {
        ads.ShowHideRectangleBottomLeft("show");
        ads.ShowHideBannerTop("show");
    });
    if (QuitPanel) QuitPanel->setActive(false);
    if (MenuPanel) MenuPanel->setActive(false);
    if (Setings) Setings->setActive(true);
    withAds([](AdsDemoScript& ads) { ads.ShowMobileInterstitial(); });
}

// Only asks for confirmation; leaving happens in QuitYes. It raises the same two banners as
// SettingPanel, so QuitNo can take them down for either panel.
void MenuController::Quit() {
    click();
    if (QuitPanel) QuitPanel->setActive(true);
    if (MenuPanel) MenuPanel->setActive(false);
    if (Setings) Setings->setActive(false);
    withAds([](AdsDemoScript& ads) {
        ads.Interstitial_Video_Mobile();
        ads.ShowHideRectangleBottomLeft("show");
        ads.ShowHideBannerTop("show");
    });
}

void MenuController::QuitYes() {
    click();
    quitApplication();
}

// Returns to the bare menu from the quit, settings or privacy panel alike, since it hides all
// three. The privacy panel goes through its own close handler, so anything added there also runs
// here.
void MenuController::QuitNo() {
    click();
    if (QuitPanel) QuitPanel->setActive(false);
    if (MenuPanel) MenuPanel->setActive(true);
    if (Setings) Setings->setActive(false);
    PrivacyOpenClose();
    withAds([](AdsDemoScript& ads) {
        ads.ShowHideBannerBottom("hide");
        ads.ShowHideRectangleBottomLeft("hide");
        ads.ShowHideBannerTop("hide");
    });
}

// The menu panel stays active underneath, so closing only has to hide this one.
void MenuController::PrivacyOpen() {
    withAds([](AdsDemoScript& ads) { ads.ShowMobileInterstitial(); });
    click();
    withAds([](AdsDemoScript& ads) {
        ads.ShowHideRectangleBottomLeft("show");
        ads.ShowHideBannerTop("show");
    });
    if (PrivacyPanel) PrivacyPanel->setActive(true);
}

void MenuController::PrivacyOpenClose() {
    click();
    withAds([](AdsDemoScript& ads) {
        ads.ShowHideRectangleBottomLeft("hide");
        ads.ShowHideBannerTop("hide");
    });
    if (PrivacyPanel) PrivacyPanel->setActive(false);
}

// ---- rewards, sharing, links -------------------------------------------------------------------------

void MenuController::ShowRewardedVideo() {
    // Only asks for the video; the coins are added in FinishResultOfRewardMainMenu once it pays
    // out.
    withAds([](AdsDemoScript& ads) { ads.Show_New_Rewarded_Video_Mobile(); });
}

void MenuController::FinishResultOfRewardMainMenu() {
    PrefStore& store = prefs();
    // Adds to the stored balance, not to coinvar, so two payouts in one visit both count: from
    // 500, at 1000 a video, the store goes to 1500 and then 2500.
    store.setInt(state::kCoins, state::saturatingAdd(store.getInt(state::kCoins), state::kCoinsPerVideo));
    // The text shows the store, not coinvar, which keeps the balance read at the menu start.
    if (coins) coins->text = std::to_string(store.getInt(state::kCoins));
    sdk::LongToast("Reward has been Added");
}

// Builds the Java intent piece by piece over the bridge: send action, plain-text type so that apps
// taking text match, then subject and body as extras. The action and the extra keys are read from
// the Intent class's static fields rather than written out. With no current activity the intent is
// dropped.
void MenuController::shareText() {
    click();
    sdk::AndroidJavaClass intentClass("android.content.Intent");
    auto intent = std::make_shared<sdk::AndroidJavaObject>("android.content.Intent");
    intent->call("setAction", {intentClass.getStatic("ACTION_SEND")});
    intent->call("setType", {std::string("text/plain")});
    intent->call("putExtra", {intentClass.getStatic("EXTRA_SUBJECT"), subject});
    intent->call("putExtra", {intentClass.getStatic("EXTRA_TEXT"), body});
    // Started directly, not through a chooser: Android picks or asks for the receiving app itself.
    if (std::shared_ptr<sdk::AndroidJavaObject> activity = sdk::AndroidJavaClass::currentActivity())
        activity->call("startActivity", {intent});
}

void MenuController::MoreGames() {
    click();
    openURL(engine(), build::developerPageUrl());
}

void MenuController::PrivacyPolicy() {
    click();
    openURL(engine(), build::privacyPolicyUrl());
}

void MenuController::Rate_us() {
    click();
    openURL(engine(), build::storeListingUrl());
}

void MenuController::SceneDelay() { loadSceneAsync(std::string(state::kMainMenu)); }

// ---- audio -------------------------------------------------------------------------------------------

void MenuController::SoundSpriteChecK() {
    PrefStore& store = prefs();
    // Written before the reads below, so a first run falls into the on branch instead of matching
    // neither.
    if (!store.hasKey(state::kSound)) store.setInt(state::kSound, state::kAudioOn);
    if (store.getInt(state::kSound) == state::kAudioOn) {
        if (AudioSrce) AudioSrce->volume = 1;
        setSprite(SoundImage, OnSprite);
    }
    if (store.getInt(state::kSound) == state::kAudioOff) {
        if (AudioSrce) AudioSrce->volume = 0;
        setSprite(SoundImage, OffSprite);
    }
}

void MenuController::MusicSpriteChecK() {
    PrefStore& store = prefs();
    if (!store.hasKey(state::kMusic)) store.setInt(state::kMusic, state::kAudioOn);
    AudioSource* music = musicOutput();
    if (store.getInt(state::kMusic) == state::kAudioOn) {
        if (music) music->volume = 1;
        setSprite(MusicImage, OnSprite);
    }
    if (store.getInt(state::kMusic) == state::kAudioOff) {
        if (music) music->volume = 0;
        setSprite(MusicImage, OffSprite);
    }
}

// An unbound toggle counts as off. The closing check reads the setting back from the store and
// sets the volume from it, so the value must be stored first.
void MenuController::SoundSpriteChecfFun() {
    bool on = SoundToggle && SoundToggle->isOn();
    prefs().setInt(state::kSound, on ? state::kAudioOn : state::kAudioOff);
    setSprite(SoundImage, on ? OnSprite : OffSprite);
    SoundSpriteChecK();
}

// Same order as for sound, with the volume going to the ad manager's music source.
void MenuController::MusicSpriteChecfFun() {
    bool on = MusicToggle && MusicToggle->isOn();
    prefs().setInt(state::kMusic, on ? state::kAudioOn : state::kAudioOff);
    setSprite(MusicImage, on ? OnSprite : OffSprite);
    MusicSpriteChecK();
}

// Shared by both flip buttons. Pressed while the indicator shows OnSprite, it stores kAudioOff,
// sets volume 0 and shows OffSprite; the next press reverses all three. showedOn is taken before
// the sprite changes, and a missing image reads as off.
void MenuController::changeButtonClick(std::string_view key, Image* image, AudioSource* output) {
    click();
    bool showedOn = image && image->sprite == OnSprite;
    prefs().setInt(key, showedOn ? state::kAudioOff : state::kAudioOn);
    if (output) output->volume = showedOn ? 0.0f : 1.0f;
    if (image) image->sprite = showedOn ? OffSprite : OnSprite;
}

void MenuController::SoundChangeButtonClick() { changeButtonClick(state::kSound, SoundImage.get(), AudioSrce.get()); }
void MenuController::MusicChangeButtonClick() { changeButtonClick(state::kMusic, MusicImage.get(), musicOutput()); }

// ---- control scheme ----------------------------------------------------------------------------------

void MenuController::ChecCurrentControl() {
    // Each scheme that has a button repaints all three images, not just its own, so the earlier
    // highlight is cleared whichever button had it.
    ControlScheme scheme = VehicleSettings::of(engine()).mobileInputType();
    if (scheme == ControlScheme::Gyro) {
        kb::log("gyo" + kStars);
        setSprite(TiltButton, TiltYellowSprite);
        setSprite(TouchButton, TouchORignal);
        setSprite(SteerButton, SteerORignal);
    } else if (scheme == ControlScheme::SteeringWheel) {
        kb::log("wwheel" + kStars);
        setSprite(TiltButton, TiltORignal);
        setSprite(TouchButton, TouchORignal);
        setSprite(SteerButton, SteerYellowSprite);
    } else if (scheme == ControlScheme::TouchScreen) {
        kb::log("touch" + kStars);
        setSprite(TiltButton, TiltORignal);
        setSprite(TouchButton, TouchYellowSprite);
        setSprite(SteerButton, SteerORignal);
    } else if (scheme == ControlScheme::Joystick) {
        // No button offers the joystick, so no highlight is right: the images stay as they are.
        kb::log("joyyyyy" + kStars);
    }
}

// The scheme is set before the refresh, because ChecCurrentControl reads it back from
// VehicleSettings rather than taking it as an argument.
void MenuController::ChangeControls(std::string ControlName) {
    click();
    for (const SchemeButton& b : kSchemeButtons)
        if (b.name == ControlName) {
            VehicleSettings::of(engine()).setMobileInputType(b.scheme);
            break;
        }
    ChecCurrentControl();
}

// Publishes fields and methods to the engine under string names. Scene files refer to those
// strings, odd spellings included, so renaming one here breaks the scenes that use it.
void MenuController::describe(ClassBuilder<MenuController>& c) {
    c.field("TiltButton", &MenuController::TiltButton)
        .field("TouchButton", &MenuController::TouchButton)
        .field("SteerButton", &MenuController::SteerButton)
        .field("TiltYellowSprite", &MenuController::TiltYellowSprite)
        .field("TiltORignal", &MenuController::TiltORignal)
        .field("SteerYellowSprite", &MenuController::SteerYellowSprite)
        .field("SteerORignal", &MenuController::SteerORignal)
        .field("TouchYellowSprite", &MenuController::TouchYellowSprite)
        .field("TouchORignal", &MenuController::TouchORignal)
        .field("MusicImage", &MenuController::MusicImage)
        .field("SoundImage", &MenuController::SoundImage)
        .field("SoundSource", &MenuController::SoundSource)
        .field("ClickSound", &MenuController::ClickSound)
        .field("OnSprite", &MenuController::OnSprite)
        .field("OffSprite", &MenuController::OffSprite)
        .field("AudioSrce", &MenuController::AudioSrce)
        .field("Setings", &MenuController::Setings)
        .field("SoundToggle", &MenuController::SoundToggle)
        .field("MusicToggle", &MenuController::MusicToggle)
        .field("coins", &MenuController::coins)
        .field("QuitPanel", &MenuController::QuitPanel)
        .field("PrivacyPanel", &MenuController::PrivacyPanel)
        .field("MenuPanel", &MenuController::MenuPanel);
    c.method("StartGame", &MenuController::StartGame)
        .method("SettingPanel", &MenuController::SettingPanel)
        .method("Quit", &MenuController::Quit)
        .method("QuitYes", &MenuController::QuitYes)
        .method("QuitNo", &MenuController::QuitNo)
        .method("PrivacyOpen", &MenuController::PrivacyOpen)
        .method("PrivacyOpenClose", &MenuController::PrivacyOpenClose)
        .method("ShowRewardedVideo", &MenuController::ShowRewardedVideo)
        .method("FinishResultOfRewardMainMenu", &MenuController::FinishResultOfRewardMainMenu)
        .method("shareText", &MenuController::shareText)
        .method("MoreGames", &MenuController::MoreGames)
        .method("PrivacyPolicy", &MenuController::PrivacyPolicy)
        .method("Rate_us", &MenuController::Rate_us)
        .method("SceneDelay", &MenuController::SceneDelay)
        .method("SoundSpriteChecK", &MenuController::SoundSpriteChecK)
        .method("MusicSpriteChecK", &MenuController::MusicSpriteChecK)
        .method("SoundSpriteChecfFun", &MenuController::SoundSpriteChecfFun)
        .method("MusicSpriteChecfFun", &MenuController::MusicSpriteChecfFun)
        .method("ChecCurrentControl", &MenuController::ChecCurrentControl)
        .method("ChangeControls", &MenuController::ChangeControls)
        .method("SoundChangeButtonClick", &MenuController::SoundChangeButtonClick)
        .method("MusicChangeButtonClick", &MenuController::MusicChangeButtonClick);
}

} // namespace kb::game
