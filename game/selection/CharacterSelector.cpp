/*
 * Runs the garage: it spawns the showroom cars, lets the player browse and buy them, and starts
 * the level with the chosen one. index names the car on show, and the same number picks its model,
 * spec panel, price and stored unlock key. Whether NextB is visible serves as the state of that
 * car: browse() and unlock() set it, and update() derives the price tag and the buy button from it
 * every frame. Purchases are written to the store at once, with coins and open as this screen's
 * working copies.
 */
#include "CharacterSelector.h"

#include "game/ads/AdsDemoScript.h"
#include "game/state/GameState.h"

#include "engine/audio/AudioSource.h"
#include "engine/render/PlanarMirror.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "sdk/AndroidBridge.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace kb::game {

namespace {

// Indexed by car number, so the order must follow the showroom's cars; numbers outside the table
// stand at height 0.
constexpr std::array<float, state::kCarCount> kShowroomHeights = {0.11f, 0.06f, 0.09f, -0.11f, -0.11f};

template <class Fn> void withAds(Fn fn) {
    if (AdsDemoScript* ads = AdsDemoScript::Instance()) fn(*ads);
}

void setShown(const Ref<GameObject>& obj, bool shown) {
    if (obj) obj->setActive(shown);
}

bool shown(const Ref<GameObject>& obj) { return obj && obj->activeSelf(); }

} // namespace

float CharacterSelector::showroomHeightFor(int32_t carIndex) {
    return carIndex >= 0 && carIndex < state::kCarCount ? kShowroomHeights[static_cast<size_t>(carIndex)] : 0.0f;
}

float CharacterSelector::mirrorOffsetFor(int32_t carIndex) { return carIndex == 0 || carIndex == 1 ? 0.75f : 0.54f; }

void CharacterSelector::click() {
    if (soundsource) soundsource->play();
}

void CharacterSelector::hideCarPanels() {
    for (auto& spec : CarSpecs) setShown(spec, false);
}

// The model and the spec panel are bounds-checked apart, so a car with a model but no panel still
// shows.
void CharacterSelector::showCar(int32_t carIndex, bool visible) {
    if (carIndex < 0) return;
    auto i = static_cast<size_t>(carIndex);
    if (i < characterList.size()) setShown(characterList[i], visible);
    if (i < CarSpecs.size()) setShown(CarSpecs[i], visible);
}

void CharacterSelector::setMirrorOffset() {
    if (MirrorScriupt) MirrorScriupt->setClipPlaneOffset(mirrorOffsetFor(index));
}

void CharacterSelector::start() {
    PrefStore& store = prefs();
    SoundSpriteChecK();
    MusicSpriteChecK();
    withAds([](AdsDemoScript& ads) {
        ads.ShowHideBannerTopLeft("show");
        ads.ShowHideRectangleBottomLeft("hide");
        ads.ShowHideBannerBottom("hide");
        ads.ShowHideBannerTop("hide");
    });
    // Marks the link as used; left pending, it could make the splash open the garage again on its
    // next run.
    if (store.getInt(state::kCarOff) == state::kDeepLinkPending) store.setInt(state::kCarOff, state::kDeepLinkConsumed);
    setShown(LoadingPanel, false);
    coins = store.getInt(state::kCoins);
    // open holds only the cars opened during this visit; earlier purchases are found in the store
    // by UnclockCarCheck.
    open.clear();
    // Runs while index still holds 0, so car 0 is opened for free and the play button comes up.
    unlock();
    level = store.getInt(state::kLevel);
    kb::log("level" + std::to_string(level));
    index = store.getInt(state::kCar);

    characterList.clear();
    for (auto& model : characters) {
        if (!model) continue;
        GameObject* copy = instantiate(*model, Vec3{}, Quat{});
        copy->transform().setPosition({kShowroomX, 0, kShowroomZ});
        characterList.emplace_back(copy);
        copy->setActive(false);
        hideCarPanels();
    }
    // Empty entries in characters were skipped, so this counts real models. Those past the height
    // table keep the y of 0 they were first placed at.
    const auto count = static_cast<int32_t>(characterList.size());
    for (int32_t k = 0; k < std::min(count, state::kCarCount); ++k)
        characterList[static_cast<size_t>(k)]->transform().setPosition({kShowroomX, showroomHeightFor(k), kShowroomZ});

    // A stored car with no showroom model (the older car buttons store 1 to 12) is shown as car 0;
    // the play button is already up, so that is also the car the play button then stores.
    if (index < 0 || index >= count) {
        kb::log("car " + std::to_string(index) + " has no showroom model; showing car 0");
        index = 0;
    }
    // The loop left each copy hidden, so this makes just one car visible.
    showCar(index, true);
    setMirrorOffset();
}

