#pragma once
// Where the things of a map stand in the world. One cell is 3 m; row 0 is the north edge.
//   auto parsed = LevelParser::parseFile(path);
//   if (parsed.ok() && LevelValidator::validate(parsed.map).empty())
//       CourseLayout course = LevelGeometry(parsed.map).layout();
// LevelGeometry::load does the three steps and reports what stopped it.
#include "CourseLayout.h"
#include "LevelMap.h"

#include <optional>
#include <string>
#include <vector>

namespace kb::game {

class LevelGeometry {
public:
    static constexpr float kCellMetres = 3.0f;
    // The scale the game gives the level object when the level starts.
    static constexpr float kLevelScale = 0.7f;

    static constexpr float kWallHeight = 2.0f;
    static constexpr float kBarrierHeight = 1.0f;
    static constexpr float kConeHeight = 0.75f;
    static constexpr float kConeSize = 0.8f;   // square footprint of a cone's collider
    static constexpr float kCoinSize = 1.0f;
    static constexpr float kFuelSize = 1.2f;
    static constexpr float kGateDepth = 1.5f;
    static constexpr float kGateHeight = 3.0f;
    // The bay's trigger: a strip across the middle of the bay, this far in from the open end.
    static constexpr float kBayTriggerNear = 5.35f, kBayTriggerFar = 5.75f, kBayTriggerHalfWidth = 0.6f;
    // A parked car stands this far from its stall's closed end.
    static constexpr float kParkedEndGap = 0.5f;

    explicit LevelGeometry(const LevelMap& map);

    Point2 cellCentre(CellPos p) const;
    static float headingRadians(Heading h);

    // Needs a map that LevelValidator accepts.
    CourseLayout layout() const;
    // Walls and barriers merged into as few rectangles as possible, then one box per cone.
    std::vector<Obstacle> obstacles() const;
    // A car in each stall: pulled up to the stall's closed end when only one end is closed, in the
    // middle of it across; the cars beside the bay stand in to leave the map's gap, if it gives one.
    std::vector<ParkedCarLayout> parkedCars() const;

    // Parses, validates and lays out a file; on failure every problem goes to `problems`.
    static std::optional<CourseLayout> load(const std::string& path, const std::string& label,
                                            std::vector<Diagnostic>& problems);

private:
    const LevelMap& m_map;
};

} // namespace kb::game
