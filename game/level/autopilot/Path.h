#pragma once
// A planned drive: the rear axle's poses, split where the car changes between forward and reverse.
#include "game/level/maps/OrientedBox.h"

#include <vector>

namespace kb::game::autopilot {

struct PathPoint {
    float x = 0, z = 0, heading = 0; // rear axle
    float curvature = 0;             // of the arc leaving this point, 1/m, positive turning right when driving forward
    int stop = 0;                    // index of the route stop this stretch leads to
    float gap = 10;                  // metres between the body here and the nearest obstacle (roughly)
};

struct PathSegment {
    int direction = 1; // +1 forward, -1 reverse
    std::vector<PathPoint> points; // at most about 0.3 m apart
    float length() const;
};

struct Path {
    std::vector<PathSegment> segments;
    float forwardMetres() const;
    float reverseMetres() const;
    int directionChanges() const { return segments.empty() ? 0 : static_cast<int>(segments.size()) - 1; }
    // Appends a point; a change of direction starts a new segment that begins where the last one ended.
    void append(const PathPoint& p, int direction);
};

} // namespace kb::game::autopilot
