#pragma once
// Parked cars: a map's 'C' cells are stalls, two cells in a line along the bay's axis (north-south
// for a bay that opens north or south), and a car stands in each stall. A longer run of 'C' along
// the axis is that many stalls end to end, as in two rows of a lot back to back; a run of an odd
// length is a fault of the map. The validator and the layout both read the stalls from here.
#include "LevelMap.h"

#include <string>
#include <vector>

namespace kb::game {

struct ParkedStall {
    CellPos near, far;  // `near` is on the side the bay opens to
    // Beside the player's bay, sharing a whole side with it: -1 on the bay's left and +1 on its
    // right, looking into the bay; 0 elsewhere.
    int besideBay = 0;
};

struct StallProblem {
    CellPos cell;
    std::string message;
};

// The bay's axis: the heading from its open end into it (LevelMap::bayOpening turned round).
Heading bayInto(const LevelMap& map);
// Every stall, in reading order of its `near` cell. Runs that are not a whole number of stalls
// go to `problems` (when given) and make no stalls.
std::vector<ParkedStall> parkedStalls(const LevelMap& map, std::vector<StallProblem>* problems = nullptr);

} // namespace kb::game