void CharacterSelector::update() {
    kb::log("index" + std::to_string(index));
    // The loading panel is up only while the level's scene is on its way: a load that could not
    // start, or failed when it came, leaves the player in the garage with nothing covering it.
    if (shown(LoadingPanel) && !sceneChangePending()) setShown(LoadingPanel, false);
    if (coinss) coinss->text = std::to_string(coins);
    // A hidden NextB means the car can't be played yet: the price shows and buying is enabled.
    // Once NextB is up the buy button is disabled, which keeps a second press from charging again.
    if (!shown(NextB)) {
        if (CoinsNeededForCar) CoinsNeededForCar->text = std::to_string(index * state::kCarPriceStep);
        setShown(CarPriceBgImg, true);
        if (Unlock) Unlock->interactable = true;
    } else {
        setShown(CarPriceBgImg, false);
        if (Unlock) Unlock->interactable = false;
    }
}

// Tries to buy the car on show. The price grows by one step per car number, so car 0 is free and
// car 3 costs three steps. A refusal hides NextB and returns before anything is stored; a purchase
// takes the price off coins and writes both the balance and the unlock mark.
void CharacterSelector::unlock() {
    click();
    const int64_t price = static_cast<int64_t>(index) * state::kCarPriceStep;
    // The free car is open whatever the balance says (a store edited by hand can hold a negative one).
    if (price > 0 && coins < price) {
        setShown(NextB, false);
        // With 2500 coins and a price of 4000 the message asks for 1500 more.
        const int64_t shortfall = std::llabs(static_cast<int64_t>(coins) - price);
        const std::string message = "Not enough Coins! You need " + std::to_string(shortfall) + " more Coins";
        kb::log(message);
        sdk::LongToast(message);
        return;
    }
    open.push_back(index);
    setShown(NextB, true);
    // Car 0 costs nothing and gets no unlock mark; browse() knows it from open.
    if (index != 0) {
        coins = static_cast<int32_t>(coins - price);
        prefs().setInt(state::kCoins, coins);
        prefs().setInt(state::carUnlockKey(index), state::kCarBought);
    }
}

void CharacterSelector::Next() { browse(+1); }

void CharacterSelector::Previous() { browse(-1); }

// Swaps the car on show for its neighbour and works out whether it can be played. With five cars,
// going on from 4 gives 0 and going back from 0 gives 4. The old car must be hidden before index
// moves, since showCar goes by number.
void CharacterSelector::browse(int32_t step) {
    hideCarPanels();
    click();
    const auto count = static_cast<int32_t>(characterList.size());
    if (count == 0) return;
    showCar(index, false);
    // Round from the last car to the first going on, and from the first to the last going back.
    if (step > 0) index = index >= count - 1 ? 0 : index + 1;
    else index = index <= 0 ? count - 1 : index - 1;
    showCar(index, true);
    if (std::find(open.begin(), open.end(), index) != open.end()) {
        kb::log("button enable");
        setShown(NextB, true);
    } else {
        setShown(NextB, false);
        UnclockCarCheck();
        kb::log("button disenable");
    }
    setMirrorOffset();
}

