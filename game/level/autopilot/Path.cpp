/*
 * Builds a drive pose by pose and measures it by summing straight chords between neighbouring
 * points.
 */
#include "Path.h"

#include <cmath>

namespace kb::game::autopilot {

float PathSegment::length() const {
    float total = 0;
    // Starting at 1 gives zero for an empty or one-point segment.
    for (size_t i = 1; i < points.size(); ++i) total += std::hypot(points[i].x - points[i - 1].x, points[i].z - points[i - 1].z);
    return total;
}

float Path::forwardMetres() const {
    float total = 0;
    for (const auto& s : segments)
        if (s.direction > 0) total += s.length();
    return total;
}

float Path::reverseMetres() const {
    float total = 0;
    for (const auto& s : segments)
        if (s.direction < 0) total += s.length();
    return total;
}

void Path::append(const PathPoint& p, int direction) {
    if (segments.empty() || segments.back().direction != direction) {
        PathSegment seg;
        seg.direction = direction;
        if (!segments.empty() && !segments.back().points.empty()) {
            PathPoint joint = segments.back().points.back();
            // The copy keeps the old pose, stop and gap, but curvature describes the arc leaving a
            // point, and that arc now runs in the new direction.
            joint.curvature = p.curvature;
            seg.points.push_back(joint);
        }
        segments.push_back(std::move(seg));
    }
    auto& pts = segments.back().points;
    // Repeating the joint's pose right after a switch ends here: the new segment keeps one point
    // instead of a zero-length pair, and the earlier gap stays.
    if (!pts.empty() && std::hypot(pts.back().x - p.x, pts.back().z - p.z) < 1e-4f &&
        std::abs(wrapAngle(pts.back().heading - p.heading)) < 1e-4f) {
        pts.back().curvature = p.curvature;
        pts.back().stop = p.stop;
        return;
    }
    pts.push_back(p);
}

} // namespace kb::game::autopilot
