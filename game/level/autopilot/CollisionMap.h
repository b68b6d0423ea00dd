#pragma once
// The course's solid obstacles for the planner: an exact box test, sped up by a distance field
// (metres to the nearest obstacle, on a fine raster) that settles most queries without it.
// Everything outside the course's outline counts as solid.
#include "PlanMath.h"
#include "PlanWork.h"
#include "TurnedBox.h"

#include "game/level/maps/CourseLayout.h"

#include <cstdint>
#include <vector>

namespace kb::game::autopilot {

class CollisionMap {
public:
    // `work`, when given, counts the raster's cells as they are done; cancelled before the end, the
    // map is all solid (a cancelled plan throws its map away).
    explicit CollisionMap(const CourseLayout& course, float resolution = 0.1f, PlanWork* work = nullptr);

    // True when `box` touches an obstacle or leaves the course.
    bool collides(const OrientedBox& box) const { return collides(TurnedBox(box)); }
    bool collides(const TurnedBox& box) const { return collides(box, clearance(box.box.x, box.box.z)); }
    // The same, for a caller that has looked up clearance(box.x, box.z) already.
    bool collides(const TurnedBox& box, float centreClearance) const;
    // A lower bound of the distance from (x, z) to the nearest obstacle, metres (0 inside one).
    float clearance(float x, float z) const {
        int ix = floorToInt((x - m_originX) / m_res);
        int iz = floorToInt((z - m_originZ) / m_res);
        if (ix < 0 || iz < 0 || ix >= m_nx || iz >= m_nz) return 0;
        // The query is up to half a cell diagonal from its cell's centre, and so is the obstacle's
        // edge from the solid cell's centre.
        float d = m_distance[static_cast<size_t>(iz) * static_cast<size_t>(m_nx) + static_cast<size_t>(ix)] - m_res * 1.4143f;
        return d > 0 ? d : 0;
    }

    float minX() const { return m_minX; }
    float minZ() const { return m_minZ; }
    float maxX() const { return m_maxX; }
    float maxZ() const { return m_maxZ; }
    float resolution() const { return m_res; }
    const std::vector<OrientedBox>& boxes() const { return m_boxes; }

private:
    bool exact(const TurnedBox& box) const;
    void markSolid(std::vector<int32_t>& grid, PlanWork* work) const;
    bool distances(std::vector<int32_t>& grid, PlanWork* work) const;
    void bucketBoxes();

    float m_minX, m_minZ, m_maxX, m_maxZ; // the course outline
    float m_res;
    float m_originX, m_originZ;           // of the raster, one metre outside the outline
    int m_nx, m_nz;
    std::vector<float> m_distance;        // cell centre to the nearest solid cell centre, metres
    std::vector<OrientedBox> m_boxes;
    std::vector<TurnedBox> m_turned; // the same boxes, for the exact test
    // Boxes by 3 m bucket, to find the few near a query.
    float m_bucketSize = 3.0f;
    int m_bx = 0, m_bz = 0;
    std::vector<std::vector<int>> m_buckets;
};

} // namespace kb::game::autopilot
