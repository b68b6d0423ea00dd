/*
 * Loads a level's course on first request and keeps it until the process ends, and folds a path's
 * raw bytes into one 64-bit number.
 */
#include "PlanCases.h"

#include "game/level/maps/LevelGeometry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace kb::bench {

const game::CourseLayout& levelCourse(int n) {
    // Map nodes never move, so references handed out earlier stay valid as more levels are added.
    static std::map<int, game::CourseLayout> courses;
    auto it = courses.find(n);
    if (it != courses.end()) return it->second;
    char rel[32];
    // Pads to two digits: 8 gives levels/level08.txt.
    std::snprintf(rel, sizeof rel, "levels/level%02d.txt", n);
    std::vector<game::Diagnostic> problems;
    auto c = game::LevelGeometry::load(std::string(KB_BENCH_CONTENT_DIR) + "/" + rel, rel, problems);
    if (!c) {
        std::fprintf(stderr, "%s\n", problems.empty() ? rel : problems.front().text().c_str());
        std::exit(2);
    }
    return courses.emplace(n, std::move(*c)).first->second;
}

uint64_t digest(const game::autopilot::Path& path) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (const auto& seg : path.segments) {
        mix(&seg.direction, sizeof seg.direction);
        for (const auto& pt : seg.points) {
            // Floats are mixed by bit pattern, so 0.0 and -0.0 count as different and the
            // slightest rounding change shows.
            const float v[4] = {pt.x, pt.z, pt.heading, pt.curvature};
            mix(v, sizeof v);
        }
    }
    return h;
}

} // namespace kb::bench
