#pragma once
// The autopilot in play: an engine system that, in a gameplay scene, drives the car the level
// controller spawned. When a new car appears it reads the shown level's map (the level object
// "Level N" comes from levels/levelNN.txt), takes the car's dimensions and pose, and plans the course from
// where the car stands: from the spawn, or, after a placement on a checkpoint, from the stop after
// that checkpoint. Then, every frame in the platform-events phase (before the frame's physics),
// it writes the next drive command to input().driveOverride, which the vehicle input hands to the
// car like a player's pedals and wheel. It never moves the car itself.
//
// While the car is not being driven (a pause, the settings panel, an outcome) it holds the brakes;
// outside a gameplay scene, or when there is no plan, it gives the input back (clears the override
// it wrote).
#include "engine/core/Engine.h"
#include "game/level/autopilot/Autopilot.h"

#include <memory>
#include <string>

namespace kb::game {

class finishscript;

class AutopilotDriver : public EngineSystem {
public:
    explicit AutopilotDriver(Engine& engine, autopilot::AutopilotOptions options = {});
    ~AutopilotDriver() override;

    // The system installed in `engine`, or null.
    static AutopilotDriver* of(const Engine& engine);

    void platformEvents() override;
    void sceneUnloaded(const std::string& oldName) override;

    // The pilot of the car being driven (null before a car appears or when its level has no map).
    const autopilot::Autopilot* pilot() const { return m_pilot.get(); }
    // Why there is no plan, when there is none.
    const std::string& problem() const { return m_problem; }
    // Plans made since the system was installed (one per car it took over).
    int plansMade() const { return m_plans; }

private:
    void takeOver(finishscript& level, GameObject& car);
    void release();

    Engine& m_engine;
    autopilot::AutopilotOptions m_options;
    Ref<GameObject> m_car;
    std::unique_ptr<autopilot::Autopilot> m_pilot;
    std::string m_problem;
    bool m_wrote = false;
    int m_plans = 0;
};

// Adds the driver to `engine` once; returns it.
AutopilotDriver& installAutopilot(Engine& engine, autopilot::AutopilotOptions options = {});

} // namespace kb::game
