/*
 * Sizes and searches the grid of a level map, stored row by row from the north; at() does not
 * check its bounds, so resize() has to come first.
 */
#include "LevelMap.h"

namespace kb::game {

void LevelMap::resize(int cols, int rows) {
    m_cols = cols;
    m_rows = rows;
    // Replaces every old cell with Void.
    m_cells.assign(static_cast<size_t>(cols * rows), MapCell{});
}

std::vector<CellPos> LevelMap::cellsWith(Item item) const {
    std::vector<CellPos> out;
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_cols; ++c)
            if (at(c, r).item == item) out.push_back({c, r});
    return out;
}

const char* headingName(Heading h) {
    switch (h) {
    case Heading::North: return "N";
    case Heading::East: return "E";
    case Heading::South: return "S";
    case Heading::West: return "W";
    }
    return "?";
}

} // namespace kb::game
