#include "levenew.h"

#include "game/ads/AdsDemoScript.h"
#include "game/state/GameState.h"

#include "engine/audio/AudioSource.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <charconv>

namespace kb::game {

namespace {
template <class Fn> void withAds(Fn fn) {
    if (AdsDemoScript* ads = AdsDemoScript::Instance()) fn(*ads);
}
} // namespace

std::optional<int32_t> levenew::levelFromName(std::string_view name) {
    // from_chars takes a minus but not a plus; one sign at most either way.
    if (!name.empty() && name.front() == '+') {
        name.remove_prefix(1);
        if (!name.empty() && name.front() == '-') return std::nullopt;
    }
    if (name.empty()) return std::nullopt;
    int32_t value = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value, 10);
    if (ec != std::errc() || end != name.data() + name.size()) return std::nullopt;
    return value;
}

void levenew::start() {
    PrefStore& store = prefs();
    if (!store.hasKey(state::kClear)) store.setInt(state::kClear, 1);
    SoundSpriteChecK();
    MusicSpriteChecK();
    // The top banner is left as the previous screen had it.
    withAds([](AdsDemoScript& ads) {
        ads.ShowHideRectangleBottomLeft("show");
        ads.ShowHideBannerTopLeftRectangle("hide");
        ads.ShowHideBannerBottom("hide");
        ads.ShowHideBannerTopLeft("hide");
    });
    AudioListener::setPaused(engine(), false);
    if (store.getInt(state::kLevelOff) == state::kDeepLinkPending)
        store.setInt(state::kLevelOff, state::kDeepLinkConsumed);
    Clearupto = store.getInt(state::kClear);
    Locking();
    kb::log("CLEAR UPTO=" + std::to_string(Clearupto) + " ");
    if (Coinss) Coinss->text = std::to_string(store.getInt(state::kCoins));
}

void levenew::Locking() {
    // "clear" goes one past the last level once it is cleared; the arrays end the loop there.
    for (int64_t i = 1; i < Clearupto; ++i) {
        const auto b = static_cast<size_t>(i);
        if (b - 1 >= img.size() || b >= btn.size()) break;
        if (img[b - 1]) img[b - 1]->setEnabled(false);
        if (btn[b]) btn[b]->interactable = true;
    }
}

void levenew::levelclickall() {
    if (LoadingObj) LoadingObj->setActive(true);
    withAds([](AdsDemoScript& ads) {
        ads.ShowMobileInterstitial();
        ads.ShowHideRectangleBottomLeft("show");
        ads.ShowHideBannerTop("show");
    });
    GameObject* pressed = EventSystem::currentSelected(engine());
    std::optional<int32_t> chosen = pressed ? levelFromName(pressed->name()) : std::nullopt;
    if (!chosen) {
        // A scene with a badly named button: the grid stays, and its loading indicator goes again
        // in this frame's update, since nothing is loading.
        logError("levelclickall: the selected object '" + (pressed ? pressed->name() : std::string()) +
                 "' is not named by a level number");
        return;
    }
    prefs().setInt(state::kLevel, *chosen);
    loadSceneAsync(std::string(state::kCarSelection));
}

void levenew::update() {
    // The loading indicator is up only while the garage is on its way: a choice that loaded
    // nothing (a button not named by a level number, a scene that failed) leaves the grid usable.
    if (LoadingObj && LoadingObj->activeSelf() && !sceneChangePending()) LoadingObj->setActive(false);
}

void levenew::back() {
    if (AudioSrce) AudioSrce->play();
    loadSceneAsync(std::string(state::kMainMenu));
}

void levenew::CheckWhichScneToLoad() {}

void levenew::onDestroy() {
    withAds([](AdsDemoScript& ads) {
        ads.ShowHideBannerTopLeftRectangle("hide");
        ads.ShowHideRectangleBottomLeft("hide");
    });
}

void levenew::SoundSpriteChecK() {
    const int32_t v = prefs().getInt(state::kSound);
    if (v == state::kAudioOn && AudioSrce) AudioSrce->volume = 1;
    if (v == state::kAudioOff && AudioSrce) AudioSrce->volume = 0;
}

void levenew::MusicSpriteChecK() {
    AdsDemoScript* ads = AdsDemoScript::Instance();
    AudioSource* music = ads ? ads->musicSource() : nullptr;
    if (!music) return;
    const int32_t v = prefs().getInt(state::kMusic);
    if (v == state::kAudioOn) music->volume = 1;
    if (v == state::kAudioOff) music->volume = 0;
}

void levenew::describe(ClassBuilder<levenew>& c) {
    c.field("img", &levenew::img)
        .field("LoadingObj", &levenew::LoadingObj)
        .field("AudioSrce", &levenew::AudioSrce)
        .field("btn", &levenew::btn)
        .field("Coinss", &levenew::Coinss);
    c.method("Locking", &levenew::Locking)
        .method("levelclickall", &levenew::levelclickall)
        .method("back", &levenew::back)
        .method("CheckWhichScneToLoad", &levenew::CheckWhichScneToLoad)
        .method("SoundSpriteChecK", &levenew::SoundSpriteChecK)
        .method("MusicSpriteChecK", &levenew::MusicSpriteChecK);
}

} // namespace kb::game
