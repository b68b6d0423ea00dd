// What a gameplay scene costs headless: one frame with the autopilot driving, side by side with the
// bare physics step of the same level in a second engine whose car is handed the same commands each
// frame, so the ratio of the two comes from one run; and the load of each gameplay
// scene, its level objects generated from their map files, up to the end of its first frame.
#include "app/LevelsCheck.h"
#include "game/GameTypes.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/platform/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/Image.h"
#include "game/level/AutopilotDriver.h"
#include "game/level/finishscript.h"
#include "game/state/GameState.h"
#include "sdk/SdkConfig.h"
#include "sdk/SdkRuntime.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace kb;
using Clock = std::chrono::steady_clock;

// A headless game on the repository's content with physics, the SDK stand-ins (no fill) and, when
// asked, the autopilot; started on `level` with car `car`.
std::unique_ptr<Engine> startLevel(int level, int car, bool autopilot) {
    game::registerGameplayTypes();
    EngineConfig cfg;
    cfg.contentDir = KB_BENCH_CONTENT_DIR;
    auto e = std::make_unique<Engine>(cfg);
    installPhysics(*e);
    sdk::SdkConfig sc;
    sc.adFill = sdk::FillMode::None;
    sdk::installSdk(*e, sc);
    if (autopilot) game::installAutopilot(*e);
    e->loadSceneNow(std::string(state::kSplash));
    e->step();
    e->prefs().setInt(state::kLevel, level);
    e->prefs().setInt(state::kCar, car);
    e->prefs().setInt(state::kRespawn, state::kRespawnPlaced);
    e->loadSceneNow(*state::SceneForLevel(level));
    e->step();
    return e;
}

bool over(Engine& e) {
    auto* l = e.findObjectOfType<game::finishscript>();
    return !l || !l->driving();
}

void BM_FrameWithAutopilotAgainstBarePhysics(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    std::unique_ptr<Engine> game, bare;
    auto restart = [&] {
        game.reset();
        bare.reset();
        game = startLevel(level, 0, true);
        bare = startLevel(level, 0, false);
        game->makeCurrent();
    };
    restart();
    double frameSeconds = 0, physicsSeconds = 0, planSeconds = 0;
    int64_t frames = 0, runs = 1, plans = 0;
    for (auto _ : state) {
        if (over(*game)) {
            state.PauseTiming();
            restart();
            ++runs;
            state.ResumeTiming();
        }
        const game::AutopilotDriver& driver = *game::AutopilotDriver::of(*game);
        const int plansBefore = driver.plansMade();
        // A plan on its way: the frame may wait for the planner's share of the work.
        const bool planning = driver.planning() || (driver.pilot() && driver.pilot()->planning());
        auto t0 = Clock::now();
        game->step();
        auto t1 = Clock::now();
        const bool planned = planning || driver.plansMade() != plansBefore;
        // The same commands reach the second car: what the autopilot wrote to the first one's input.
        input(*bare).driveOverride = input(*game).driveOverride;
        bare->makeCurrent();
        PhysicsSystem::of(*bare)->physics(PhysicsSystem::kFixedStep);
        auto t2 = Clock::now();
        game->makeCurrent();
        // The frames that plan a run are counted apart: the one that asks for a plan and those that
        // go by while it is made.
        if (planned) {
            planSeconds += std::chrono::duration<double>(t1 - t0).count();
            if (driver.plansMade() != plansBefore) ++plans;
            continue;
        }
        frameSeconds += std::chrono::duration<double>(t1 - t0).count();
        physicsSeconds += std::chrono::duration<double>(t2 - t1).count();
        ++frames;
    }
    state.counters["frame_us"] = benchmark::Counter(frameSeconds * 1e6 / static_cast<double>(frames));
    state.counters["physics_us"] = benchmark::Counter(physicsSeconds * 1e6 / static_cast<double>(frames));
    state.counters["ratio"] = benchmark::Counter(physicsSeconds > 0 ? frameSeconds / physicsSeconds : 0);
    state.counters["runs"] = benchmark::Counter(static_cast<double>(runs));
    state.counters["plan_ms"] = benchmark::Counter(plans > 0 ? planSeconds * 1e3 / static_cast<double>(plans) : 0);
    game.reset();
    bare.reset();
}
// A small lot, a three-gate lot, a long course.
BENCHMARK(BM_FrameWithAutopilotAgainstBarePhysics)->Arg(1)->Arg(8)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_LoadGameplayScene(benchmark::State& state) {
    const std::string name = state::gameplayScenes()[state.range(0)];
    state.SetLabel(name);
    game::registerGameplayTypes();
    EngineConfig cfg;
    cfg.contentDir = KB_BENCH_CONTENT_DIR;
    Engine e(cfg);
    installPhysics(e);
    sdk::SdkConfig sc;
    sc.adFill = sdk::FillMode::None;
    sdk::installSdk(e, sc);
    e.loadSceneNow(std::string(state::kSplash));
    e.step();
    int level = 1;
    while (state::SceneForLevel(level) != name) ++level;
    e.prefs().setInt(state::kLevel, level);
    for (auto _ : state) {
        // The whole scene: its files read, its levels generated, its objects built and started.
        benchmark::DoNotOptimize(e.loadSceneNow(name));
        e.step();
    }
}
BENCHMARK(BM_LoadGameplayScene)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
