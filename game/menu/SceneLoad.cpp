/*
 * Runs the splash on two timers: ads first, then the scene change four seconds later. The
 * deep-link flags are read only when the second timer fires, so a flag set while the splash is up
 * still counts.
 */
#include "SceneLoad.h"

#include "game/ads/AdsDemoScript.h"
#include "game/state/GameState.h"

namespace kb::game {

std::string_view SceneLoad::firstScreen(int32_t leveloff, int32_t caroff) {
    if (leveloff == state::kDeepLinkPending) return state::kLevelSelect;
    if (caroff == state::kDeepLinkPending) return state::kCarSelection;
    return state::kMainMenu;
}

void SceneLoad::start() {
    // These strings match the names registered in describe(); rename both together.
    invoke("DelayBanner", kBannerDelay);
    invoke("SceneDelay", kSceneDelay);
}

void SceneLoad::DelayBanner() {
    AdsDemoScript* ads = AdsDemoScript::Instance();
    if (!ads) return; // the splash carries the ad manager; a scene without one has no ads to show
    ads->ShowHideRectangleBottomLeft("show");
    ads->ShowHideBannerTop("show");
    ads->ShowMobileInterstitial();
}

void SceneLoad::SceneDelay() {
    std::string_view next = firstScreen(prefs().getInt(state::kLevelOff), prefs().getInt(state::kCarOff));
    loadSceneAsync(std::string(next));
}

void SceneLoad::describe(ClassBuilder<SceneLoad>& c) {
    c.method("DelayBanner", &SceneLoad::DelayBanner).method("SceneDelay", &SceneLoad::SceneDelay);
}

} // namespace kb::game
