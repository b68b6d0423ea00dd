// A frame of the game as `kerbloom --headless --autopilot` plays it: the attract mode from the
// splash through the menus into level after level, timed frame by frame over a fixed run (the
// splash, the menus, the first levels and every scene load between them), side by side in the same
// loop with the SDK stand-ins' own share of a frame (one more pump of the SDK runtime with nothing
// due: the network's clock handed to the worker thread and waited for, the push inbox looked at,
// the main-thread queue drained) and with a frame of an empty engine. The ratios come from one run.
#include "app/AttractMode.h"
#include "bench/AttractOptions.h"
#include "bench/BenchDir.h"
#include "app/GameSetup.h"
#include "app/Options.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "game/level/AutopilotDriver.h"
#include "game/state/GameState.h"
#include "sdk/SdkRuntime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kb;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0, Clock::time_point t1) { return std::chrono::duration<double>(t1 - t0).count(); }

void BM_AttractModeFrame(benchmark::State& state) {
    bench::BenchDir data;
    app::Options o = bench::attractOptions(data.path(), "watch");
    std::string error;
    // The game writes its log; nobody reads it here.
    int sink = addLogSink([](std::string_view) {});
    std::unique_ptr<Engine> game = app::makeHeadlessGame(o, error);
    if (!game) {
        state.SkipWithError(error.c_str());
        removeLogSink(sink);
        return;
    }
    game->addSystem(std::make_unique<app::AttractMode>(*game));
    game::installAutopilot(*game);
    game->loadSceneNow(std::string(state::kSplash));
    sdk::SdkRuntime* sdkRuntime = sdk::SdkRuntime::of(*game);
    Engine empty;

    double frameSeconds = 0, pumpSeconds = 0, emptySeconds = 0;
    int64_t frames = 0, loads = 0;
    std::vector<double> each;
    each.reserve(static_cast<size_t>(state.max_iterations));
    std::string scene;
    for (auto _ : state) {
        auto t0 = Clock::now();
        game->step();
        auto t1 = Clock::now();
        sdkRuntime->pumpFrame(0, game->frameCount());
        auto t2 = Clock::now();
        empty.step();
        auto t3 = Clock::now();
        game->makeCurrent();
        frameSeconds += since(t0, t1);
        each.push_back(since(t0, t1));
        pumpSeconds += since(t1, t2);
        emptySeconds += since(t2, t3);
        ++frames;
        if (game->activeSceneName() != scene) {
            scene = game->activeSceneName();
            ++loads;
        }
    }
    const double n = static_cast<double>(frames);
    // The mean carries the scene loads and the autopilot's plans; the median is a frame of play.
    std::sort(each.begin(), each.end());
    auto at = [&](double q) { return each.empty() ? 0.0 : each[static_cast<size_t>(q * static_cast<double>(each.size() - 1))]; };
    state.counters["frame_us"] = benchmark::Counter(frameSeconds * 1e6 / n);
    state.counters["median_frame_us"] = benchmark::Counter(at(0.5) * 1e6);
    state.counters["p99_frame_us"] = benchmark::Counter(at(0.99) * 1e6);
    state.counters["sdk_pump_us"] = benchmark::Counter(pumpSeconds * 1e6 / n);
    state.counters["empty_frame_us"] = benchmark::Counter(emptySeconds * 1e6 / n);
    state.counters["frame_over_empty"] = benchmark::Counter(emptySeconds > 0 ? frameSeconds / emptySeconds : 0);
    state.counters["sdk_share"] = benchmark::Counter(frameSeconds > 0 ? pumpSeconds / frameSeconds : 0);
    state.counters["worst_frame_ms"] = benchmark::Counter(at(1.0) * 1e3);
    state.counters["scenes"] = benchmark::Counter(static_cast<double>(loads));
    state.counters["levels_cleared"] = benchmark::Counter(static_cast<double>(game->prefs().getInt(state::kClear) - 1));
    game.reset();
    removeLogSink(sink);
}
// Twelve thousand frames: 200 s of play from the splash, about ten levels and the menus before them.
BENCHMARK(BM_AttractModeFrame)->Iterations(12000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
