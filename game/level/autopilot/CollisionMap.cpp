#include "CollisionMap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kb::game::autopilot {

namespace {

// One pass of the exact squared Euclidean distance transform (Felzenszwalb and Huttenlocher):
// the lower envelope of the parabolas rooted at each cell.
constexpr double kFar = 1e20;
void distance1d(const double* f, double* d, int n, std::vector<int>& v, std::vector<double>& z) {
    auto at = [](auto& vec, int i) -> auto& { return vec[static_cast<size_t>(i)]; };
    int k = 0;
    at(v, 0) = 0;
    at(z, 0) = -kFar;
    at(z, 1) = kFar;
    for (int q = 1; q < n; ++q) {
        auto meet = [&](int p) { return ((f[q] + q * static_cast<double>(q)) - (f[p] + p * static_cast<double>(p))) / (2.0 * (q - p)); };
        double s = meet(at(v, k));
        while (s <= at(z, k)) {
            --k;
            s = meet(at(v, k));
        }
        ++k;
        at(v, k) = q;
        at(z, k) = s;
        at(z, k + 1) = kFar;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (at(z, k + 1) < q) ++k;
        int p = at(v, k);
        d[q] = (q - p) * static_cast<double>(q - p) + f[p];
    }
}

} // namespace

CollisionMap::CollisionMap(const CourseLayout& course, float resolution, PlanWork* work)
    : m_minX(course.minX), m_minZ(course.minZ), m_maxX(course.maxX), m_maxZ(course.maxZ), m_res(resolution) {
    for (const auto& o : course.obstacles) {
        m_boxes.push_back(o.box);
        m_turned.emplace_back(o.box);
    }
    m_originX = m_minX - 1.0f;
    m_originZ = m_minZ - 1.0f;
    m_nx = static_cast<int>(std::ceil((m_maxX - m_minX + 2.0f) / m_res));
    m_nz = static_cast<int>(std::ceil((m_maxZ - m_minZ + 2.0f) / m_res));
    std::vector<double> grid(static_cast<size_t>(m_nx) * static_cast<size_t>(m_nz), kFar);
    markSolid(grid, work);
    m_distance.assign(grid.size(), 0.0f);
    // Cancelled half-way, the map stays safe to ask: everything is solid.
    if (distances(grid, work))
        for (size_t i = 0; i < grid.size(); ++i) m_distance[i] = static_cast<float>(std::sqrt(grid[i])) * m_res;
    addWork(work, static_cast<int64_t>(grid.size()) / work::kMapCells);
    bucketBoxes();
}

// Solid cells (0; the rest stay kFar): outside the outline, and every cell any part of a box covers.
void CollisionMap::markSolid(std::vector<double>& grid, PlanWork* work) const {
    auto cell = [&](int ix, int iz) -> double& { return grid[static_cast<size_t>(iz) * static_cast<size_t>(m_nx) + static_cast<size_t>(ix)]; };
    const int rowsPerUnit = std::max(1, static_cast<int>(work::kMapCells) / m_nx);
    for (int iz = 0; iz < m_nz; ++iz) {
        if (iz % rowsPerUnit == 0) addWork(work, 1);
        for (int ix = 0; ix < m_nx; ++ix) {
            float x0 = m_originX + static_cast<float>(ix) * m_res, z0 = m_originZ + static_cast<float>(iz) * m_res;
            if (x0 < m_minX || z0 < m_minZ || x0 + m_res > m_maxX || z0 + m_res > m_maxZ) cell(ix, iz) = 0;
        }
    }
    // A cell is solid when any of it is in a box: its centre is within half a diagonal of the box.
    const float halfDiagonal = m_res * 0.7072f;
    for (const TurnedBox& t : m_turned) {
        const OrientedBox& b = t.box;
        int x0 = std::max(0, static_cast<int>(std::floor((b.x - b.extentX() - m_originX) / m_res)));
        int x1 = std::min(m_nx - 1, static_cast<int>(std::floor((b.x + b.extentX() - m_originX) / m_res)));
        int z0 = std::max(0, static_cast<int>(std::floor((b.z - b.extentZ() - m_originZ) / m_res)));
        int z1 = std::min(m_nz - 1, static_cast<int>(std::floor((b.z + b.extentZ() - m_originZ) / m_res)));
        for (int iz = z0; iz <= z1; ++iz)
            for (int ix = x0; ix <= x1; ++ix) {
                float cx = m_originX + (static_cast<float>(ix) + 0.5f) * m_res, cz = m_originZ + (static_cast<float>(iz) + 0.5f) * m_res;
                float dx = cx - b.x, dz = cz - b.z;
                float along = dx * t.s + dz * t.c, across = dx * t.c - dz * t.s;
                if (std::abs(along) <= b.halfLength + halfDiagonal && std::abs(across) <= b.halfWidth + halfDiagonal) cell(ix, iz) = 0;
            }
    }
}

