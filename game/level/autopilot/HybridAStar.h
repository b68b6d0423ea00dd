#pragma once
// One leg of a plan: a search over the rear axle's (x, z, heading) with short forward and reverse
// arcs at a few steering angles, guided by GoalDistance. A leg either passes through a region
// (a checkpoint gate, a fuel can) or parks at an exact pose, which the search reaches with a
// Reeds-Shepp word once it is close.
#include "CarDims.h"
#include "CollisionMap.h"
#include "GoalDistance.h"
#include "Path.h"
#include "PlanWork.h"

#include <limits>
#include <vector>

namespace kb::game::autopilot {

inline constexpr double kNoTimeLimit = std::numeric_limits<double>::infinity();

struct SearchSettings {
    float cellSize = 0.5f;      // position bins, metres
    int headingBins = 72;
    float step = 1.0f;          // arc length of one expansion, metres
    float sampleStep = 0.34f;   // collision samples along an arc
    int steerLevels = 2;        // steering values k / levels of the planning lock, k = -levels..levels
    int maxExpansions = 60000;
    // Seconds. Off unless asked for: the expansion count is the bound, so that a plan does not
    // depend on how busy the machine is (plans are made off the frame, see PlanWorker.h).
    double timeLimit = kNoTimeLimit;
    float heuristicWeight = 1.4f;
};

struct SearchCosts {
    float reverseFactor = 3.0f;   // reversing is about three times slower, and fuel goes by the frame
    float gearChange = 6.0f;      // metres' worth: stopping, turning the wheel, starting again
    float steer = 0.1f;           // per metre at full lock
    float steerChange = 0.2f;     // per full swing of the wheel between arcs
    float clearanceTarget = 0.7f; // metres between body and wall below which a penalty grows
    float clearanceWeight = 1.5f; // per metre driven, per metre short of the target
};

struct LegGoal {
    enum Kind { Pass, Park, Reach } kind = Pass;
    // Pass: the car's centre gets inside `region`, heading within `headingTolerance` of `heading`,
    // moving in `direction` (0: either).
    OrientedBox region;
    float heading = 0;
    float headingTolerance = kPi;
    int direction = 0;
    // Park: the rear axle reaches `park` (lined up with the bay, short of its trigger) moving in
    // `direction`, then goes straight on until the body touches `trigger`, all of it inside `bay`.
    // A straight last stretch gives the follower room to line the car up before it is in.
    // Reach: the rear axle ends at `park` moving in `direction` (0: either), to rejoin a plan there.
    Pose park;
    OrientedBox bay, trigger;
    float approach = 4.0f; // metres of that straight, up to the touch
};

struct LegPoint {
    PathPoint point;
    int direction = 1;
};

struct LegResult {
    bool ok = false;
    std::vector<LegPoint> points;
    float cost = 0;
    int expansions = 0;
    int gearChanges = 0;
    double seconds = 0;
};

class HybridAStar {
public:
    // `planSteer` is the wheel angle the plan may use (less than full lock, so the follower has some left).
    HybridAStar(const CollisionMap& map, const CarDims& car, float planSteer, float margin, SearchCosts costs);

    // `startDirection`: how the car is moving at the start (0 standing). Boxes in `keepOut` are not
    // to be touched (around the bay's trigger); only the last straight into the bay may.
    // `work`, when given, counts the search's expansions and Reeds-Shepp tries; a cancelled search
    // ends at once, not found.
    LegResult plan(const Pose& startRear, int startDirection, const LegGoal& goal, const GoalDistance& guide,
                   const SearchSettings& settings, const std::vector<OrientedBox>& keepOut, PlanWork* work = nullptr) const;

    float planRadius() const;

private:
    struct Search;

    const CollisionMap& m_map;
    CarDims m_car;
    float m_planSteer;
    float m_margin;
    SearchCosts m_costs;
};

} // namespace kb::game::autopilot
