// Frames of the game as `kerbloom --headless --autopilot` plays it, timed one by one: the median
// frame against the worst frame that loaded no scene, against the worst frame that began with a
// plan on its way (the autopilot's worker planning while the frame goes on), and against the longest
// time a frame waited for the worker to keep to its schedule. The frame whose end replaces the scene is a load and counts apart.
// Starting on a later level ("clear" set before the splash) brings the long courses, whose plans
// are the largest, into the same number of frames.
#include "app/AttractMode.h"
#include "app/GameSetup.h"
#include "app/Options.h"
#include "bench/AttractOptions.h"
#include "bench/BenchDir.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "game/level/AutopilotDriver.h"
#include "game/state/GameState.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kb;
using Clock = std::chrono::steady_clock;

// Marks the frames whose end replaced the scene.
class LoadWatch final : public EngineSystem {
public:
    void sceneUnloaded(const std::string&) override { loaded = true; }
    bool loaded = false;
};

void BM_AttractFrames(benchmark::State& state) {
    bench::BenchDir data;
    app::Options o = bench::attractOptions(data.path(), "none");
    std::string error;
    int sink = addLogSink([](std::string_view) {});
    std::unique_ptr<Engine> game = app::makeHeadlessGame(o, error);
    if (!game) {
        state.SkipWithError(error.c_str());
        removeLogSink(sink);
        return;
    }
    game->prefs().setInt(state::kClear, static_cast<int32_t>(state.range(0)));
    game->addSystem(std::make_unique<app::AttractMode>(*game));
    game::installAutopilot(*game);
    auto watch = std::make_unique<LoadWatch>();
    LoadWatch& loads = *watch;
    game->addSystem(std::move(watch));
    game->loadSceneNow(std::string(state::kSplash));

    const game::AutopilotDriver& driver = *game::AutopilotDriver::of(*game);
    auto planning = [&] { return driver.planning() || (driver.pilot() && driver.pilot()->planning()); };
    std::vector<double> all;
    all.reserve(static_cast<size_t>(state.max_iterations));
    int64_t worstAt = 0, frame = 0, planFrames = 0;
    double worst = 0, worstPlan = 0;
    for (auto _ : state) {
        loads.loaded = false;
        const bool planned = planning();
        auto t0 = Clock::now();
        game->step();
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        ++frame;
        all.push_back(s);
        if (loads.loaded) continue;
        // A plan was on its way as the frame began: the frame may have waited for it.
        if (planned) {
            ++planFrames;
            worstPlan = std::max(worstPlan, s);
        }
        if (s > worst) {
            worst = s;
            worstAt = frame;
        }
    }
    std::sort(all.begin(), all.end());
    const double median = all.empty() ? 0 : all[all.size() / 2];
    state.counters["median_us"] = benchmark::Counter(median * 1e6);
    state.counters["worst_not_load_us"] = benchmark::Counter(worst * 1e6);
    state.counters["worst_at_frame"] = benchmark::Counter(static_cast<double>(worstAt));
    state.counters["worst_over_median"] = benchmark::Counter(median > 0 ? worst / median : 0);
    state.counters["plan_frames"] = benchmark::Counter(static_cast<double>(planFrames));
    state.counters["worst_plan_frame_us"] = benchmark::Counter(worstPlan * 1e6);
    state.counters["worst_plan_over_median"] = benchmark::Counter(median > 0 ? worstPlan / median : 0);
    // The part of a frame spent waiting for the planner to keep to its schedule.
    const double longestWait = driver.worker().longestWait();
    state.counters["longest_plan_wait_us"] = benchmark::Counter(longestWait * 1e6);
    state.counters["plan_wait_over_median"] = benchmark::Counter(median > 0 ? longestWait / median : 0);
    state.counters["mean_plan_wait_us"] =
        benchmark::Counter(planFrames > 0 ? driver.worker().totalWait() * 1e6 / static_cast<double>(planFrames) : 0);
    state.counters["levels_cleared"] =
        benchmark::Counter(static_cast<double>(game->prefs().getInt(state::kClear) - state.range(0)));
    game.reset();
    removeLogSink(sink);
}
// 200 s of play from the splash: the first levels; and the same from level 55 on.
BENCHMARK(BM_AttractFrames)->Arg(1)->Arg(55)->Iterations(12000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
