#pragma once
// What a level object tells the player's screens about itself: its number, title and hint from
// the map file's header, and a coarse picture of its grid for the overview map. The level
// generator puts one on every level object; nothing in it changes while the level is played.
#include "LevelMap.h"

#include "engine/core/GameObject.h"

#include <string>
#include <vector>

namespace kb::game {

class LevelInfo : public Component {
public:
    int number = 0;
    std::string title;
    std::string hint;
    // One string per map row, north first: '#' blocks a car, '.' is road, ' ' is outside the course.
    std::vector<std::string> cells;
    float cellMetres = 3;

    int cols() const;
    int rows() const { return static_cast<int>(cells.size()); }
    char cell(int col, int row) const;
    // Where a world point lies on the map: (0, 0) the south-west corner, (1, 1) the north-east one.
    // The level object's own placement and scale are taken out, as the generator laid it out.
    Vec2 mapPoint(Vec3 world) const;

    static void describe(ClassBuilder<LevelInfo>& c);
};

// The map's grid as LevelInfo keeps it.
std::vector<std::string> overviewCells(const LevelMap& map);

} // namespace kb::game