// Can raise NextB but not hide it, so browse() hides it first and lets a stored purchase bring it
// back.
void CharacterSelector::UnclockCarCheck() {
    for (int32_t k = 0; k < state::kCarCount; ++k)
        if (prefs().getInt(state::carUnlockKey(k)) == state::kCarBought && k == index) {
            setShown(NextB, true);
            kb::log("already unlocked having index" + std::to_string(k));
        }
}

void CharacterSelector::NextRace() {
    click();
    // Stored before the load, so the choice outlasts this scene.
    prefs().setInt(state::kCar, index);
    LoadingAndNext();
}

void CharacterSelector::LoadingAndNext() {
    withAds([](AdsDemoScript& ads) {
        ads.ShowHideBannerTop("show");
        ads.ShowHideRectangleBottomLeft("show");
        ads.ShowHideBannerTopLeft("hide");
        ads.ShowMobileInterstitial();
    });
    click();
    // Raised before the load is asked for; update() takes it down again if no scene change is
    // pending.
    setShown(LoadingPanel, true);
    // Only levels 1 to 60 have a scene. Nothing has written "level" when the garage is the first
    // screen of a fresh install (a deep link opened it), so any other value starts level 1.
    const int32_t stored = prefs().getInt(state::kLevel);
    if (!state::SceneForLevel(stored)) {
        kb::log("garage: level " + std::to_string(stored) + " has no scene; starting level 1");
        prefs().setInt(state::kLevel, 1);
    }
    if (auto scene = state::SceneForLevel(prefs().getInt(state::kLevel))) loadSceneAsync(*scene);
}

void CharacterSelector::back() {
    click();
    loadScene(std::string(state::kLevelSelect));
}

void CharacterSelector::msgforcoin() {}

void CharacterSelector::SoundSpriteChecK() {
    // Unlike the main menu's check, this writes no default: a value that is neither on nor off
    // leaves the volume as it was.
    const int32_t v = prefs().getInt(state::kSound);
    if (v == state::kAudioOn && soundsource) soundsource->volume = 1;
    if (v == state::kAudioOff && soundsource) soundsource->volume = 0;
}

// Follows the same rule for music, and does nothing when there is no ad manager to supply a
// source.
void CharacterSelector::MusicSpriteChecK() {
    AdsDemoScript* ads = AdsDemoScript::Instance();
    AudioSource* music = ads ? ads->musicSource() : nullptr;
    if (!music) return;
    const int32_t v = prefs().getInt(state::kMusic);
    if (v == state::kAudioOn) music->volume = 1;
    if (v == state::kAudioOff) music->volume = 0;
}

void CharacterSelector::describe(ClassBuilder<CharacterSelector>& c) {
    c.field("characters", &CharacterSelector::characters)
        .field("soundsource", &CharacterSelector::soundsource)
        .field("CarSpecs", &CharacterSelector::CarSpecs)
        .field("CarPriceBgImg", &CharacterSelector::CarPriceBgImg)
        .field("MirrorScriupt", &CharacterSelector::MirrorScriupt)
        .field("LoadingPanel", &CharacterSelector::LoadingPanel)
        .field("NextB", &CharacterSelector::NextB)
        .field("Unlock", &CharacterSelector::Unlock)
        .field("index", &CharacterSelector::index)
        .field("coinss", &CharacterSelector::coinss)
        .field("CoinsNeededForCar", &CharacterSelector::CoinsNeededForCar);
    c.method("Next", &CharacterSelector::Next)
        .method("Previous", &CharacterSelector::Previous)
        .method("unlock", &CharacterSelector::unlock)
        .method("UnclockCarCheck", &CharacterSelector::UnclockCarCheck)
        .method("NextRace", &CharacterSelector::NextRace)
        .method("LoadingAndNext", &CharacterSelector::LoadingAndNext)
        .method("back", &CharacterSelector::back)
        .method("msgforcoin", &CharacterSelector::msgforcoin)
        .method("SoundSpriteChecK", &CharacterSelector::SoundSpriteChecK)
        .method("MusicSpriteChecK", &CharacterSelector::MusicSpriteChecK);
}

} // namespace kb::game
