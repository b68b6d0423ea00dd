#pragma once
// Builds a level object from its map file, for scene files:
//   {"generate": "level", "args": {"file": "levels/level05.txt", "look": "dusk"}, "id": "level5"}
// The path is relative to the content folder and may not leave it; "look" (optional) names one of
// LotLooks (LotLook.h): the level is dressed in it by LotDressing (LotDressing.h), which adds the
// lot's kerbs, lamps, trees, stalls, surroundings and light. A look that is not one is logged and
// the plain look stands in. The object is the inactive
// root "Level 5"; the level controller activates it and scales it by 0.7, so every position and
// size in it is the world size divided by 0.7. It carries a LevelInfo (number, title, hint, grid).
// Its children:
//   Ground       solid box under the whole map (no tag), mesh "ground"
//   Markings     lane lines ("laneline", dashed) and the start line ("marking"); no colliders
//   Barriers     "Wall n", "Barrier n", "Cone n": tag "Barrier", solid box colliders
//   Coins        "Coin n": tag "coins", trigger, spun by RoataionScript
//   Fuel         "Fuel n": tag "fUEL", trigger
//   Parking      tag "Finish_Point": a small trigger near the bay's closed end, so a car touches it
//                only when all of it is in the bay; children "Bay" ("bay") and "Outline" ("bayoutline")
//   Spawn        tag "Spawn_Point": position and rotation only, on the ground
//   ParkedCars   "Parked car n": tag "Barrier", a solid box the size of the car, child "Body" with
//                the car's mesh ("car0".."car4") turned the way it faces (only when the map has any)
//   CheckPoints  tag "CheckPointParent" (only when the level has checkpoints), children "0", "1", ...
//                tagged "CheckPoint", each a trigger across the lane, 1 m above the ground with the
//                course's heading (a restarted car is put there), and two posts "Post L", "Post R"
//                (mesh "gatepost"): the two renderers a restart hides.
// A collider sits on an unscaled object and carries its size; a mesh sits on an object of its own
// whose scale stretches the mesh's design size (engine/render/MeshLibrary.h: ground, marking and
// wall are unit shapes, the others have sizes of their own), with the 0.7 taken out.
// A broken map file is logged line by line ("error: levels/level05.txt:14: ...") and replaced by a
// small open lot, so the scene still loads; a bad "file" argument fails the scene load.
#include "LevelMap.h"
#include "LotLook.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace kb::game {

class LevelSceneGenerator {
public:
    // The description of `map`, which LevelValidator must accept, dressed in `look`.
    static nlohmann::json describe(const LevelMap& map, const LotLook& look = LotLooks::plain());
    // What the "level" generator does with its arguments, reading files under `contentDir`.
    static nlohmann::json generate(const nlohmann::json& args, const std::string& contentDir, std::string& error);
    // The same, shared: a map file whose bytes are those of an earlier call gives that call's
    // description again without being parsed, checked or described (null on a bad argument).
    static std::shared_ptr<const nlohmann::json> generateShared(const nlohmann::json& args, const std::string& contentDir,
                                                               std::string& error);
    // The level used in place of a broken map file.
    static nlohmann::json fallback(int number, const LotLook& look = LotLooks::plain());
};

// Registers the "level" scene generator and LevelInfo, which it puts on every level object; files
// are read from the engine's content folder.
void registerLevelGenerator();

} // namespace kb::game
