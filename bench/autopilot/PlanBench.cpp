// Planning a course from the spawn, on shipped levels with every car: the autopilot's whole plan
// (collision map, goal-distance maps, every leg's searches), one level with all five cars an
// iteration. Counters: expansions and work units (PlanWork.h) per iteration, microseconds per each.
#include "PlanCases.h"

#include "game/level/autopilot/Autopilot.h"
#include "game/level/autopilot/GoalDistance.h"
#include "game/level/maps/LevelGeometry.h"
#include "vehicle/CarSpec.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

using namespace kb;


void BM_PlanCourse(benchmark::State& state) {
    const game::CourseLayout& course = bench::levelCourse(static_cast<int>(state.range(0)));
    int64_t expansions = 0, units = 0;
    for (auto _ : state) {
        for (const auto& spec : vehicle::kCarSpecs) {
            game::autopilot::PlanWork work;
            game::autopilot::Autopilot pilot(course, game::autopilot::CarDims::of(spec), {}, &work);
            const auto& r = pilot.plan(course.spawn, 0, &work);
            if (!r.ok) state.SkipWithError(r.error.c_str());
            expansions += r.expansions;
            units += work.done();
            benchmark::DoNotOptimize(pilot.path().segments.data());
        }
    }
    state.counters["expansions"] = benchmark::Counter(static_cast<double>(expansions) / static_cast<double>(state.iterations()));
    state.counters["units"] = benchmark::Counter(static_cast<double>(units) / static_cast<double>(state.iterations()));
    state.counters["us_per_unit"] =
        benchmark::Counter(static_cast<double>(units), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["us_per_expansion"] =
        benchmark::Counter(static_cast<double>(expansions), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// An open lot, the level 8, a long course with cans, two reverse bays with hairpins, the
// slowest of all.
BENCHMARK(BM_PlanCourse)->Arg(1)->Arg(8)->Arg(30)->Arg(41)->Arg(54)->Arg(58)->Unit(benchmark::kMillisecond);

// The parts of a plan that are not search, for weighing them in work units (PlanWork.h): reading and
// laying out the map, the collision map's distance field, one goal-distance map.
void BM_LayOutLevel(benchmark::State& state) {
    char rel[32];
    std::snprintf(rel, sizeof rel, "levels/level%02d.txt", static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<game::Diagnostic> problems;
        auto c = game::LevelGeometry::load(std::string(KB_BENCH_CONTENT_DIR) + "/" + rel, rel, problems);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_LayOutLevel)->Arg(8)->Arg(58)->Unit(benchmark::kMicrosecond);

void BM_CollisionMap(benchmark::State& state) {
    const game::CourseLayout& course = bench::levelCourse(static_cast<int>(state.range(0)));
    int64_t units = 0;
    for (auto _ : state) {
        game::autopilot::PlanWork work;
        game::autopilot::CollisionMap map(course, 0.1f, &work);
        benchmark::DoNotOptimize(map.clearance(0, 0));
        units += work.done();
    }
    state.counters["units"] = benchmark::Counter(static_cast<double>(units) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CollisionMap)->Arg(8)->Arg(58)->Unit(benchmark::kMicrosecond);

void BM_GoalDistance(benchmark::State& state) {
    const game::CourseLayout& course = bench::levelCourse(static_cast<int>(state.range(0)));
    game::autopilot::CollisionMap map(course);
    int64_t units = 0;
    for (auto _ : state) {
        game::autopilot::PlanWork work;
        game::autopilot::GoalDistance guide(map, 0.9f, 0.5f, &work);
        guide.compute(course.bay.area, &work);
        benchmark::DoNotOptimize(guide.at(0, 0));
        units += work.done();
    }
    state.counters["units"] = benchmark::Counter(static_cast<double>(units) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_GoalDistance)->Arg(8)->Arg(58)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
