#pragma once
// The courses the planning benchmarks use: shipped level maps, laid out once, and a digest of a
// plan so that two builds (or two runs) can be compared point for point.
#include "game/level/autopilot/Path.h"
#include "game/level/maps/CourseLayout.h"

#include <cstdint>

namespace kb::bench {

// Level `n` of the repository's content, laid out; aborts with the map's problem when it has one.
const game::CourseLayout& levelCourse(int n);

// FNV-1a over every point's pose and curvature and every stretch's direction.
uint64_t digest(const game::autopilot::Path& path);

} // namespace kb::bench
