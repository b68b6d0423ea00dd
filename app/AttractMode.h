#pragma once
// The attract mode's simulated player: on every screen it waits a moment, as a person would, then
// presses the button a player would press next — play, the highest open level, the car, next level
// (restart after a fail; the rewarded video on the second-chance panel). Buttons are recognised by
// the operation they are bound to, not by their object names, so a re-laid-out screen still works.
// The driving itself is the level's autopilot.
#include "engine/core/Engine.h"

#include <string>
#include <vector>

namespace kb::app {

class AttractMode final : public EngineSystem {
public:
    // `thinkFrames`: how long the player looks at a screen before pressing.
    explicit AttractMode(int thinkFrames = 60) : m_think(thinkFrames) {}
    void platformEvents() override;
    void sceneLoaded(const std::string& name) override;
    int presses() const { return m_presses; }

private:
    bool press(const std::vector<std::string>& methods);
    int m_think;
    int m_wait = 0;
    int m_presses = 0;
    std::string m_scene;
};

} // namespace kb::app
