/*
 * Turns a map's parked-car cells into a sorted list of two-cell stalls. The grid is scanned row by
 * row; a run of cells along the bay's axis is picked up at its open end, measured and cut into
 * pairs. Pairs lying right beside the bay are marked with their side.
 */
#include "ParkedCars.h"

#include "LevelRoutes.h"

#include <algorithm>

namespace kb::game {

namespace {

bool stall(const LevelMap& map, CellPos p) { return map.inside(p.col, p.row) && map.at(p.col, p.row).ground == Ground::ParkedCar; }

} // namespace

Heading bayInto(const LevelMap& map) { return opposite(map.bayOpening); }

std::vector<ParkedStall> parkedStalls(const LevelMap& map, std::vector<StallProblem>* problems) {
    std::vector<ParkedStall> out;
    const Heading into = bayInto(map), opening = map.bayOpening;
    const bool northSouth = into == Heading::North || into == Heading::South;
    // The bay's cells, inner end first, and its left-hand side looking in.
    std::vector<CellPos> bay = LevelRoutes(map).bayCells();
    // Three steps on round four headings is one step back, which is left while Heading's values
    // run clockwise.
    const Heading left = static_cast<Heading>((static_cast<int>(into) + 3) % 4);
    for (int r = 0; r < map.rows(); ++r)
        for (int c = 0; c < map.cols(); ++c) {
            CellPos p{c, r};
            // Each run along the axis is read once, from its end on the open side.
            if (!stall(map, p) || stall(map, step(p, opening))) continue;
            int length = 1;
            while (stall(map, step(p, into, length))) ++length;
            // A run of 3 gives one report at its open end and no stall at all.
            if (length % 2 != 0) {
                if (problems)
                    problems->push_back({p, std::string("a parked car (C) takes two cells in a line along the bay's axis (") +
                                                (northSouth ? "north-south" : "east-west") + "); this run has " +
                                                std::to_string(length)});
                continue;
            }
            for (int k = 0; k < length; k += 2) {
                ParkedStall s{step(p, into, k), step(p, into, k + 1), 0};
                if (bay.size() == 2)
                    for (int side : {-1, 1}) {
                        Heading h = side < 0 ? left : opposite(left);
                        // bay[1] is the open end, so it pairs with near.
                        CellPos a = step(bay[1], h), b = step(bay[0], h);
                        if (a == s.near && b == s.far) s.besideBay = side;
                    }
                out.push_back(s);
            }
        }
    // A run of 4 adds both stalls at once, out of reading order, hence the sort.
    std::sort(out.begin(), out.end(), [](const ParkedStall& a, const ParkedStall& b) {
        return a.near.row != b.near.row ? a.near.row < b.near.row : a.near.col < b.near.col;
    });
    return out;
}

} // namespace kb::game
