// Plans each level with each car once, from the spawn, and prints one row a plan: whether it was
// found, its search expansions, its work units (PlanWork.h), legs (and how many went to the fine search), milliseconds and a
// digest of the path. The last line sums them. Not a benchmark in itself: it is what a profiler
// runs (`valgrind --tool=callgrind kb_plan_set 8 41 58`), and two builds' rows show whether they
// plan the same paths.
//   kb_plan_set [--cars 0,1,...] [level ...]        (no level: all sixty)
#include "PlanCases.h"

#include "game/level/autopilot/Autopilot.h"
#include "vehicle/CarSpec.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kb;

int main(int argc, char** argv) {
    std::vector<int> levels, cars;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--cars" && i + 1 < argc) {
            for (const char* p = argv[++i]; *p;) {
                cars.push_back(std::atoi(p));
                while (*p && *p != ',') ++p;
                if (*p == ',') ++p;
            }
        } else {
            levels.push_back(std::atoi(a.c_str()));
        }
    }
    if (levels.empty())
        for (int n = 1; n <= 60; ++n) levels.push_back(n);
    if (cars.empty())
        for (size_t k = 0; k < vehicle::kCarSpecs.size(); ++k) cars.push_back(static_cast<int>(k));

    std::printf("%5s %3s %3s %10s %8s %4s %4s %9s  %s\n", "level", "car", "ok", "expansions", "units", "legs", "fine", "ms", "digest");
    long long expansions = 0, units = 0;
    double seconds = 0;
    int failed = 0;
    uint64_t all = 0;
    for (int n : levels) {
        const game::CourseLayout& course = bench::levelCourse(n);
        for (int k : cars) {
            const auto& spec = vehicle::kCarSpecs[static_cast<size_t>(k)];
            auto t0 = std::chrono::steady_clock::now();
            game::autopilot::PlanWork work;
            game::autopilot::Autopilot pilot(course, game::autopilot::CarDims::of(spec), {}, &work);
            const auto& r = pilot.plan(course.spawn, 0, &work);
            double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            uint64_t d = bench::digest(pilot.path());
            all = all * 31 + d;
            std::printf("%5d %3d %3s %10d %8lld %4d %4d %9.2f  %016" PRIx64 "\n", n, k, r.ok ? "yes" : "NO", r.expansions,
                        static_cast<long long>(work.done()), r.legs, r.fineLegs, s * 1000, d);
            expansions += r.expansions;
            units += work.done();
            seconds += s;
            failed += !r.ok;
        }
    }
    std::printf("%zu plans, %d failed, %lld expansions, %lld units, %.1f ms, digest %016" PRIx64 "\n", levels.size() * cars.size(),
                failed, expansions, units, seconds * 1000, all);
    return failed ? 1 : 0;
}
