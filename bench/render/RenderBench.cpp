// A rendered frame of a parking lot with 300 barriers at 1280 x 720 against a frame that only
// clears and presents, in one run (SDL's offscreen driver: Mesa's software GL on the CPU). Each
// frame ends with glFinish, so the time is the whole frame's work, not just its submission.
#include "engine/core/Engine.h"
#include "engine/platform/DesktopPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/ui/EventSystem.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace kb;

struct Run {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<DesktopPlatform> platform;
    double clock = 0;
};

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
    o.clock = [p = r.get()] { return p->clock; };
    std::string error;
    r->platform = DesktopPlatform::create(*r->engine, o, error);
    if (!r->platform) {
        std::fprintf(stderr, "no GL window: %s\n", error.c_str());
        return nullptr;
    }
    return r;
}

double g_clearSeconds = 0, g_lotSeconds = 0;

void frames(benchmark::State& state, bool lot, bool shadows = true) {
    auto r = open(lot, shadows);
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

void BM_ClearAndPresent(benchmark::State& state) { frames(state, false); }
void BM_ParkingLot300Barriers(benchmark::State& state) { frames(state, true); }

BENCHMARK(BM_ClearAndPresent)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParkingLot300Barriers)->Unit(benchmark::kMillisecond)->UseRealTime();
// The same lot without the shadow map, to see what the shadows cost.
void BM_ParkingLot300BarriersNoShadows(benchmark::State& state) { frames(state, true, false); }
BENCHMARK(BM_ParkingLot300BarriersNoShadows)->Unit(benchmark::kMillisecond)->UseRealTime();

// Collects the mean real time per frame of each benchmark for the ratio printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            double perFrame = r.GetAdjustedRealTime() / 1000.0; // ms to s
            if (r.benchmark_name().find("ClearAndPresent") != std::string::npos) g_clearSeconds = perFrame;
            if (r.benchmark_name().find("ParkingLot300Barriers/") != std::string::npos) g_lotSeconds = perFrame;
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
    benchmark::Shutdown();
    return 0;
}
