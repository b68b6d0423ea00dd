#pragma once
// The attract mode's simulated player: on every screen it waits a moment, as a person would, then
// presses the button a player would press next — play, the highest open level, the car, next level
// (restart after a fail; the rewarded video on the second-chance panel). Buttons are recognised by
// the operation they are bound to, not by their object names, so a re-laid-out screen still works.
// The driving itself is the level's autopilot.
//
// A button is pressed only when it was already there at the previous look: a panel that has just
// come up gets a moment, as a person gives it, and its own start-up (the clear screen of the last
// level hides its next-level button then) runs before anything on it is pressed. The rewarded
// video is asked for once per visit of a scene: when none comes (no fill, or the second-chance
// panel came back over the fail screen) the player goes on to the next button instead of asking
// again for ever.
#include "engine/core/Engine.h"

#include <string>
#include <vector>

namespace kb::app {

class AttractMode final : public EngineSystem {
public:
    // Plays `engine`; `thinkFrames`: how long the player looks at a screen before pressing.
    explicit AttractMode(Engine& engine, int thinkFrames = 60) : m_engine(engine), m_think(thinkFrames) {}
    void platformEvents() override;
    void sceneLoaded(const std::string& name) override;
    int presses() const { return m_presses; }

private:
    bool press(const std::vector<std::string>& methods);
    Engine& m_engine;
    int m_think;
    Ref<GameObject> m_seen; // the button the last look would have pressed
    bool m_askedForVideo = false;
    int m_wait = 0;
    int m_presses = 0;
    std::string m_scene;
};

} // namespace kb::app
