#include "CollisionMap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kb::game::autopilot {

namespace {

// Squared distances in cells, exact in integers: a cell not yet reached, and a solid cell.
constexpr int32_t kOpen = std::numeric_limits<int32_t>::max();
constexpr int32_t kSolid = 0;

// One pass of the exact squared Euclidean distance transform (Felzenszwalb and Huttenlocher): the
// lower envelope of the parabolas (q - p)^2 + f[p]. Every f is finite. The breakpoints are kept as
// fractions num / den (den > 0), so every comparison is exact.
struct Breakpoint {
    int64_t num, den;
    bool atMost(int64_t n, int64_t d) const { return n * den <= num * d; } // n/d <= this
    bool below(int64_t q) const { return num < q * den; }                  // this < q
};
// Beyond any breakpoint of a row (|num / den| stays below a few million cells squared).
constexpr Breakpoint kBefore{-(int64_t{1} << 40), 1}, kAfter{int64_t{1} << 40, 1};
void distance1d(const int32_t* f, int32_t* d, int n, std::vector<int>& v, std::vector<Breakpoint>& z) {
    auto at = [](auto& vec, int i) -> auto& { return vec[static_cast<size_t>(i)]; };
    auto lift = [&](int p) { return static_cast<int64_t>(f[p]) + static_cast<int64_t>(p) * p; };
    int k = 0;
    at(v, 0) = 0;
    at(z, 0) = kBefore;
    at(z, 1) = kAfter;
    for (int q = 1; q < n; ++q) {
        // Where the parabola of q meets that of v[k]: (lift(q) - lift(p)) / (2 (q - p)).
        int64_t num = lift(q) - lift(at(v, k)), den = 2 * static_cast<int64_t>(q - at(v, k));
        while (at(z, k).atMost(num, den)) {
            --k;
            num = lift(q) - lift(at(v, k));
            den = 2 * static_cast<int64_t>(q - at(v, k));
        }
        ++k;
        at(v, k) = q;
        at(z, k) = {num, den};
        at(z, k + 1) = kAfter;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (at(z, k + 1).below(q)) ++k;
        int p = at(v, k);
        d[q] = (q - p) * (q - p) + f[p];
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
    // Both rasters are megabytes: their pages are first written row by row in metered passes, so
    // the cost of mapping them is spread over the passes rather than paid in one go before them.
    std::vector<int32_t> grid;
    grid.reserve(static_cast<size_t>(m_nx) * static_cast<size_t>(m_nz));
    markSolid(grid, work);
    m_distance.reserve(grid.size());
    // Cancelled half-way, the map stays safe to ask: everything is solid.
    if (!distances(grid, work)) {
        m_distance.assign(grid.size(), 0.0f);
    } else {
        // Most cells are a few metres from a wall at most: their roots come from a table.
        auto metres = [&](int32_t cells2) { return static_cast<float>(std::sqrt(static_cast<double>(cells2))) * m_res; };
        std::vector<float> table(4096);
        for (size_t n = 0; n < table.size(); ++n) table[n] = metres(static_cast<int32_t>(n));
        WorkMeter meter(work, work::kMapCells);
        const size_t row = static_cast<size_t>(m_nx);
        for (size_t start = 0; start < grid.size(); start += row) {
            for (size_t i = start; i < start + row; ++i)
                m_distance.push_back(static_cast<size_t>(grid[i]) < table.size() ? table[static_cast<size_t>(grid[i])] : metres(grid[i]));
            meter.step(m_nx);
        }
    }
    bucketBoxes();
}

// The raster, row by row, into the empty `grid`: solid cells (kSolid; the rest kOpen) outside the
// outline, and every cell any part of a box covers.
void CollisionMap::markSolid(std::vector<int32_t>& grid, PlanWork* work) const {
    auto cell = [&](int ix, int iz) -> int32_t& { return grid[static_cast<size_t>(iz) * static_cast<size_t>(m_nx) + static_cast<size_t>(ix)]; };
    // A cell is outside when its column or its row is.
    std::vector<char> columnOut(static_cast<size_t>(m_nx));
    for (int ix = 0; ix < m_nx; ++ix) {
        float x0 = m_originX + static_cast<float>(ix) * m_res;
        columnOut[static_cast<size_t>(ix)] = x0 < m_minX || x0 + m_res > m_maxX;
    }
    WorkMeter outside(work, 4 * work::kMapCells);
    for (int iz = 0; iz < m_nz; ++iz) {
        float z0 = m_originZ + static_cast<float>(iz) * m_res;
        const bool rowOut = z0 < m_minZ || z0 + m_res > m_maxZ;
        for (int ix = 0; ix < m_nx; ++ix) grid.push_back(rowOut || columnOut[static_cast<size_t>(ix)] ? kSolid : kOpen);
        outside.step(m_nx);
    }
    // A cell is solid when any of it is in a box: its centre is within half a diagonal of the box.
    const float halfDiagonal = m_res * 0.7072f;
    WorkMeter covered(work, work::kMapCells);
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
                if (std::abs(along) <= b.halfLength + halfDiagonal && std::abs(across) <= b.halfWidth + halfDiagonal) cell(ix, iz) = kSolid;
            }
        covered.step(static_cast<int64_t>(x1 - x0 + 1) * (z1 - z0 + 1) + 1);
    }
}

// Squared distances in cells from every cell to the nearest solid one, columns then rows; false
// when cancelled half-way. Every column starts and ends in solid cells (the raster reaches a metre
// past the outline), so along a column the squared distance is that to the nearest solid cell above
// or below: two sweeps.
bool CollisionMap::distances(std::vector<int32_t>& grid, PlanWork* work) const {
    auto cell = [&](int ix, int iz) -> int32_t& { return grid[static_cast<size_t>(iz) * static_cast<size_t>(m_nx) + static_cast<size_t>(ix)]; };
    // A unit of work for every kMapCells cells of a pass, counted a row at a time.
    WorkMeter meter(work, work::kMapCells);
    // Row by row (the grid is stored by rows): first the distance to the nearest solid cell at or
    // below in the column, then the nearer of that and the one at or above, squared.
    std::vector<int> last(static_cast<size_t>(m_nx), -m_nz);
    for (int iz = 0; iz < m_nz; ++iz) {
        if (!meter.step(m_nx)) return false;
        for (int ix = 0; ix < m_nx; ++ix) {
            int& at = last[static_cast<size_t>(ix)];
            if (cell(ix, iz) == kSolid) at = iz;
            cell(ix, iz) = iz - at;
        }
    }
    std::fill(last.begin(), last.end(), 2 * m_nz);
    for (int iz = m_nz - 1; iz >= 0; --iz) {
        if (!meter.step(m_nx)) return false;
        for (int ix = 0; ix < m_nx; ++ix) {
            int& at = last[static_cast<size_t>(ix)];
            if (cell(ix, iz) == 0) at = iz;
            int gap = std::min(cell(ix, iz), at - iz);
            cell(ix, iz) = gap * gap;
        }
    }
    std::vector<int32_t> f(static_cast<size_t>(m_nx)), d(static_cast<size_t>(m_nx));
    std::vector<Breakpoint> zs(static_cast<size_t>(m_nx) + 1);
    std::vector<int> v(static_cast<size_t>(m_nx));
    for (int iz = 0; iz < m_nz; ++iz) {
        if (!meter.step(m_nx)) return false;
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
