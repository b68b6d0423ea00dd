#pragma once
// The rules a level must keep for the game to work and for every car (3.6-5.2 m long,
// 1.6-2.0 m wide) to be able to clear it:
//  - header: level 1..60, a title, a fuel rate in (0, 0.01];
//  - exactly one spawn, with drivable cells ahead of and behind it (a car is longer than a cell);
//  - checkpoints numbered 0..n-1, once each, every one reachable in turn without first driving
//    through a later one, with room ahead and behind (the car is put back on it after a crash);
//  - one bay of two cells in a line, open to `bay:` onto a drivable cell, reachable from the spawn;
//  - parked cars ('C') in stalls of two cells along the bay's axis; `gap:` between 3.0 and 4.4 m,
//    and only where parked cars stand beside the bay;
//  - every fuel can and coin reachable; the course closed by walls (no road next to nothing);
//  - one-cell lanes only on straights: a car changes axis only inside an open 3x3 block or a
//    2x2 block of a two-cell lane (a one-cell lane may join such a block only to run straight on);
//  - side-by-side lanes joined by a hairpin have centres at least 9 m apart;
//  - the fuel estimate along the route, counting refills, leaves at least 20% of a tank.
// The autopilot test drives every level with every car; these rules catch a broken map early,
// with the line it is on.
#include "LevelMap.h"

#include <vector>

namespace kb::game {

class LevelValidator {
public:
    // Estimated driving, used by the fuel rule.
    struct FuelEstimate {
        float worstShare = 0; // largest share of a tank used between refills (or start and finish)
        int frames = 0;       // whole course, spawn to the clear screen
    };

    // Empty when the level keeps every rule.
    [[nodiscard]] static std::vector<Diagnostic> validate(const LevelMap& map);
    // Needs a route (see LevelRoutes::route); zero shares when there is none.
    static FuelEstimate estimateFuel(const LevelMap& map);
};

} // namespace kb::game
