#pragma once
// What a lot looks like beyond its layout: the light and weather of its scene, its surfaces, what
// its walls are made of, its kerbs, lamps and trees, and what stands round it out to the horizon.
// A gameplay scene names its look for every level it hosts ({"generate": "level", "args":
// {"file": ..., "look": "dusk"}}); the level generator dresses the level in it.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace kb::game {

struct LotLook {
    const char* name;
    // The fields of the level's SceneLook (engine/render/SceneLook.h); empty: the renderer's
    // defaults, and no SceneLook in the level.
    nlohmann::json light;
    const char* ground;      // the lot's surface mesh and its colour
    const char* groundColour;
    const char* wall;        // the walls round the course: "wall", "hedge" or "sandstonewall"
    const char* wallColour;
    const char* island;      // walls inside the course: the same, or "containers"
    const char* islandColour;
    const char* kerb;        // "kerb" or "kerbstriped"
    const char* kerbColour;
    const char* lineColour;  // lane lines, the start line and the stalls beside the bay
    const char* lampColour;  // the lamp posts' paint
    bool lampsLit;           // pools of light under the lamps
    const char* tree;        // what grows on the islands: "tree", "pine", "palm" or "bush"
    const char* treeColour;
    const char* farGround;   // the ground out to the horizon, its colour and height
    const char* farColour;
    float farY;
    const char* skyline;     // what stands round the lot, its colour (for painted parts) and height
    const char* skylineColour;
    float skylineY;
};

class LotLooks {
public:
    // The look of a level whose scene names none.
    static const LotLook& plain();
    // Null for a name that is not a look.
    static const LotLook* find(std::string_view name);
    static std::vector<std::string> names();
};

} // namespace kb::game