// Squared distances in cells from every cell to the nearest solid one, columns then rows; false
// when cancelled half-way. Every column starts and ends in solid cells (the raster reaches a metre
// past the outline), so along a column the squared distance is that to the nearest solid cell above
// or below: two sweeps.
bool CollisionMap::distances(std::vector<double>& grid, PlanWork* work) const {
    auto cell = [&](int ix, int iz) -> double& { return grid[static_cast<size_t>(iz) * static_cast<size_t>(m_nx) + static_cast<size_t>(ix)]; };
    // A unit of work for every kMapCells cells of a pass, counted a column or row at a time.
    int64_t counted = 0;
    auto count = [&](int cells) {
        counted += cells;
        addWork(work, counted / work::kMapCells);
        counted %= work::kMapCells;
        return !cancelled(work);
    };
    std::vector<int> below(static_cast<size_t>(m_nz));
    for (int ix = 0; ix < m_nx; ++ix) {
        if (!count(m_nz)) return false;
        int last = -m_nz;
        for (int iz = 0; iz < m_nz; ++iz) {
            if (cell(ix, iz) == 0) last = iz;
            below[static_cast<size_t>(iz)] = iz - last;
        }
        last = 2 * m_nz;
        for (int iz = m_nz - 1; iz >= 0; --iz) {
            if (cell(ix, iz) == 0) last = iz;
            double gap = std::min(below[static_cast<size_t>(iz)], last - iz);
            cell(ix, iz) = gap * gap;
        }
    }
    std::vector<double> f(static_cast<size_t>(m_nx)), d(static_cast<size_t>(m_nx)), zs(static_cast<size_t>(m_nx) + 1);
    std::vector<int> v(static_cast<size_t>(m_nx));
    for (int iz = 0; iz < m_nz; ++iz) {
        if (!count(m_nx)) return false;
        for (int ix = 0; ix < m_nx; ++ix) f[static_cast<size_t>(ix)] = cell(ix, iz);
        distance1d(f.data(), d.data(), m_nx, v, zs);
        for (int ix = 0; ix < m_nx; ++ix) cell(ix, iz) = d[static_cast<size_t>(ix)];
    }
    return true;
}

// Boxes by bucket, to find the few near a query.
void CollisionMap::bucketBoxes() {
    m_bx = static_cast<int>(std::ceil((m_maxX - m_minX) / m_bucketSize)) + 1;
    m_bz = static_cast<int>(std::ceil((m_maxZ - m_minZ) / m_bucketSize)) + 1;
    m_buckets.assign(static_cast<size_t>(m_bx * m_bz), {});
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        const auto& b = m_boxes[i];
        int x0 = std::clamp(static_cast<int>(std::floor((b.x - b.extentX() - m_minX) / m_bucketSize)), 0, m_bx - 1);
        int x1 = std::clamp(static_cast<int>(std::floor((b.x + b.extentX() - m_minX) / m_bucketSize)), 0, m_bx - 1);
        int z0 = std::clamp(static_cast<int>(std::floor((b.z - b.extentZ() - m_minZ) / m_bucketSize)), 0, m_bz - 1);
        int z1 = std::clamp(static_cast<int>(std::floor((b.z + b.extentZ() - m_minZ) / m_bucketSize)), 0, m_bz - 1);
        for (int bz = z0; bz <= z1; ++bz)
            for (int bx = x0; bx <= x1; ++bx) m_buckets[static_cast<size_t>(bz * m_bx + bx)].push_back(static_cast<int>(i));
    }
}

bool CollisionMap::exact(const TurnedBox& t) const {
    const OrientedBox& box = t.box;
    const float ex = t.extentX(), ez = t.extentZ();
    int x0 = std::clamp(floorToInt((box.x - ex - m_minX) / m_bucketSize), 0, m_bx - 1);
    int x1 = std::clamp(floorToInt((box.x + ex - m_minX) / m_bucketSize), 0, m_bx - 1);
    int z0 = std::clamp(floorToInt((box.z - ez - m_minZ) / m_bucketSize), 0, m_bz - 1);
    int z1 = std::clamp(floorToInt((box.z + ez - m_minZ) / m_bucketSize), 0, m_bz - 1);
    for (int bz = z0; bz <= z1; ++bz)
        for (int bx = x0; bx <= x1; ++bx)
            for (int i : m_buckets[static_cast<size_t>(bz * m_bx + bx)])
                if (overlaps(t, m_turned[static_cast<size_t>(i)])) return true;
    return false;
}

bool CollisionMap::collides(const TurnedBox& t, float centreClearance) const {
    const OrientedBox& box = t.box;
    const float ex = t.extentX(), ez = t.extentZ();
    if (box.x - ex < m_minX || box.x + ex > m_maxX || box.z - ez < m_minZ || box.z + ez > m_maxZ) return true;
    // Nothing within the circle around the whole box: clear, with one look at the field. (The
    // field's clearance is a lower bound, so this never clears a box that the exact test would not.)
    if (centreClearance > std::sqrt(box.halfLength * box.halfLength + box.halfWidth * box.halfWidth) + 1e-3f)
        return false;
    // Discs along the centre line that together cover the box: all clear means no contact.
    int n = std::max(1, static_cast<int>(std::ceil(box.halfLength / box.halfWidth)));
    float sub = box.halfLength / static_cast<float>(n);
    float radius = std::sqrt(sub * sub + box.halfWidth * box.halfWidth);
    bool clear = true;
    for (int i = 0; i < n && clear; ++i) {
        float along = -box.halfLength + sub * static_cast<float>(2 * i + 1);
        if (clearance(box.x + t.s * along, box.z + t.c * along) < radius) clear = false;
    }
    if (clear) return false;
    return exact(t);
}

} // namespace kb::game::autopilot
