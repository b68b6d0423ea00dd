// Planning a course from the spawn, on shipped levels with every car: the autopilot's whole plan
// (collision map, goal-distance maps, every leg's searches), one level with all five cars an
// iteration. Counters: expansions per iteration and microseconds per expansion.
#include "PlanCases.h"

#include "game/level/autopilot/Autopilot.h"
#include "vehicle/CarSpec.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kb;

game::autopilot::AutopilotOptions untimed() {
    game::autopilot::AutopilotOptions o;
    o.planner.coarse.timeLimit = o.planner.fine.timeLimit = 1e9;
    return o;
}

void BM_PlanCourse(benchmark::State& state) {
    const game::CourseLayout& course = bench::levelCourse(static_cast<int>(state.range(0)));
    int64_t expansions = 0;
    for (auto _ : state) {
        for (const auto& spec : vehicle::kCarSpecs) {
            game::autopilot::Autopilot pilot(course, game::autopilot::CarDims::of(spec), untimed());
            const auto& r = pilot.plan(course.spawn);
            if (!r.ok) state.SkipWithError(r.error.c_str());
            expansions += r.expansions;
            benchmark::DoNotOptimize(pilot.path().segments.data());
        }
    }
    state.counters["expansions"] = benchmark::Counter(static_cast<double>(expansions) / static_cast<double>(state.iterations()));
    state.counters["us_per_expansion"] =
        benchmark::Counter(static_cast<double>(expansions), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// An open lot, the level 8, a long course with cans, two reverse bays with hairpins, the
// slowest of all.
BENCHMARK(BM_PlanCourse)->Arg(1)->Arg(8)->Arg(30)->Arg(41)->Arg(54)->Arg(58)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
