/*
 * Runs one visit to a level scene, from placing the car to showing the result. start() picks the
 * level object, spawns the car and, when the stored respawn value asks for it, moves the car to a
 * saved checkpoint; update() then burns fuel for as long as driving() allows. The outcome methods
 * swap canvases, pay coins and report to LevelResult, and the navigation methods load the next
 * scene. What must outlive a scene load travels through the PrefStore, so the order of reads and
 * writes there matters. The engine's time scale is shared too: the pause and settings screens set
 * it to 0, and the ways out of them set it back to 1.
 */
#include "finishscript.h"

#include "LevelResult.h"

#include "game/ads/AdsDemoScript.h"
#include "game/state/GameState.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "vehicle/ChaseCamera.h"
#include "vehicle/ControlScheme.h"
#include "vehicle/PlayerVehicle.h"

#include <algorithm>
#include <array>

namespace kb::game {

namespace {

using vehicle::ControlScheme;
using vehicle::VehicleSettings;

// Runs `fn` only when an AdsDemoScript instance exists, so a scene without one skips its ad calls
// and carries on.
template <class Fn> void withAds(Fn fn) {
    if (AdsDemoScript* ads = AdsDemoScript::Instance()) fn(*ads);
}

// Scene references may be unset; going through this helper lets a canvas method switch its whole
// set of panels without testing each one.
void setActive(const Ref<GameObject>& obj, bool on) {
    if (obj) obj->setActive(on);
}

void setSprite(const Ref<Image>& image, Sprite* sprite) {
    if (image) image->sprite = sprite;
}

// The music plays from a source that the ads object hands out, so the result is null when that
// object is absent and callers must test it.
AudioSource* musicOutput() {
    AdsDemoScript* ads = AdsDemoScript::Instance();
    return ads ? ads->musicSource() : nullptr;
}

struct SchemeButton {
    std::string_view name;
    ControlScheme scheme;
};
// ChangeControls() compares these names exactly, capitals and spaces included. A scheme without an
// entry here, such as the joystick, cannot be chosen through it.
constexpr std::array<SchemeButton, 3> kSchemeButtons = {{
    {"tilt", ControlScheme::Gyro},
    {"Button Touch", ControlScheme::TouchScreen},
    {"Steering", ControlScheme::SteeringWheel},
}};

const std::string kStars(32, '*');

struct CameraView {
    float distance, height, pitch;
};
// Indexed by CameraCounter before the press.
constexpr std::array<CameraView, 4> kCameraViews = {{{10, 2, 5}, {0, 12, 90}, {6, 1, 0}, {15, 15, 45}}};

} // namespace

// ---- start-up ----------------------------------------------------------------------------------------

void finishscript::start() {
    SoundSpriteChecK();
    MusicSpriteChecK();
    eng().setTimeScale(1);
    onetimecheck = false;
    chooseLevel();
    // Counted once, after chooseLevel() has switched the level on; scoreClear() later sets the
    // coins picked up against this total.
    m_coinsInLevel = static_cast<int32_t>(eng().findAllWithTag("coins").size());
    // Must be read before forgetSecondChance() zeroes the stored flag. The member carries the
    // answer to scoreClear(), while the store is already clean for the visit after this one.
    m_secondChance = eng().prefs().getInt(state::kSecondChance) == 1;
    forgetSecondChance();
    // Needs chooseLevel() first, because LevelObj is the fallback spawn point, and must come
    // before placeOnCheckpoint(), which moves the car made here.
    spawnCar();
    setActive(FailedCanvas, false);
    ChecCurrentControl();
    AllCheckPointsParent = eng().findWithTag("CheckPointParent");
    // The position in this list is the checkpoint number that placeOnCheckpoint() looks up, so the
    // order of the children under the parent matters.
    if (AllCheckPointsParent) CheckPointAllinone = GetChildren(*AllCheckPointsParent);
    withAds([](AdsDemoScript& ads) {
        ads.ShowHideRectangleBottomLeft("hide");
        ads.ShowHideBannerBottom("hide");
        ads.ShowHideBannerTopLeft("hide");
        ads.ShowHideBannerTop("show");
    });
    // With any other respawn value the car stays where spawnCar() put it.
    if (eng().prefs().getInt(state::kRespawn) != state::kRespawnCheckpoint) return;
    placeOnCheckpoint();
}

// Stored levels count from 1 and AllLevels from 0: level 5 takes entry 4, while 1, 0 and negative
// numbers all take entry 0. A number past the end, or an empty entry, falls back to the first
// entry that is set, and the log says so.
void finishscript::chooseLevel() {
    int32_t n = eng().prefs().getInt(state::kLevel);
    // n - 1 computed in 64 bits: a stored INT32_MIN must not wrap round to a large position.
    int64_t position = static_cast<int64_t>(n) - 1 < 1 ? 0 : static_cast<int64_t>(n) - 1;
    // Only the upper end needs a test, since the position is already at least 0. An entry inside
    // the list can still be null, which leads to the same fallback as a position past the end.
    GameObject* chosen = position < static_cast<int64_t>(AllLevels.size()) ? AllLevels[position].get() : nullptr;
    if (!chosen) {
        for (auto& l : AllLevels)
            if (l) {
                chosen = l.get();
                break;
            }
        log("finishscript: no level object for level " + std::to_string(n) + " in '" + eng().activeSceneName() +
            "'; showing " + (chosen ? "'" + chosen->name() + "'" : std::string("nothing")));
    }
    // Assigned even when null, which spawnCar() tests before using the level as a spawn point.
    LevelObj = chosen;
    if (!chosen) return;
    chosen->setActive(true);
    chosen->transform().setLocalScale({0.7f, 0.7f, 0.7f});
}

void finishscript::spawnCar() {
    SpwnPoint = eng().findWithTag("Spawn_Point");
    if (!SpwnPoint) {
        log("finishscript: the level has no spawn point; the car starts at the level's origin");
        if (LevelObj) SpwnPoint = LevelObj;
        else return;
    } else {
        Vec3 p = SpwnPoint->transform().position();
        // Lifts the spawn point itself by one unit; the car gets the height because its position
        // is read back from the point below. The fallback to LevelObj does not pass through here
        // and is not raised.
        SpwnPoint->transform().setPosition({p.x, p.y + 1, p.z});
    }
    car = eng().prefs().getInt(state::kCar);
    // The sign is tested before the cast, because a negative number cast to size_t would turn into
    // a huge index. The entry must also be set, not merely within the list.
    const bool known = car >= 0 && static_cast<size_t>(car) < Cars.size() && Cars[static_cast<size_t>(car)];
    if (!known) {
        log("finishscript: no car model " + std::to_string(car) + " in Cars; spawning car 0");
        // Changes only the member: the stored car number stays as it was.
        car = 0;
        if (Cars.empty() || !Cars[0]) return;
    }
    const GameObject& model = *Cars[static_cast<size_t>(car)];
    PlayerCar = eng().instantiate(model, SpwnPoint->transform().position(), SpwnPoint->transform().rotation());
    // The models wait in the scene switched off, so their own contacts and inputs never count.
    PlayerCar->setActive(true);
}

// Takes direct children only, not grandchildren, and keeps their order.
std::vector<Ref<GameObject>> finishscript::GetChildren(GameObject& go) const {
    std::vector<Ref<GameObject>> out;
    out.reserve(go.childCount());
    for (size_t i = 0; i < go.childCount(); ++i) out.emplace_back(go.child(i));
    return out;
}

// Puts the car on the checkpoint whose index is stored. CheckPointAllinone must be filled and the
// car spawned beforehand. Both ways out mark the request as placed, so it is used up by one
// start().
void finishscript::placeOnCheckpoint() {
    PrefStore& store = eng().prefs();
    int32_t i = store.getInt(state::kCurrentIndex);
    GameObject* cp = i >= 0 && static_cast<size_t>(i) < CheckPointAllinone.size()
                         ? CheckPointAllinone[static_cast<size_t>(i)].get()
                         : nullptr;
    if (!cp) {
        // Saved in another level (only the menu, a placement, restart and next level reset it).
        log("finishscript: no checkpoint " + std::to_string(i) + " in this level; the car stays on the spawn point");
        // Without this the next start() would search for the same absent checkpoint again.
        store.setInt(state::kRespawn, state::kRespawnPlaced);
        return;
    }
    meshrendrer.clear();
    for (MeshRenderer* r : cp->getAllInChildren<MeshRenderer>()) meshrendrer.emplace_back(r);
    // Hides at most the first two renderers found under the checkpoint; the second bound also
    // covers a checkpoint that has fewer.
    for (size_t k = 0; k < meshrendrer.size() && k < 2; ++k) meshrendrer[k]->setEnabled(false);
    // The collider goes off before the car is moved, so the car is not set down inside an enabled
    // one.
    if (auto* box = cp->getInChildren<BoxCollider>()) box->setEnabled(false);
    if (auto* r = cp->getInChildren<MeshRenderer>()) r->setEnabled(false);
    if (PlayerCar) {
        PlayerCar->transform().setPosition(cp->transform().position());
        PlayerCar->transform().setRotation(cp->transform().rotation());
    }
    store.setInt(state::kRespawn, state::kRespawnPlaced);
}

// ---- contacts ----------------------------------------------------------------------------------------

void finishscript::ShowingLevelText() {
    // Picked coins are only counted here; onDestroy() adds them to the stored total.
    coinsInLevelInt = state::saturatingAdd(coinsInLevelInt, 1);
    if (CoinsText) CoinsText->text = std::to_string(coinsInLevelInt);
}

void finishscript::CoinSoundPlay() {
    // Plays through the AudioSource on this object and assigns no clip, unlike the sounds below,
    // which replace the clip of AudioSrce.
    if (auto* src = gameObject().get<AudioSource>()) src->playOneShot(CoinSOund);
}

void finishscript::ClearSound() {
    if (!AudioSrce) return;
    AudioSrce->clip = LevelClear;
    AudioSrce->play();
}

void finishscript::FailedSound() {
    if (!AudioSrce) return;
    AudioSrce->clip = LevelFail;
    AudioSrce->play();
}

// ---- outcome -----------------------------------------------------------------------------------------

void finishscript::outcomeBanners() {
    withAds([](AdsDemoScript& ads) {
        ads.ShowHideRectangleBottomLeft("show");
        ads.ShowHideBannerTop("show");
    });
}

// Moving the outcome off None makes driving() false at once, so the tank cannot run dry and raise
// the failure panel in the delay before the clear canvas. An outcome that is already set is not
// overwritten.
void finishscript::DelayWithClear() {
    if (m_outcome == Outcome::None) m_outcome = Outcome::ClearPending;
    m_reachedBay = true;
    setActive(MainCanvas, false);
    invoke("ClearCanvasShow", 1.5f);
}

void finishscript::ClearCanvasShow() {
    m_outcome = Outcome::Shown;
    outcomeBanners();
    setActive(MainCanvas, false);
    setActive(FailedCanvas, false);
    setActive(PauseCanvas, false);
    setActive(ClearCanvas, true);
    eng().setTimeScale(1);

    PrefStore& store = eng().prefs();
    int32_t level = store.getInt(state::kLevel);
    // The multiplication is done in 64 bits so that a large level number cannot overflow before
    // saturatingAdd() limits the sum. Level 3 pays three times kCoinsPerLevel.
    store.setInt(state::kCoins, state::saturatingAdd(store.getInt(state::kCoins), int64_t{state::kCoinsPerLevel} * level));
    log("Clear" + std::to_string(store.getInt(state::kClear)) + "level" + std::to_string(level));
    // Progress moves only when the level just cleared is the one stored as furthest. With 5
    // stored, clearing level 5 makes it 6, while replaying level 3 leaves it at 5.
    if (store.getInt(state::kClear) == level) store.setInt(state::kClear, state::saturatingAdd(level, 1));
    withAds([](AdsDemoScript& ads) { ads.Interstitial_Video_Mobile(); });
    scoreClear(level);
}

// Gathers the score from the fuel gauge, the coin counts and the second-chance mark that start()
// saved. A scene without a gauge scores as no fuel left.
void finishscript::scoreClear(int32_t level) {
    ClearSummary s;
    s.score.fuelLeft = FeulImgFill ? FeulImgFill->fillAmount() : 0;
    s.score.coinsPicked = coinsInLevelInt;
    s.score.coinsInLevel = m_coinsInLevel;
    s.score.secondChance = m_secondChance;
    s.stars = starsFor(s.score);
    // The product is formed in 64 bits and then limited, so a negative stored level shows a payout
    // of 0 and a huge one shows INT32_MAX.
    s.levelPayout = static_cast<int32_t>(std::clamp<int64_t>(int64_t{state::kCoinsPerLevel} * level, 0, INT32_MAX));
    // Recorded before looking for a LevelResult, so the stars are kept even when the scene has
    // nothing to show them on.
    state::recordStars(eng().prefs(), level, s.stars);
    if (auto* result = eng().findObjectOfType<LevelResult>()) result->showClear(s);
}

// m_emptyTank is set by update() just before it raises the failure panel; a failure that arrives
// without it is reported as a crash.
void finishscript::tellFailReason(bool secondChance) {
    auto* result = eng().findObjectOfType<LevelResult>();
    if (!result) return;
    const FailReason why = m_emptyTank ? FailReason::EmptyTank : FailReason::Crash;
    if (secondChance) result->showSecondChance(why);
    else result->showFail(why);
}

void finishscript::forgetSecondChance() {
    PrefStore& store = eng().prefs();
    // Writes only when a non-zero flag is stored, so a key that was never saved is not created.
    if (store.hasKey(state::kSecondChance) && store.getInt(state::kSecondChance) != 0) store.setInt(state::kSecondChance, 0);
}

// First stage of failing: shows the panel that goes with the second chance and plays no
// full-screen ad. FailedCanvasShow() is the final stage, which closes this panel.
void finishscript::FailedCanvasShowBefore() {
    m_outcome = Outcome::Shown;
    outcomeBanners();
    setActive(MainCanvas, false);
    setActive(FailedBeforePanel, true);
    setActive(PauseCanvas, false);
    setActive(ClearCanvas, false);
    eng().setTimeScale(1);
    tellFailReason(true);
}

void finishscript::FailedCanvasShow() {
    m_outcome = Outcome::Shown;
    outcomeBanners();
    setActive(MainCanvas, false);
    setActive(FailedBeforePanel, false);
    setActive(FailedCanvas, true);
    setActive(PauseCanvas, false);
    setActive(ClearCanvas, false);
    eng().setTimeScale(1);
    withAds([](AdsDemoScript& ads) { ads.Interstitial_Video_Mobile(); });
    tellFailReason(false);
}

void finishscript::ShowRewardedVideo() {
    withAds([](AdsDemoScript& ads) { ads.Show_New_Rewarded_Video_Mobile(); });
}

// Reloads the scene after the rewarded video. The respawn value is not touched, so whether the car
// returns to a checkpoint depends on what was stored earlier. If the reload does not get under
// way, update() takes the loading image down again.
void finishscript::RewardedvideoResult() {
    setActive(LoadingImg, true);
    RespwanCodeFun();
    // The reloaded visit scores as one that needed the second chance.
    eng().prefs().setInt(state::kSecondChance, 1);
}

void finishscript::RespwanCodeFun() { eng().loadSceneAsync(eng().activeSceneName()); }

void finishscript::nextlevel() {
    PrefStore& store = eng().prefs();
    store.setInt(state::kRespawn, state::kRespawnNextLevel);
    withAds([](AdsDemoScript& ads) {
        ads.ShowHideRectangleBottomLeft("hide");
        ads.ShowHideBannerTop("hide");
    });
    // Saturating: a corrupt INT32_MAX stays a level no scene hosts instead of wrapping to one that is.
    const int32_t next = state::saturatingAdd(store.getInt(state::kLevel), 1);
    store.setInt(state::kLevel, next);
    // When no scene hosts the next level nothing is loaded, though the new level number is already
    // stored.
    if (auto scene = state::SceneForLevel(next)) eng().loadSceneAsync(*scene);
    forgetSecondChance();
}

void finishscript::Restart() {
    // Differs from the checkpoint value that start() looks for, so a restarted level begins at the
    // spawn point.
    eng().prefs().setInt(state::kRespawn, state::kRespawnRestart);
    withAds([](AdsDemoScript& ads) {
        ads.ShowHideRectangleBottomLeft("hide");
        ads.ShowHideBannerTop("hide");
    });
    click();
    eng().loadScene(eng().activeSceneName());
    forgetSecondChance();
}

void finishscript::GoToMainMenu() {
    withAds([](AdsDemoScript& ads) {
        ads.ShowHideRectangleBottomLeft("hide");
        ads.ShowHideBannerTop("hide");
    });
    // The menu can be chosen while the game is paused, with the time scale still at 0.
    eng().setTimeScale(1);
    click();
    withAds([](AdsDemoScript& ads) { ads.ShowMobileInterstitial(); });
    eng().loadScene(std::string(state::kMainMenu));
    forgetSecondChance();
}

// Banks the picked coins however the visit ends, be it clear, restart, menu or reload. The payout
// for clearing is separate and was added in ClearCanvasShow().
void finishscript::onDestroy() {
    PrefStore& store = eng().prefs();
    store.setInt(state::kCoins, state::saturatingAdd(store.getInt(state::kCoins), coinsInLevelInt));
    eng().setTimeScale(1);
}

// ---- in-level controls -------------------------------------------------------------------------------

bool finishscript::driving() const {
    // Both are latches that nothing here resets except start(), which clears onetimecheck, so fuel
    // stays untouched once the visit has an outcome.
    if (m_outcome != Outcome::None || onetimecheck) return false;
    if (eng().timeScale() <= 0) return false;
    // The time scale alone is not enough: SettingClose() sets it to 1 even if the pause canvas is
    // still up behind the settings, and fuel must not burn then.
    if (PauseCanvas && PauseCanvas->activeSelf()) return false;
    if (SettingPanel && SettingPanel->activeSelf()) return false;
    return true;
}

void finishscript::update() {
    // The loading image is up only while the reload is on its way; a reload that could not start
    // leaves the screen it was on usable.
    if (LoadingImg && LoadingImg->activeSelf() && !eng().sceneChangePending()) LoadingImg->setActive(false);
    if (!FeulImgFill || !driving()) return;
    // The rate is taken off per call and not per second: with a rate of 0.001 a full gauge lasts
    // about 1000 updates spent driving.
    FeulImgFill->setFillAmount(FeulImgFill->fillAmount() - fuelDecreaseRate);
    if (FeulImgFill->fillAmount() <= 0 && !onetimecheck) {
        // Must be set before the panel is shown, because FailedCanvasShowBefore() passes the
        // reason on to LevelResult straight away.
        m_emptyTank = true;
        FailedCanvasShowBefore();
        freezePlayerVehicle();
        onetimecheck = true;
    }
}

void finishscript::freezePlayerVehicle() {
    // Acts on the active PlayerVehicle and not on PlayerCar. Only the position is constrained.
    if (vehicle::PlayerVehicle* pv = vehicle::PlayerVehicle::active())
        if (Rigidbody* body = pv->body()) body->setConstraints(RigidbodyConstraints::FreezePosition);
}

void finishscript::fillTheFuel() {
    // 1 is a full gauge. Refilling does not lift a failure already shown, since driving() stays
    // false.
    if (FeulImgFill) FeulImgFill->setFillAmount(1);
}

void finishscript::click() {
    if (!AudioSrce) return;
    AudioSrce->clip = UiSound;
    AudioSrce->play();
}

void finishscript::pause() {
    withAds([](AdsDemoScript& ads) {
        ads.ShowHideRectangleBottomLeft("show");
        ads.ShowHideBannerTop("show");
    });
    click();
    setActive(MainCanvas, false);
    setActive(FailedCanvas, false);
    setActive(PauseCanvas, true);
    setActive(ClearCanvas, false);
    // Also stops the fuel, as driving() is false at a time scale of 0.
    eng().setTimeScale(0);
    withAds([](AdsDemoScript& ads) { ads.Interstitial_Video_Mobile(); });
}

void finishscript::Resume() {
    if (AudioSrce) AudioSrce->clip = UiSound;
    withAds([](AdsDemoScript& ads) {
        ads.ShowHideRectangleBottomLeft("hide");
        ads.ShowHideBannerTop("show");
    });
    if (AudioSrce) AudioSrce->play();
    eng().setTimeScale(1);
    setActive(MainCanvas, true);
    setActive(FailedCanvas, false);
    setActive(PauseCanvas, false);
    setActive(ClearCanvas, false);
}

void finishscript::SettingOpen() {
    withAds([](AdsDemoScript& ads) {
        ads.ShowHideRectangleBottomLeft("show");
        ads.ShowHideBannerTop("show");
    });
    // The other canvases are left as they are, so closing the settings returns to whichever was
    // up.
    setActive(SettingPanel, true);
    eng().setTimeScale(0);
    withAds([](AdsDemoScript& ads) { ads.ShowMobileInterstitial(); });
}

void finishscript::SettingClose() {
    click();
    withAds([](AdsDemoScript& ads) {
        ads.ShowHideRectangleBottomLeft("hide");
        ads.ShowHideBannerTop("hide");
    });
    setActive(SettingPanel, false);
    eng().setTimeScale(1);
}

// Each press applies the view at the counter and moves on: 0, 1, 2 and 3 give the four views in
// turn, and after view 3 the counter returns to 0. A counter outside that range still advances but
// changes no view, so one starting at -2 reaches the first view on the third press.
void finishscript::CameraChangeButton() {
    click();
    int32_t c = CameraCounter;
    CameraCounter = state::saturatingAdd(c, 1);
    if (c < 0 || c >= static_cast<int32_t>(kCameraViews.size())) return;
    const CameraView& v = kCameraViews[static_cast<size_t>(c)];
    if (chase_camera) chase_camera->setView(v.distance, v.height, v.pitch);
    // The last view closes the cycle.
    if (c == static_cast<int32_t>(kCameraViews.size()) - 1) CameraCounter = 0;
}

void finishscript::CheckPointSavedMsgShow() {
    setActive(CheckPointSaved, true);
    // The hide method is found by its name as a string, so renaming it means changing this line
    // and its entry in describe().
    invoke("CheckPointSavedMsgHide", 1);
}

void finishscript::CheckPointSavedMsgHide() { setActive(CheckPointSaved, false); }

// ---- audio and control scheme ------------------------------------------------------------------------

void finishscript::SoundSpriteChecK() {
    PrefStore& store = eng().prefs();
    // A first run has no stored choice and starts with sound on. The two tests below each match
    // one value; any other stored number leaves the volume and the image alone.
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

void finishscript::MusicSpriteChecK() {
    PrefStore& store = eng().prefs();
    if (!store.hasKey(state::kMusic)) store.setInt(state::kMusic, state::kAudioOn);
    // Fetched once for both cases; without a source the image still follows the stored setting.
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

void finishscript::SoundSpriteChecfFun() {
    // A toggle that is not set counts as off. The choice is stored first, because
    // SoundSpriteChecK() takes the volume from the store and not from the toggle.
    bool on = SoundToggle && SoundToggle->isOn();
    eng().prefs().setInt(state::kSound, on ? state::kAudioOn : state::kAudioOff);
    setSprite(SoundImage, on ? OnSprite : OffSprite);
    SoundSpriteChecK();
}

void finishscript::MusicSpriteChecfFun() {
    bool on = MusicToggle && MusicToggle->isOn();
    eng().prefs().setInt(state::kMusic, on ? state::kAudioOn : state::kAudioOff);
    setSprite(MusicImage, on ? OnSprite : OffSprite);
    MusicSpriteChecK();
}

// Brings the three button images in line with the scheme already in force, without changing it;
// start() calls this so the screen matches from the beginning.
void finishscript::ChecCurrentControl() {
    ControlScheme scheme = VehicleSettings::of(engine()).mobileInputType();
    if (scheme == ControlScheme::Gyro) {
        log("gyo" + kStars);
        setSprite(TiltButton, TiltYellowSprite);
        setSprite(TouchButton, TouchORignal);
        setSprite(SteerButton, SteerORignal);
    } else if (scheme == ControlScheme::SteeringWheel) {
        log("wwheel" + kStars);
        setSprite(TiltButton, TiltORignal);
        setSprite(TouchButton, TouchORignal);
        setSprite(SteerButton, SteerYellowSprite);
    } else if (scheme == ControlScheme::TouchScreen) {
        log("touch" + kStars);
        setSprite(TiltButton, TiltORignal);
        setSprite(TouchButton, TouchYellowSprite);
        setSprite(SteerButton, SteerORignal);
    } else if (scheme == ControlScheme::Joystick) {
        // No button offers the joystick: the images stay as the scene set them.
        log("joyyyyy" + kStars);
    }
}

// Stores the scheme whose name matches and highlights its button alone. An unknown name plays the
// click and changes nothing else.
void finishscript::ChangeControls(std::string ControlName) {
    click();
    for (const SchemeButton& b : kSchemeButtons) {
        if (b.name != ControlName) continue;
        VehicleSettings::of(engine()).setMobileInputType(b.scheme);
        setSprite(TiltButton, b.scheme == ControlScheme::Gyro ? TiltYellowSprite : TiltORignal);
        setSprite(TouchButton, b.scheme == ControlScheme::TouchScreen ? TouchYellowSprite : TouchORignal);
        setSprite(SteerButton, b.scheme == ControlScheme::SteeringWheel ? SteerYellowSprite : SteerORignal);
        return;
    }
}

// ---- description -------------------------------------------------------------------------------------

void finishscript::describe(ClassBuilder<finishscript>& c) {
    // Registers members under their exact spelling, odd ones included. The m_ members are left
    // out, as they hold state that belongs to a single visit.
    c.field("TiltButton", &finishscript::TiltButton)
        .field("TouchButton", &finishscript::TouchButton)
        .field("SteerButton", &finishscript::SteerButton)
        .field("LoadingImg", &finishscript::LoadingImg)
        .field("TiltYellowSprite", &finishscript::TiltYellowSprite)
        .field("TiltORignal", &finishscript::TiltORignal)
        .field("SteerYellowSprite", &finishscript::SteerYellowSprite)
        .field("SteerORignal", &finishscript::SteerORignal)
        .field("TouchYellowSprite", &finishscript::TouchYellowSprite)
        .field("TouchORignal", &finishscript::TouchORignal)
        .field("meshrendrer", &finishscript::meshrendrer)
        .field("AllCheckPointsParent", &finishscript::AllCheckPointsParent)
        .field("CheckPointAllinone", &finishscript::CheckPointAllinone)
        .field("MusicImage", &finishscript::MusicImage)
        .field("SoundImage", &finishscript::SoundImage)
        .field("FailedBeforePanel", &finishscript::FailedBeforePanel)
        .field("OnSprite", &finishscript::OnSprite)
        .field("OffSprite", &finishscript::OffSprite)
        .field("CoinSOund", &finishscript::CoinSOund)
        .field("SoundToggle", &finishscript::SoundToggle)
        .field("MusicToggle", &finishscript::MusicToggle)
        .field("chase_camera", &finishscript::chase_camera)
        .field("FailedCanvas", &finishscript::FailedCanvas)
        .field("MainCanvas", &finishscript::MainCanvas)
        .field("ClearCanvas", &finishscript::ClearCanvas)
        .field("LevelObj", &finishscript::LevelObj)
        .field("SettingPanel", &finishscript::SettingPanel)
        .field("UiSound", &finishscript::UiSound)
        .field("LevelClear", &finishscript::LevelClear)
        .field("LevelFail", &finishscript::LevelFail)
        .field("FeulImgFill", &finishscript::FeulImgFill)
        .field("fuelDecreaseRate", &finishscript::fuelDecreaseRate)
        .field("AllLevels", &finishscript::AllLevels)
        .field("CoinsText", &finishscript::CoinsText)
        .field("SpwnPoint", &finishscript::SpwnPoint)
        .field("PlayerCar", &finishscript::PlayerCar)
        .field("AudioSrce", &finishscript::AudioSrce)
        .field("onetimecheck", &finishscript::onetimecheck)
        .field("PauseCanvas", &finishscript::PauseCanvas)
        .field("CameraCounter", &finishscript::CameraCounter)
        .field("coinsInLevelInt", &finishscript::coinsInLevelInt)
        .field("car", &finishscript::car)
        .field("Cars", &finishscript::Cars)
        .field("CheckPointSaved", &finishscript::CheckPointSaved);
    // The two names given to invoke() above, ClearCanvasShow and CheckPointSavedMsgHide, are among
    // these, and each string must stay in step with its caller.
    c.method("ShowingLevelText", &finishscript::ShowingLevelText)
        .method("CoinSoundPlay", &finishscript::CoinSoundPlay)
        .method("ClearSound", &finishscript::ClearSound)
        .method("FailedSound", &finishscript::FailedSound)
        .method("DelayWithClear", &finishscript::DelayWithClear)
        .method("ClearCanvasShow", &finishscript::ClearCanvasShow)
        .method("FailedCanvasShowBefore", &finishscript::FailedCanvasShowBefore)
        .method("FailedCanvasShow", &finishscript::FailedCanvasShow)
        .method("ShowRewardedVideo", &finishscript::ShowRewardedVideo)
        .method("RewardedvideoResult", &finishscript::RewardedvideoResult)
        .method("RespwanCodeFun", &finishscript::RespwanCodeFun)
        .method("nextlevel", &finishscript::nextlevel)
        .method("Restart", &finishscript::Restart)
        .method("GoToMainMenu", &finishscript::GoToMainMenu)
        .method("fillTheFuel", &finishscript::fillTheFuel)
        .method("pause", &finishscript::pause)
        .method("Resume", &finishscript::Resume)
        .method("SettingOpen", &finishscript::SettingOpen)
        .method("SettingClose", &finishscript::SettingClose)
        .method("CameraChangeButton", &finishscript::CameraChangeButton)
        .method("CheckPointSavedMsgShow", &finishscript::CheckPointSavedMsgShow)
        .method("CheckPointSavedMsgHide", &finishscript::CheckPointSavedMsgHide)
        .method("SoundSpriteChecK", &finishscript::SoundSpriteChecK)
        .method("MusicSpriteChecK", &finishscript::MusicSpriteChecK)
        .method("SoundSpriteChecfFun", &finishscript::SoundSpriteChecfFun)
        .method("MusicSpriteChecfFun", &finishscript::MusicSpriteChecfFun)
        .method("ChecCurrentControl", &finishscript::ChecCurrentControl)
        .method("ChangeControls", &finishscript::ChangeControls);
}

} // namespace kb::game
