#pragma once
// A level laid out in world metres, in the level object's own frame: x east, z north, y up, the
// origin at the level object's position (the middle of the map), the ground's top at y = 0.
// This is the size the player sees: the level object is built at 1/0.7 of it and scaled by 0.7
// when the level starts. The autopilot drives on this; the scene generator builds from it.
#include "LevelMap.h"
#include "LevelRoutes.h"
#include "OrientedBox.h"

#include <string>
#include <vector>

namespace kb::game {

struct Obstacle {
    OrientedBox box;
    float height = 0;
    Ground kind = Ground::Wall;
};

struct CheckpointLayout {
    int number = 0;
    Pose pose;            // the gate's middle, facing the way the course goes: a restarted car stands here
    OrientedBox trigger;  // spans the lane
};

struct BayLayout {
    OrientedBox area;     // the bay's two cells; its heading points into the bay, from the open end
    OrientedBox trigger;  // near the closed end: touched only once a car is all inside
    bool reverse = false; // to be entered backwards: the parked car faces out

    // Where a car of `length` stops: its leading end just past the trigger's near face.
    Pose parked(float length) const;
};

// A parked car standing in its stall (ParkedCars.h): solid, tagged "Barrier" like the walls.
struct ParkedCarLayout {
    OrientedBox box;      // its body; the heading is the way its nose points
    float height = 0;
    int model = 0;        // which of the five cars (vehicle::kCarSpecs, meshes "car0".."car4")
    int variant = 0;      // picks its paint; the same stall always gets the same
    bool besideBay = false;
};

struct CourseLayout {
    int number = 0;
    std::string title;
    float fuelRate = 0;
    float minX = 0, minZ = 0, maxX = 0, maxZ = 0; // the map's outline; nothing outside is ground
    std::vector<Obstacle> obstacles;              // everything tagged "Barrier", parked cars last
    std::vector<ParkedCarLayout> parkedCars;      // the same cars as the obstacles of kind ParkedCar
    Pose spawn;                                   // on the ground; the game lifts the car 1 m
    std::vector<CheckpointLayout> checkpoints;    // by number
    std::vector<OrientedBox> coins;
    std::vector<OrientedBox> fuelCans;
    BayLayout bay;
    // Checkpoints in order with the fuel cans where the course passes them, then the bay.
    std::vector<RouteStop> route;
};

} // namespace kb::game
