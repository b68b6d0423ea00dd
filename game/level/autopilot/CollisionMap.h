#pragma once
// The course's solid obstacles for the planner: an exact box test, sped up by a distance field
// (metres to the nearest obstacle, on a fine raster) that settles most queries without it.
// Everything outside the course's outline counts as solid.
#include "game/level/maps/CourseLayout.h"

#include <vector>

namespace kb::game::autopilot {

class CollisionMap {
public:
    explicit CollisionMap(const CourseLayout& course, float resolution = 0.1f);

    // True when `box` touches an obstacle or leaves the course.
    bool collides(const OrientedBox& box) const;
    // A lower bound of the distance from (x, z) to the nearest obstacle, metres (0 inside one).
    float clearance(float x, float z) const;

    float minX() const { return m_minX; }
    float minZ() const { return m_minZ; }
    float maxX() const { return m_maxX; }
    float maxZ() const { return m_maxZ; }
    const std::vector<OrientedBox>& boxes() const { return m_boxes; }

private:
    bool exact(const OrientedBox& box) const;

    float m_minX, m_minZ, m_maxX, m_maxZ; // the course outline
    float m_res;
    float m_originX, m_originZ;           // of the raster, one metre outside the outline
    int m_nx, m_nz;
    std::vector<float> m_distance;        // cell centre to the nearest solid cell centre, metres
    std::vector<OrientedBox> m_boxes;
    // Boxes by 3 m bucket, to find the few near a query.
    float m_bucketSize = 3.0f;
    int m_bx = 0, m_bz = 0;
    std::vector<std::vector<int>> m_buckets;
};

} // namespace kb::game::autopilot
