#pragma once
// The autopilot in play: an engine system that, in a gameplay scene, drives the car the level
// controller spawned. When a new car appears it asks its worker thread for a plan: the worker reads
// the shown level's map (the level object "Level N" comes from levels/levelNN.txt) and plans the
// course, for the car's dimensions, from where the car stands: from the spawn, or, after a placement
// on a checkpoint, from the stop after that checkpoint. The frame goes on meanwhile and the car holds
// its brakes until the plan is handed over (PlanWorker.h: at a frame fixed by the plan's work with
// the OnSchedule delivery, so headless runs play the same on any machine; as soon as it is ready
// with WhenReady). The pilot's later plans go to the same worker. Every frame, in the
// platform-events phase (before the frame's physics), it writes the next drive command to
// input().driveOverride, which the vehicle input hands to the car like a player's pedals and wheel.
// It never moves the car itself.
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

    // The pilot of the car being driven (null before a car appears, while its first plan is on its
    // way, or when its level has no map or no plan).
    const autopilot::Autopilot* pilot() const { return m_pilot.get(); }
    // The first plan for the car being driven is on its way.
    bool planning() const { return m_job != nullptr; }
    // Why there is no plan, when there is none.
    const std::string& problem() const { return m_problem; }
    // How the worker hands plans over from now on (PlanWorker.h).
    void setDelivery(autopilot::PlanDelivery delivery) { m_worker.setDelivery(delivery); }
    // The worker the pilots' plans are made on (for its statistics).
    const autopilot::PlanWorker& worker() const { return m_worker; }
    // Plans asked for since the system was installed (one per car it took over).
    int plansMade() const { return m_plans; }

private:
    // What the worker hands over: a pilot with its plan, or why there is none.
    struct FirstPlan {
        std::unique_ptr<autopilot::Autopilot> pilot;
        std::string problem;
        bool planFailed = false; // the map was read but no plan found
    };
    void takeOver(finishscript& level, GameObject& car);
    void collect();
    void release();

    Engine& m_engine;
    autopilot::AutopilotOptions m_options;
    autopilot::PlanWorker m_worker;
    std::shared_ptr<autopilot::PlanWork> m_job; // the first plan on its way
    std::shared_ptr<FirstPlan> m_first;
    int m_level = 0;
    Ref<GameObject> m_car;
    std::unique_ptr<autopilot::Autopilot> m_pilot;
    std::string m_problem;
    bool m_wrote = false;
    int m_plans = 0;
};

// Adds the driver to `engine` once; returns it.
AutopilotDriver& installAutopilot(Engine& engine, autopilot::AutopilotOptions options = {});

} // namespace kb::game
