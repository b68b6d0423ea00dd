#pragma once
// Dresses a level object in its look (LotLook.h). None of it changes how the level plays: nothing
// added has a collider, and everything added stands inside a wall's footprint (lamps, trees, the
// wall's own finish), lies flat on the road (lines), is lower than any car's bumper and only at the
// foot of a wall (kerbs), or stands outside the course (the far ground, the skyline). It adds to
// the level's children:
//   Kerbs         kerb stones along every wall face that borders the road
//   Lamps         lamp posts on the walls, their arms over the road; pools of light when lit
//   Planting      trees on the walls inside the course
//   Stalls        painted stalls either side of the bay, where the road is free
//   Surroundings  the far ground out to the horizon and the skyline round the lot
//   Look          the scene's light and weather (a SceneLook), for every look but the plain one
// and it gives the ground, the walls and the lines the look's surfaces and colours.
#include "CourseLayout.h"
#include "LevelMap.h"
#include "LotLook.h"

#include <nlohmann/json.hpp>

namespace kb::game {

class LotDressing {
public:
    // `level` is what LevelSceneGenerator::describe made of `map` and `course`.
    static void dress(nlohmann::json& level, const LevelMap& map, const CourseLayout& course, const LotLook& look);
};

} // namespace kb::game
