#pragma once
// Grid searches over a level map: which cells a car can reach, how far apart things are,
// the order in which the course visits its checkpoints and fuel cans, and the gate each
// checkpoint spans. LevelValidator and LevelGeometry both read the course through this,
// so the rules and the built level agree on what a gate is and where the route goes.
#include "LevelMap.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace kb::game {

// A checkpoint's gate: it spans the lane across the direction of travel.
struct CheckpointGate {
    int number = 0;
    CellPos cell;              // where the digit stands
    Heading travel = Heading::North; // the way the course goes through it
    CellPos first, last;       // the gate's end cells, across the lane (first <= last)
    int widthCells() const { return std::max(last.col - first.col, last.row - first.row) + 1; }
};

struct RouteStop {
    enum Kind { Checkpoint, Fuel, Bay } kind = Checkpoint;
    int index = 0;  // checkpoint number, or position in LevelMap::cellsWith(Item::Fuel)
    CellPos cell;
};

class LevelRoutes {
public:
    static constexpr int kUnreachable = std::numeric_limits<int>::max();

    explicit LevelRoutes(const LevelMap& map);

    // Steps (4-connected, over drivable cells) from the nearest seed to each cell; kUnreachable
    // where no path exists. Cells marked in `avoid` (cols * rows flags) are treated as blocked.
    std::vector<int> stepsFrom(const std::vector<CellPos>& seeds, const std::vector<char>* avoid = nullptr) const;
    // Metres along the grid (8-connected, no corner cutting past blocked cells), for estimates.
    std::vector<float> metresFrom(const std::vector<CellPos>& seeds) const;

    int at(const std::vector<int>& field, CellPos p) const { return field[index(p)]; }
    float at(const std::vector<float>& field, CellPos p) const { return field[index(p)]; }
    size_t index(CellPos p) const { return static_cast<size_t>(p.row * m_map.cols() + p.col); }

    // The checkpoint cells by number (0, 1, ...); empty if the numbers are not exactly 0..n-1, once each.
    std::vector<CellPos> checkpointsInOrder() const;
    // The inner end of the bay first; empty unless there are exactly two bay cells.
    std::vector<CellPos> bayCells() const;
    // The cell a car drives through to enter the bay, if the bay is well formed.
    bool bayEntrance(CellPos& out) const;

    // The gate of checkpoint `number`, given the cell it stands on and the places before and after
    // it on the route: it faces the way the road flows through it, from `prev` towards `next`.
    CheckpointGate gate(int number, CellPos cell, CellPos prev, CellPos next) const;
    // Every gate, in checkpoint order; needs well-numbered checkpoints and a bay.
    std::vector<CheckpointGate> gates() const;

    // Checkpoints in order, each fuel can inserted where it adds the least distance, then the bay.
    // Empty when the checkpoints or the bay are not well formed, or something is unreachable.
    std::vector<RouteStop> route() const;

private:
    const LevelMap& m_map;
};

} // namespace kb::game
