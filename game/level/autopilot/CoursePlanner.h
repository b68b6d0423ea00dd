#pragma once
// Plans a whole course: one leg to each route stop in turn (checkpoint gates in order, the fuel
// cans on the way, then the bay), each searched coarsely first and again on a finer grid when the
// coarse search fails or needs many changes of direction. Every search is bounded by its number of
// expansions, so the same start gives the same plan on any machine. The planner reads only the
// course and the map, which do not change, so plans may be made on another thread; `work` (when
// given) counts what a plan costs and can cancel it (PlanWork.h).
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
    float tightMargin = 0.25f;
    float fineMargin = 0.2f;
    SearchCosts costs;
    SearchSettings coarse;
    SearchSettings fine{0.25f, 120, 0.5f, 0.25f, 3, 400000, kNoTimeLimit, 1.3f};
    int gearChangesBeforeFine = 4; // a coarse leg with more than this is searched again, finer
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
    PlanReport plan(const Pose& startCentre, size_t firstStop, int moving, Path& out, PlanWork* work = nullptr) const;

    // Plans from `startCentre` back onto `old` where the leg that segment `segment` belongs to ends,
    // and keeps the rest of `old` from there: cheaper than planning everything again. The bay's own
    // leg is planned afresh. `out` holds the joined plan.
    PlanReport rejoin(const Pose& startCentre, const Path& old, size_t segment, Path& out, PlanWork* work = nullptr) const;

    const PlannerOptions& options() const { return m_options; }

private:
    LegGoal goalFor(const RouteStop& stop) const;
    // One leg, coarse first and finer when that fails or turns out fussy.
    // How close each point runs to a wall, for the follower's speed.
    void annotateGaps(Path& path) const;
    LegResult planLeg(const Pose& rear, int direction, const LegGoal& goal, GoalDistance& guide, PlanReport& report,
                      PlanWork* work) const;

    const CourseLayout& m_course;
    const CollisionMap& m_map;
    CarDims m_car;
    PlannerOptions m_options;
};

} // namespace kb::game::autopilot
