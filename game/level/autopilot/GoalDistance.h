#pragma once
// The planner's guide: metres of road from any point to a goal, for the car's centre, found by a
// grid search that keeps the centre at least half the car's width from every obstacle. It knows
// nothing of heading or turning radius, so it is optimistic, and it sees walls, so the search
// does not waste time on the wrong side of one.
#include "CollisionMap.h"
#include "PlanMath.h"
#include "PlanWork.h"

#include <vector>

namespace kb::game::autopilot {

class GoalDistance {
public:
    GoalDistance(const CollisionMap& map, float carHalfWidth, float resolution = 0.5f, PlanWork* work = nullptr);

    // Distances to the nearest of the points inside `goal` (or to its centre when none is open).
    // `work` counts the cells settled (and may cut the search short: the map is then unusable).
    void compute(const OrientedBox& goal, PlanWork* work = nullptr);
    // Metres from (x, z) to the goal; a large number where the goal cannot be reached.
    float at(float x, float z) const;

    static constexpr float kUnreachable = 1e7f;

private:
    const CollisionMap& m_map;
    float m_res;
    Divider m_perCell; // by m_res
    float m_originX, m_originZ;
    int m_nx, m_nz;
    std::vector<char> m_open;   // the car's centre fits here
    std::vector<float> m_dist;
};

} // namespace kb::game::autopilot
