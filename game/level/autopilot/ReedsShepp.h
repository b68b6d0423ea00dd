#pragma once
// Shortest-path words for a car that drives forwards and backwards on arcs of one radius
// (Reeds and Shepp, 1990): the planner's last step into a bay. Poses are rear-axle poses in
// the game's convention (heading grows turning right; see OrientedBox.h).
#include "game/level/maps/OrientedBox.h"

#include <vector>

namespace kb::game::autopilot {

struct RsSegment {
    int turn = 0;       // +1 heading grows (right, driving forwards), -1 shrinks, 0 straight
    float length = 0;   // metres, negative when driving backwards
};

struct RsPath {
    std::vector<RsSegment> segments;
    float length() const;
};

class ReedsShepp {
public:
    // Every word that joins `from` to `to` with turns of `radius`, each checked by driving it.
    static std::vector<RsPath> paths(const Pose& from, const Pose& to, float radius);
    // Where a rear axle ends after `distance` metres (negative: backwards) on curvature `k`.
    static Pose advance(const Pose& p, float k, float distance);
};

} // namespace kb::game::autopilot
