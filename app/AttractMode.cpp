#include "AttractMode.h"

#include "engine/prefs/PrefStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "game/state/GameState.h"

namespace kb::app {

namespace {
constexpr int kGlanceFrames = 5;
} // namespace

void AttractMode::sceneLoaded(const std::string& name) {
    m_scene = name;
    m_wait = m_think;
    m_seen = nullptr;
    m_askedForVideo = false;
}

bool AttractMode::press(const std::vector<std::string>& methods) {
    for (auto& m : methods) {
        if (m == "ShowRewardedVideo" && m_askedForVideo) continue;
        Button* b = nullptr;
        if (m == "levelclickall") {
            // The highest open level, as a player working through the game would pick.
            int32_t clear = m_engine.prefs().getInt(state::kClear);
            int32_t level = clear < 1 ? 1 : (clear > state::kLastLevel ? state::kLastLevel : clear);
            b = findButtonBoundTo(m_engine, m, std::to_string(level));
        } else {
            b = findButtonBoundTo(m_engine, m);
        }
        if (!b) continue;
        if (m_seen.get() != &b->gameObject()) {
            // Just come up: look again in a moment, after the panel's own start-up has run.
            m_seen = &b->gameObject();
            m_wait = kGlanceFrames;
            return false;
        }
        if (EventSystem::click(b->gameObject())) {
            ++m_presses;
            m_wait = m_think;
            m_seen = nullptr;
            if (m == "ShowRewardedVideo") m_askedForVideo = true;
            return true;
        }
    }
    m_seen = nullptr;
    return false;
}

void AttractMode::platformEvents() {
    if (m_wait > 0) {
        --m_wait;
        return;
    }
    if (m_scene == state::kMainMenu) press({"StartGame"});
    else if (m_scene == state::kLevelSelect) press({"levelclickall"});
    else if (m_scene == state::kCarSelection) press({"NextRace", "Next"});
    else if (state::isGameplayScene(m_scene)) press({"nextlevel", "ShowRewardedVideo", "Restart", "GoToMainMenu"});
    // Look again a little later if nothing was there to press yet (a panel still to come up).
    if (m_wait == 0) m_wait = 15;
}

} // namespace kb::app
