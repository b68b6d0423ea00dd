#include "AutopilotDriver.h"

#include "finishscript.h"

#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "game/level/maps/LevelGeometry.h"
#include "game/state/GameState.h"
#include "vehicle/CarController.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kb::game {

namespace {

// "Level 12" -> 12; 0 when the name is not a generated level's.
int levelNumberOf(const GameObject& level) {
    const std::string& name = level.name();
    constexpr std::string_view prefix = "Level ";
    if (name.rfind(prefix, 0) != 0) return 0;
    int n = 0;
    auto [ptr, ec] = std::from_chars(name.data() + prefix.size(), name.data() + name.size(), n);
    return ec == std::errc() && ptr == name.data() + name.size() ? n : 0;
}

std::string mapFileOf(int level) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "levels/level%02d.txt", level);
    return buf;
}

// The car's centre in the level's own frame (the level object is moved, never turned).
game::Pose poseOf(const GameObject& car, const GameObject& level) {
    Vec3 p = car.transform().position() - level.transform().position();
    Vec3 f = car.transform().forward();
    return {p.x, p.z, std::atan2(f.x, f.z)};
}

} // namespace

AutopilotDriver::AutopilotDriver(Engine& engine, autopilot::AutopilotOptions options)
    : m_engine(engine), m_options(options), m_worker(options.schedule) {}

AutopilotDriver::~AutopilotDriver() { release(); }

AutopilotDriver* AutopilotDriver::of(const Engine& engine) { return engine.system<AutopilotDriver>(); }

AutopilotDriver& installAutopilot(Engine& engine, autopilot::AutopilotOptions options) {
    if (AutopilotDriver* d = AutopilotDriver::of(engine)) return *d;
    auto driver = std::make_unique<AutopilotDriver>(engine, options);
    AutopilotDriver& ref = *driver;
    engine.addSystem(std::move(driver));
    return ref;
}

void AutopilotDriver::release() {
    if (m_wrote) input(m_engine).driveOverride.reset();
    m_wrote = false;
}

void AutopilotDriver::sceneUnloaded(const std::string&) {
    release();
    m_worker.cancel();
    m_job.reset();
    m_pilot.reset();
    m_car = nullptr;
}

void AutopilotDriver::takeOver(finishscript& level, GameObject& car) {
    m_car = &car;
    m_pilot.reset();
    m_worker.cancel();
    m_job.reset();
    m_problem.clear();
    m_level = levelNumberOf(*level.LevelObj);
    auto* controller = car.get<vehicle::CarController>();
    if (m_level <= 0 || !controller) {
        m_problem = m_level <= 0 ? "the level object '" + level.LevelObj->name() + "' was not made from a map"
                                 : "the car has no CarController";
        log("autopilot: " + m_problem);
        return;
    }
    // After a placement on checkpoint n the course goes on from the stop after that checkpoint's.
    const int placedOn = level.meshrendrer.empty() ? -1 : m_engine.prefs().getInt(state::kCurrentIndex);
    const std::string file = mapFileOf(m_level);
    const std::string path = m_engine.config().contentDir + "/" + file;
    const auto dims = autopilot::CarDims::of(controller->carSpec());
    const Pose start = poseOf(car, *level.LevelObj);
    auto first = std::make_shared<FirstPlan>();
    m_first = first;
    ++m_plans;
    // Only copies go to the worker thread: it reads the map file and plans, and touches nothing else.
    m_job = m_worker.start([first, path, file, dims, start, placedOn, options = m_options](autopilot::PlanWork& work) {
        std::vector<Diagnostic> problems;
        autopilot::addWork(&work, autopilot::work::kLayout);
        auto course = LevelGeometry::load(path, file, problems);
        if (!course) {
            first->problem = problems.empty() ? file + ": cannot be laid out" : problems.front().text();
            return;
        }
        size_t firstStop = 0;
        for (size_t i = 0; i < course->route.size(); ++i)
            if (course->route[i].kind == RouteStop::Checkpoint && course->route[i].index == placedOn) firstStop = i + 1;
        auto pilot = std::make_unique<autopilot::Autopilot>(std::move(*course), dims, options, &work);
        const auto& report = pilot->plan(start, firstStop, &work);
        if (!report.ok) {
            first->problem = report.error.empty() ? "no plan" : report.error;
            first->planFailed = true;
            return;
        }
        first->pilot = std::move(pilot);
    });
}

// The worker has handed the first plan over: drive with it, or say why there is none.
void AutopilotDriver::collect() {
    m_job.reset();
    auto first = std::move(m_first);
    if (!first->pilot) {
        m_problem = first->problem;
        log("autopilot: " + (first->planFailed ? "level " + std::to_string(m_level) + ": " : std::string()) + m_problem);
        return;
    }
    m_pilot = std::move(first->pilot);
    m_pilot->planOn(&m_worker);
}

void AutopilotDriver::platformEvents() {
    finishscript* level = m_engine.findObjectOfType<finishscript>();
    GameObject* car = level ? level->PlayerCar.get() : nullptr;
    if (!car || !level->LevelObj || car->destroyPending()) {
        release();
        return;
    }
    // The worker is asked in the frames after the one that started it: the frame of the spawn
    // does no planning at all.
    const bool newCar = car != m_car.get();
    if (newCar) takeOver(*level, *car);
    if (m_job) {
        if (!newCar && m_worker.poll(m_job)) {
            collect();
        } else {
            // No plan yet: the car waits where it is.
            input(m_engine).driveOverride = DriveCommand{0, 0, 1};
            m_wrote = true;
            return;
        }
    }
    if (!m_pilot) {
        release();
        return;
    }
    DriveCommand cmd{0, 0, 1};
    if (level->driving()) {
        auto* controller = car->get<vehicle::CarController>();
        cmd = m_pilot->drive(poseOf(*car, *level->LevelObj), controller ? controller->speed() : 0,
                             m_engine.deltaTime());
    }
    input(m_engine).driveOverride = cmd;
    m_wrote = true;
}

} // namespace kb::game
