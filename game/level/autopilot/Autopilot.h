#pragma once
// The autopilot: plans a course for one car and drives it there, one frame at a time.
//
//   std::vector<Diagnostic> problems;
//   auto course = LevelGeometry::load(contentDir + "/levels/level05.txt", "levels/level05.txt", problems);
//   Autopilot pilot(*course, CarDims::of(vehicle::kCarSpecs[car]));
//   if (!pilot.plan(spawnPose).ok) ...             // a few milliseconds to a second
//   every frame: input().driveOverride = pilot.drive(pose, speed, dt);
//
// Poses are the car's centre in the level's frame (world position minus the level object's
// position; the level object is not rotated), heading as in OrientedBox.h: 0 along +z, growing
// to the right. `speed` is signed along the car's heading, m/s. The output is all the autopilot
// does: throttle (its sign the direction of travel), steer (+1 full right) and brake. It ends
// stopped inside the bay, which the game sees as the car touching the bay's trigger on the way.
// A car heading into the bay askew, so that it would touch a side on the straight in, stops and
// plans the way in again. Small errors add up over a manoeuvre, so at each stop to change direction the autopilot plans
// the rest again from where the car really is when that is off the plan; and when the car strays
// more than 1.5 m from the plan (a bump, a slide) it stops and plans again.
#include "CarDims.h"
#include "CollisionMap.h"
#include "CoursePlanner.h"
#include "PathFollower.h"

#include "game/level/maps/CourseLayout.h"

namespace kb::game::autopilot {

struct AutopilotOptions {
    PlannerOptions planner;
    FollowerOptions follower;
    int maxReplans = 30;
    int replansPerStop = 3; // at stops to change direction, on the way to one route stop
    // At a stop to change direction, plan again from where the car is when it is this far from
    // where the plan wanted it (metres, radians).
    float replanOffset = 0.25f;
    float replanHeading = 0.1f;
    // On the straight into the bay, within this many metres of the end, a car whose line would not
    // keep it inside the bay stops and plans the way in again.
    float bayCheck = 2.5f;
};

class Autopilot {
public:
    Autopilot(CourseLayout course, const CarDims& car, AutopilotOptions options = {});
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;

    // Plans from `start` (the car's centre), through course().route[firstStop] onwards: 0 from the
    // spawn; after a restart on checkpoint n, the stop after that checkpoint's.
    const PlanReport& plan(const Pose& start, size_t firstStop = 0);
    DriveCommand drive(const Pose& pose, float speed, float dt);

    bool finished() const { return m_follower.finished(); }
    const Path& path() const { return m_follower.path(); }
    const PlanReport& report() const { return m_report; }
    int replans() const { return m_replans; }
    float crossTrack() const { return m_follower.crossTrack(); }
    const CourseLayout& course() const { return m_course; }
    const CarDims& car() const { return m_car; }

private:
    bool headingOffTheBay(const Pose& pose) const;

    CourseLayout m_course;
    CarDims m_car;
    AutopilotOptions m_options;
    CollisionMap m_map;
    CoursePlanner m_planner;
    PathFollower m_follower;
    PlanReport m_report;
    int m_replans = 0;
    bool m_realign = false;
    int m_replanStop = -1;
    int m_replansHere = 0;
};

} // namespace kb::game::autopilot
