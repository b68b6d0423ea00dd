// A rendered frame of a parking lot with 300 barriers at 1280 x 720 against a frame that only
// clears and presents, in one run (SDL's offscreen driver: Mesa's software GL on the CPU); and the
// start of real levels as a player sees them (the gameplay scene of each, in its look, the car on
// its spawn, the driving interface over it). Each frame ends with glFinish, so the time is the
// whole frame's work, not just its submission.
#include "bridges/VehicleBridge.h"
#include "engine/core/Engine.h"
#include "engine/platform/DesktopPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/EventSystem.h"
#include "game/GameTypes.h"
#include "game/state/GameState.h"
#include "sdk/SdkConfig.h"
#include "sdk/SdkRuntime.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

using namespace kb;

struct Run {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<DesktopPlatform> platform;
    double clock = 0;
};

// A window over `r`'s engine: hidden, no sound, frames paced by the benchmark's own clock.
bool openWindow(Run& r, bool shadows) {
    DesktopOptions o;
    o.hidden = true;
    if (const char* w = std::getenv("KB_BENCH_WIDTH")) {
        o.width = std::atoi(w);
        o.height = o.width * 9 / 16;
    }
    o.audio = false;
    o.vsync = false;
    o.paced = false;
    o.shadows = shadows;
    o.clock = [p = &r] { return p->clock; };
    std::string error;
    r.platform = DesktopPlatform::create(*r.engine, o, error);
    if (!r.platform) {
        std::fprintf(stderr, "no GL window: %s\n", error.c_str());
        return false;
    }
    return true;
}

// The game on the repository's content, as the executable plays it: physics, the SDK stand-ins
// with no fill (no ad covers the lot), the vehicle bridge; the splash, then `level` with the
// first car on its spawn.
std::unique_ptr<Run> openLevel(int level) {
    auto r = std::make_unique<Run>();
    game::registerGameplayTypes();
    EngineConfig cfg;
    cfg.headless = false;
    cfg.contentDir = KB_BENCH_CONTENT_DIR;
    r->engine = std::make_unique<Engine>(cfg);
    Engine& e = *r->engine;
    installPhysics(e);
    sdk::SdkConfig sc;
    sc.adFill = sdk::FillMode::None;
    sdk::installSdk(e, sc);
    if (!openWindow(*r, true)) return nullptr;
    installVehicleBridge(e);
    e.loadSceneNow(std::string(state::kSplash));
    e.step();
    e.prefs().setInt(state::kLevel, level);
    e.prefs().setInt(state::kCar, 0);
    e.prefs().setInt(state::kRespawn, state::kRespawnPlaced);
    if (!e.loadSceneNow(*state::SceneForLevel(level))) return nullptr;
    return r;
}

std::unique_ptr<Run> open(bool lot, bool shadows = true) {
    auto r = std::make_unique<Run>();
    EngineConfig cfg;
    cfg.headless = false;
    r->engine = std::make_unique<Engine>(cfg);
    if (lot) {
        GameObject* cam = r->engine->createObject("Camera");
        cam->transform().setLocalPosition({0, 22, -38});
        cam->transform().setLocalRotation(Quat::euler(32, 0, 0));
        cam->add<Camera>();
        GameObject* ground = r->engine->createObject("Ground");
        ground->transform().setLocalScale({140, 1, 140});
        ground->add<MeshRenderer>()->mesh = "ground";
        // 300 barriers: the walls of a maze of 3 m cells, as the levels build them.
        for (int i = 0; i < 300; ++i) {
            GameObject* b = r->engine->createObject("Barrier");
            int row = i / 20, col = i % 20;
            b->transform().setLocalPosition({static_cast<float>(col) * 3.1f - 31, 0, static_cast<float>(row) * 3.4f - 16});
            b->transform().setLocalRotation(Quat::euler(0, (row % 2) ? 90.0f : 0.0f, 0));
            b->add<MeshRenderer>()->mesh = "barrier";
        }
        GameObject* car = r->engine->createObject("Car");
        car->add<MeshRenderer>()->mesh = "car2";
    }
    if (!openWindow(*r, shadows)) return nullptr;
    return r;
}

double g_clearSeconds = 0, g_lotSeconds = 0;
std::map<int, double> g_levelSeconds;

void measure(benchmark::State& state, std::unique_ptr<Run> r) {
    if (!r) {
        state.SkipWithError("no GL window");
        return;
    }
    GlRenderer* gl = r->platform->renderer();
    for (int i = 0; i < 3; ++i) {
        r->clock += 1.0 / 60.0;
        r->platform->runFrame(*r->engine);
    }
    int64_t n = 0;
    for (auto _ : state) {
        r->clock += 1.0 / 60.0;
        r->platform->runFrame(*r->engine);
        gl->finish();
        ++n;
    }
    const RenderStats& st = gl->stats();
    state.counters["draw_calls"] = st.drawCalls;
    state.counters["objects"] = st.instances;
    state.counters["triangles"] = static_cast<double>(st.triangles);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
}

void frames(benchmark::State& state, bool lot, bool shadows = true) { measure(state, open(lot, shadows)); }

void BM_ClearAndPresent(benchmark::State& state) { frames(state, false); }
void BM_ParkingLot300Barriers(benchmark::State& state) { frames(state, true); }

BENCHMARK(BM_ClearAndPresent)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParkingLot300Barriers)->Unit(benchmark::kMillisecond)->UseRealTime();
// The same lot without the shadow map, to see what the shadows cost.
void BM_ParkingLot300BarriersNoShadows(benchmark::State& state) { frames(state, true, false); }
BENCHMARK(BM_ParkingLot300BarriersNoShadows)->Unit(benchmark::kMillisecond)->UseRealTime();
// The first frames of levels as a player meets them: the first level, and three later ones in three
// scenes (the hairpins at dusk, the slalom marathon at noon, the last level at night). The car
// stands on its spawn, so each frame draws the same.
void BM_LevelStart(benchmark::State& state) { measure(state, openLevel(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_LevelStart)->Arg(1)->Arg(40)->Arg(55)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();

// Collects the mean real time per frame of each benchmark for the ratio printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            double perFrame = r.GetAdjustedRealTime() / 1000.0; // ms to s
            if (r.benchmark_name().find("ClearAndPresent") != std::string::npos) g_clearSeconds = perFrame;
            if (r.benchmark_name().find("ParkingLot300Barriers/") != std::string::npos) g_lotSeconds = perFrame;
            if (auto at = r.benchmark_name().find("LevelStart/"); at != std::string::npos)
                g_levelSeconds[std::atoi(r.benchmark_name().c_str() + at + 11)] = perFrame;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    registerUiTypes();
    registerRenderTypes();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_clearSeconds > 0 && g_lotSeconds > 0)
        std::printf("300-barrier frame / clear-and-present frame: %.2f (%.3f ms / %.3f ms)\n", g_lotSeconds / g_clearSeconds,
                    g_lotSeconds * 1000, g_clearSeconds * 1000);
    for (const auto& [level, seconds] : g_levelSeconds)
        if (g_clearSeconds > 0)
            std::printf("level %d's first frames / clear-and-present frame: %.2f (%.3f ms / %.3f ms)\n", level, seconds / g_clearSeconds,
                        seconds * 1000, g_clearSeconds * 1000);
    benchmark::Shutdown();
    return 0;
}
