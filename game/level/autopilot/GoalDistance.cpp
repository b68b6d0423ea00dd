/*
 * Marks once which cells of a coarse grid have room for the car's centre, then spreads distances
 * outwards from a goal over those cells, cheapest first. The open cells are kept between goals;
 * the distances are overwritten by each compute(), so lookups answer for the latest goal only.
 * Before the first one, every lookup gives kUnreachable.
 */
#include "GoalDistance.h"

#include "PlanMath.h"

#include <algorithm>
#include <cmath>
#include <queue>

namespace kb::game::autopilot {

GoalDistance::GoalDistance(const CollisionMap& map, float carHalfWidth, float resolution, PlanWork* work)
    : m_map(map), m_res(resolution), m_perCell(resolution), m_originX(map.minX()), m_originZ(map.minZ()) {
    // Rounded up so the last cell covers the far edge: 30.2 m at 0.5 m gives 61 cells.
    m_nx = static_cast<int>(std::ceil((map.maxX() - map.minX()) / m_res));
    m_nz = static_cast<int>(std::ceil((map.maxZ() - map.minZ()) / m_res));
    m_open.assign(static_cast<size_t>(m_nx * m_nz), 0);
    WorkMeter meter(work, work::kGuideScanCells);
    for (int iz = 0; iz < m_nz; ++iz) {
        for (int ix = 0; ix < m_nx; ++ix) {
            float x = m_originX + (static_cast<float>(ix) + 0.5f) * m_res, z = m_originZ + (static_cast<float>(iz) + 0.5f) * m_res;
            // The bar is nine tenths of the half width: for 0.9 m, a cell opens at 0.81 m of
            // clearance.
            m_open[static_cast<size_t>(iz * m_nx + ix)] = map.clearance(x, z) >= carHalfWidth * 0.9f;
        }
        meter.step(m_nx);
    }
    m_dist.assign(m_open.size(), kUnreachable);
}

// Dijkstra's search from all goal cells at once, so each cell gets the distance to the nearest.
// Steps go to eight neighbours.
void GoalDistance::compute(const OrientedBox& goal, PlanWork* work) {
    std::fill(m_dist.begin(), m_dist.end(), kUnreachable);
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    auto seed = [&](int ix, int iz) {
        if (ix < 0 || iz < 0 || ix >= m_nx || iz >= m_nz) return;
        int i = iz * m_nx + ix;
        m_dist[static_cast<size_t>(i)] = 0;
        open.push({0.0f, i});
    };
    WorkMeter meter(work, work::kGuideScanCells);
    for (int iz = 0; iz < m_nz; ++iz) {
        for (int ix = 0; ix < m_nx; ++ix) {
            float x = m_originX + (static_cast<float>(ix) + 0.5f) * m_res, z = m_originZ + (static_cast<float>(iz) + 0.5f) * m_res;
            if (m_open[static_cast<size_t>(iz * m_nx + ix)] && goal.contains(x, z, m_res * 0.5f)) seed(ix, iz);
        }
        meter.step(m_nx);
    }
    // The centre's cell is seeded even when closed. If it lies outside the grid, nothing is seeded
    // and everything stays unreachable.
    if (open.empty())
        seed(static_cast<int>(std::floor((goal.x - m_originX) / m_res)), static_cast<int>(std::floor((goal.z - m_originZ) / m_res)));
    const float diag = m_res * std::sqrt(2.0f);
    int64_t settled = 0;
    while (!open.empty()) {
        auto [d, i] = open.top();
        open.pop();
        // Lowering a distance pushes a second entry and leaves the old one queued; this drops the
        // outdated one.
        if (d > m_dist[static_cast<size_t>(i)]) continue;
        if (++settled % work::kGuideSettled == 0) {
            addWork(work, 1);
            // Cells not yet settled keep kUnreachable or a provisional distance.
            if (cancelled(work)) return;
        }
        int ix = i % m_nx, iz = i / m_nx;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx) {
                if (!dx && !dz) continue;
                int jx = ix + dx, jz = iz + dz;
                if (jx < 0 || jz < 0 || jx >= m_nx || jz >= m_nz) continue;
                int j = jz * m_nx + jx;
                // Only the cell being entered is tested, which lets the search leave a closed seed
                // cell.
                if (!m_open[static_cast<size_t>(j)]) continue;
                float nd = d + ((dx && dz) ? diag : m_res);
                if (nd < m_dist[static_cast<size_t>(j)]) {
                    m_dist[static_cast<size_t>(j)] = nd;
                    open.push({nd, j});
                }
            }
    }
}

float GoalDistance::at(float x, float z) const {
    // Rounding down puts a point just outside the low edge in cell -1, whose neighbour 0 still
    // counts.
    int ix = floorToInt(m_perCell(x - m_originX)), iz = floorToInt(m_perCell(z - m_originZ));
    // The best neighbouring cell plus the way to its centre, so a point a little off the open
    // band (a car hugging a wall) still gets a sensible value.
    // The cell itself first: it is usually the best, and d + the way there is never less than d,
    // so most neighbours need no square root.
    static constexpr int kAround[9][2] = {{0, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    float best = kUnreachable;
    for (const auto& [dx, dz] : kAround) {
        int jx = ix + dx, jz = iz + dz;
        if (jx < 0 || jz < 0 || jx >= m_nx || jz >= m_nz) continue;
        float d = m_dist[static_cast<size_t>(jz * m_nx + jx)];
        if (d >= best) continue;
        float cx = m_originX + (static_cast<float>(jx) + 0.5f) * m_res, cz = m_originZ + (static_cast<float>(jz) + 0.5f) * m_res;
        // Halfway between centres 0.5 m apart holding 3.0 and 2.5, the candidates are 3.25 and
        // 2.75, and the lower wins.
        best = std::min(best, d + std::hypot(x - cx, z - cz));
    }
    return best;
}

} // namespace kb::game::autopilot
