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
    : m_engine(engine), m_options(options) {}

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
    if (m_wrote) input().driveOverride.reset();
    m_wrote = false;
}

void AutopilotDriver::sceneUnloaded(const std::string&) {
    release();
    m_pilot.reset();
    m_car = nullptr;
}

void AutopilotDriver::takeOver(finishscript& level, GameObject& car) {
    m_car = &car;
    m_pilot.reset();
    m_problem.clear();
    int number = levelNumberOf(*level.LevelObj);
    auto* controller = car.get<vehicle::CarController>();
    if (number <= 0 || !controller) {
        m_problem = number <= 0 ? "the level object '" + level.LevelObj->name() + "' was not made from a map"
                                : "the car has no CarController";
        log("autopilot: " + m_problem);
        return;
    }
    std::vector<Diagnostic> problems;
    const std::string file = mapFileOf(number);
    auto course = LevelGeometry::load(m_engine.config().contentDir + "/" + file, file, problems);
    if (!course) {
        m_problem = problems.empty() ? file + ": cannot be laid out" : problems.front().text();
        log("autopilot: " + m_problem);
        return;
    }
    // After a placement on checkpoint i the course goes on from the stop after that checkpoint.
    size_t firstStop = 0;
    if (!level.meshrendrer.empty()) {
        const int placed = m_engine.prefs().getInt(state::kCurrentIndex);
        for (size_t i = 0; i < course->route.size(); ++i)
            if (course->route[i].kind == RouteStop::Checkpoint && course->route[i].index == placed) firstStop = i + 1;
    }
    m_pilot = std::make_unique<autopilot::Autopilot>(std::move(*course), autopilot::CarDims::of(controller->carSpec()),
                                                     m_options);
    ++m_plans;
    const auto& report = m_pilot->plan(poseOf(car, *level.LevelObj), firstStop);
    if (!report.ok) {
        m_problem = report.error.empty() ? "no plan" : report.error;
        log("autopilot: level " + std::to_string(number) + ": " + m_problem);
        m_pilot.reset();
    }
}

void AutopilotDriver::platformEvents() {
    finishscript* level = m_engine.findObjectOfType<finishscript>();
    GameObject* car = level ? level->PlayerCar.get() : nullptr;
    if (!car || !level->LevelObj || car->destroyPending()) {
        release();
        return;
    }
    if (car != m_car.get()) takeOver(*level, *car);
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
    input().driveOverride = cmd;
    m_wrote = true;
}

} // namespace kb::game
