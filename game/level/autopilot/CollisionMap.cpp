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

CollisionMap::CollisionMap(const CourseLayout& course, float resolution)
    : m_minX(course.minX), m_minZ(course.minZ), m_maxX(course.maxX), m_maxZ(course.maxZ), m_res(resolution) {
    for (const auto& o : course.obstacles) m_boxes.push_back(o.box);

    m_originX = m_minX - 1.0f;
    m_originZ = m_minZ - 1.0f;
    m_nx = static_cast<int>(std::ceil((m_maxX - m_minX + 2.0f) / m_res));
    m_nz = static_cast<int>(std::ceil((m_maxZ - m_minZ + 2.0f) / m_res));
    std::vector<double> grid(static_cast<size_t>(m_nx) * static_cast<size_t>(m_nz), kFar);
    auto cell = [&](int ix, int iz) -> double& { return grid[static_cast<size_t>(iz) * static_cast<size_t>(m_nx) + static_cast<size_t>(ix)]; };
    // Solid: outside the outline, and every cell an obstacle's bounding box touches.
    for (int iz = 0; iz < m_nz; ++iz)
        for (int ix = 0; ix < m_nx; ++ix) {
            float x0 = m_originX + static_cast<float>(ix) * m_res, z0 = m_originZ + static_cast<float>(iz) * m_res;
            if (x0 < m_minX || z0 < m_minZ || x0 + m_res > m_maxX || z0 + m_res > m_maxZ) cell(ix, iz) = 0;
        }
    // A cell is solid when any of it is in a box: its centre is within half a diagonal of the box.
    const float halfDiagonal = m_res * 0.7072f;
    for (const auto& b : m_boxes) {
        int x0 = std::max(0, static_cast<int>(std::floor((b.x - b.extentX() - m_originX) / m_res)));
        int x1 = std::min(m_nx - 1, static_cast<int>(std::floor((b.x + b.extentX() - m_originX) / m_res)));
        int z0 = std::max(0, static_cast<int>(std::floor((b.z - b.extentZ() - m_originZ) / m_res)));
        int z1 = std::min(m_nz - 1, static_cast<int>(std::floor((b.z + b.extentZ() - m_originZ) / m_res)));
        for (int iz = z0; iz <= z1; ++iz)
            for (int ix = x0; ix <= x1; ++ix) {
                float cx = m_originX + (static_cast<float>(ix) + 0.5f) * m_res, cz = m_originZ + (static_cast<float>(iz) + 0.5f) * m_res;
                if (b.contains(cx, cz, halfDiagonal)) cell(ix, iz) = 0;
            }
    }
    // Squared distances in cells, columns then rows.
    int n = std::max(m_nx, m_nz);
    std::vector<double> f(static_cast<size_t>(n)), d(static_cast<size_t>(n)), zs(static_cast<size_t>(n) + 1);
    std::vector<int> v(static_cast<size_t>(n));
    for (int ix = 0; ix < m_nx; ++ix) {
        for (int iz = 0; iz < m_nz; ++iz) f[static_cast<size_t>(iz)] = cell(ix, iz);
        distance1d(f.data(), d.data(), m_nz, v, zs);
        for (int iz = 0; iz < m_nz; ++iz) cell(ix, iz) = d[static_cast<size_t>(iz)];
    }
    for (int iz = 0; iz < m_nz; ++iz) {
        for (int ix = 0; ix < m_nx; ++ix) f[static_cast<size_t>(ix)] = cell(ix, iz);
        distance1d(f.data(), d.data(), m_nx, v, zs);
        for (int ix = 0; ix < m_nx; ++ix) cell(ix, iz) = d[static_cast<size_t>(ix)];
    }
    m_distance.resize(grid.size());
    for (size_t i = 0; i < grid.size(); ++i) m_distance[i] = static_cast<float>(std::sqrt(grid[i])) * m_res;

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

float CollisionMap::clearance(float x, float z) const {
    int ix = static_cast<int>(std::floor((x - m_originX) / m_res));
    int iz = static_cast<int>(std::floor((z - m_originZ) / m_res));
    if (ix < 0 || iz < 0 || ix >= m_nx || iz >= m_nz) return 0;
    // The query is up to half a cell diagonal from its cell's centre, and so is the obstacle's edge
    // from the solid cell's centre.
    float d = m_distance[static_cast<size_t>(iz) * static_cast<size_t>(m_nx) + static_cast<size_t>(ix)] - m_res * 1.4143f;
    return d > 0 ? d : 0;
}

bool CollisionMap::exact(const OrientedBox& box) const {
    int x0 = std::clamp(static_cast<int>(std::floor((box.x - box.extentX() - m_minX) / m_bucketSize)), 0, m_bx - 1);
    int x1 = std::clamp(static_cast<int>(std::floor((box.x + box.extentX() - m_minX) / m_bucketSize)), 0, m_bx - 1);
    int z0 = std::clamp(static_cast<int>(std::floor((box.z - box.extentZ() - m_minZ) / m_bucketSize)), 0, m_bz - 1);
    int z1 = std::clamp(static_cast<int>(std::floor((box.z + box.extentZ() - m_minZ) / m_bucketSize)), 0, m_bz - 1);
    for (int bz = z0; bz <= z1; ++bz)
        for (int bx = x0; bx <= x1; ++bx)
            for (int i : m_buckets[static_cast<size_t>(bz * m_bx + bx)])
                if (overlaps(box, m_boxes[static_cast<size_t>(i)])) return true;
    return false;
}

bool CollisionMap::collides(const OrientedBox& box) const {
    if (box.x - box.extentX() < m_minX || box.x + box.extentX() > m_maxX || box.z - box.extentZ() < m_minZ ||
        box.z + box.extentZ() > m_maxZ)
        return true;
    // Discs along the centre line that together cover the box: all clear means no contact.
    int n = std::max(1, static_cast<int>(std::ceil(box.halfLength / box.halfWidth)));
    float sub = box.halfLength / static_cast<float>(n);
    float radius = std::sqrt(sub * sub + box.halfWidth * box.halfWidth);
    float s = std::sin(box.heading), c = std::cos(box.heading);
    bool clear = true;
    for (int i = 0; i < n && clear; ++i) {
        float along = -box.halfLength + sub * static_cast<float>(2 * i + 1);
        if (clearance(box.x + s * along, box.z + c * along) < radius) clear = false;
    }
    if (clear) return false;
    return exact(box);
}

} // namespace kb::game::autopilot
