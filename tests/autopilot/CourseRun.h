#pragma once
// Drives one car round one course with the autopilot and a KinematicCar, refereeing as the game
// does: a barrier touched fails, an empty tank fails, coins, fuel cans and checkpoints are picked
// up by overlap, the bay's trigger ends the run. Fuel keeps draining for the 1.5 s before the
// clear screen.
#include "KinematicCar.h"

#include "game/level/autopilot/Autopilot.h"
#include "game/level/maps/CourseLayout.h"

#include <string>
#include <vector>

namespace kb::test {

struct RunResult {
    bool cleared = false;
    std::string failure;
    int frames = 0;            // spawn to the bay's trigger
    float fuelAtClear = 0;     // share of a tank when the clear screen comes up
    float lowestFuel = 1;      // the least the tank held at any moment of the run
    int coins = 0;
    int refills = 0;
    std::vector<int> checkpointOrder; // numbers, in the order first touched
    double planSeconds = 0;
    int directionChanges = 0;
    int replans = 0;
    float forwardMetres = 0, reverseMetres = 0;
    float worstTracking = 0;   // metres between the rear axle and the planned path, at worst
    int worstStretch = 0;      // most frames between refills (or the start, or the clear screen)
    int planningFrames = 0;    // frames that began with a plan on its way (a worker's)
    int heldFrames = 0;        // of those, the frames the pilot held the car with the brakes
};

struct RunOptions {
    CarFaults faults;
    // The searches stop only at their expansion limits (the defaults; a time cap would make the
    // outcome depend on how busy the machine is).
    game::autopilot::AutopilotOptions pilot = untimed();
    static game::autopilot::AutopilotOptions untimed() { return {}; }
    // Plans after the first on this worker, as in the game (null: made at once, in the frame).
    game::autopilot::PlanWorker* worker = nullptr;
    int maxFrames = 60 * 300;
    // Prints the plan, every frame (pose, speed, command, wheel, distance off the plan) and, on a
    // touch, the barrier and the plan nearby: for working on a level or on the autopilot.
    bool trace = false;
    // A knock from outside at this frame: the car is moved and turned by (x, z, heading).
    int shoveAtFrame = -1;
    game::Pose shove;
    float dt = 1.0f / 60.0f;
};

RunResult runCourse(const game::CourseLayout& course, const vehicle::CarSpec& spec, const RunOptions& options = {});

} // namespace kb::test
