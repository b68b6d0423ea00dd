#pragma once
// Plans a whole course: one leg to each route stop in turn (checkpoint gates in order, the fuel
// cans on the way, then the bay), each searched coarsely first and again on a finer grid, within
// a time cap, when the coarse search fails or needs many changes of direction.
#include "CarDims.h"
#include "CollisionMap.h"
#include "HybridAStar.h"
#include "Path.h"

#include "game/level/maps/CourseLayout.h"

#include <string>

namespace kb::game::autopilot {

struct PlannerOptions {
    float steerFraction = 0.85f; // of full lock; the follower keeps the rest for corrections
    // Metres kept between the body and any obstacle: the coarse search tries the first, then the
    // second where the first leaves no way through; the fine search keeps the last.
    float margin = 0.3f;
    float tightMargin = 0.15f;
    float fineMargin = 0.1f;
    SearchCosts costs;
    SearchSettings coarse;
    SearchSettings fine{0.25f, 120, 0.5f, 0.25f, 3, 400000, 3.0, 1.3f};
    int gearChangesBeforeFine = 3; // a coarse leg with more than this is searched again, finer
};

struct PlanReport {
    bool ok = false;
    std::string error;     // which leg failed, when one did
    double seconds = 0;
    int expansions = 0;
    int fineLegs = 0;
    int legs = 0;
};

class CoursePlanner {
public:
    CoursePlanner(const CourseLayout& course, const CollisionMap& map, const CarDims& car, PlannerOptions options = {});

    // From the car's centre pose, visiting course.route[firstStop] onwards; `moving` is the
    // direction the car is rolling (0 standing).
    PlanReport plan(const Pose& startCentre, size_t firstStop, int moving, Path& out) const;

    const PlannerOptions& options() const { return m_options; }

private:
    LegGoal goalFor(const RouteStop& stop) const;

    const CourseLayout& m_course;
    const CollisionMap& m_map;
    CarDims m_car;
    PlannerOptions m_options;
};

} // namespace kb::game::autopilot
