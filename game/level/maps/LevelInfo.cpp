/*
 * Answers questions about a level's coarse grid and places world points on it. overviewCells()
 * makes the strings that cols() and cell() read, with blank row ends cut off, so rows may differ
 * in length and both methods allow for that.
 */
#include "LevelInfo.h"

#include "LevelGeometry.h"
#include "LevelMap.h"

#include <algorithm>

namespace kb::game {

int LevelInfo::cols() const {
    size_t widest = 0;
    for (const std::string& r : cells) widest = std::max(widest, r.size());
    return static_cast<int>(widest);
}

// Positions beyond the grid or past a shortened row read as outside the course.
char LevelInfo::cell(int col, int row) const {
    if (row < 0 || row >= rows() || col < 0) return ' ';
    const std::string& r = cells[static_cast<size_t>(row)];
    return static_cast<size_t>(col) < r.size() ? r[static_cast<size_t>(col)] : ' ';
}

Vec2 LevelInfo::mapPoint(Vec3 world) const {
    const Transform& t = transform();
    const Vec3 s = t.lossyScale();
    Vec3 local = t.rotation().inverse().rotate(world - t.position());
    // The generator wrote every position divided by the scale the level controller gives the
    // level, so a local unit is that many metres.
    const float k = LevelGeometry::kLevelScale;
    const float x = (s.x != 0 ? local.x / s.x : 0) * k, z = (s.z != 0 ? local.z / s.z : 0) * k;
    const float w = static_cast<float>(std::max(1, cols())) * cellMetres;
    const float h = static_cast<float>(std::max(1, rows())) * cellMetres;
    return {x / w + 0.5f, z / h + 0.5f};
}

void LevelInfo::describe(ClassBuilder<LevelInfo>& c) {
    c.field("number", &LevelInfo::number)
        .field("title", &LevelInfo::title)
        .field("hint", &LevelInfo::hint)
        .field("cells", &LevelInfo::cells)
        .field("cellMetres", &LevelInfo::cellMetres);
}

// Walls, barriers, cones and parked cars all become '#'.
std::vector<std::string> overviewCells(const LevelMap& map) {
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(map.rows()));
    for (int r = 0; r < map.rows(); ++r) {
        std::string row(static_cast<size_t>(map.cols()), ' ');
        for (int c = 0; c < map.cols(); ++c) {
            const Ground g = map.at(c, r).ground;
            row[static_cast<size_t>(c)] = g == Ground::Road ? '.' : g == Ground::Void ? ' ' : '#';
        }
        while (!row.empty() && row.back() == ' ') row.pop_back();
        out.push_back(std::move(row));
    }
    return out;
}

} // namespace kb::game
