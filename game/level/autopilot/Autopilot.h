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
//
// It plans again from where the car is when the plan no longer fits: a car heading into the bay
// askew, so that it would touch a side on the straight in, stops and plans the way in again; at
// each stop to change direction it plans the rest of that leg again when the car is off the plan
// (small errors add up over a manoeuvre); and a car that strays more than 1.5 m from the plan (a
// bump, a slide) stops and plans again. Those plans are made at once, in the call that needs them,
// or, after planOn(worker), on the worker's thread: drive() then holds the brakes (and the wheel)
// until the worker hands the plan over.
#include "CarDims.h"
#include "CollisionMap.h"
#include "CoursePlanner.h"
#include "PathFollower.h"
#include "PlanWorker.h"

#include "game/level/maps/CourseLayout.h"

#include <memory>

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
    // How an AutopilotDriver's worker hands plans over (PlanWorker.h).
    PlanSchedule schedule;
};

class Autopilot {
public:
    // `work` counts the collision map's making (see PlanWork.h).
    Autopilot(CourseLayout course, const CarDims& car, AutopilotOptions options = {}, PlanWork* work = nullptr);
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;
    ~Autopilot();

    // Plans from `start` (the car's centre), through course().route[firstStop] onwards: 0 from the
    // spawn; after a restart on checkpoint n, the stop after that checkpoint's. Always at once.
    const PlanReport& plan(const Pose& start, size_t firstStop = 0, PlanWork* work = nullptr);
    // Later plans go to `worker` (null: made at once again). The worker outlives this pilot or is
    // handed another before it goes.
    void planOn(PlanWorker* worker) { m_worker = worker; }
    DriveCommand drive(const Pose& pose, float speed, float dt);

    bool finished() const { return m_follower.finished(); }
    // A plan asked for and not handed over yet.
    bool planning() const { return m_pending != nullptr; }
    const Path& path() const { return m_follower.path(); }
    const PlanReport& report() const { return m_report; }
    int replans() const { return m_replans; }
    float crossTrack() const { return m_follower.crossTrack(); }
    const CourseLayout& course() const { return m_planning->course; }
    const CarDims& car() const { return m_car; }

private:
    // What plans are made from: the course, its collision map and the planner over them. Shared with
    // the jobs on a worker, which may outlive this pilot.
    struct Planning {
        Planning(CourseLayout c, const CarDims& car, const PlannerOptions& options, PlanWork* work)
            : course(std::move(c)), map(course, 0.1f, work), planner(course, map, car, options) {}
        CourseLayout course;
        CollisionMap map;
        CoursePlanner planner;
    };
    // A plan asked for in drive(): afresh for what is left of the course, or back onto the plan.
    struct Request {
        bool rejoin = false;
        Pose from;
        size_t stop = 0;
        Path old;
        size_t segment = 0;
    };
    struct Outcome {
        PlanReport report;
        Path path;
    };
    static Outcome make(const Planning& planning, const Request& request, PlanWork* work);

    bool headingOffTheBay(const Pose& pose) const;
    bool planAfresh(const Pose& pose);
    void maybeRejoin(const Pose& pose);
    void request(Request request);
    void adopt(const Request& request, Outcome outcome);
    DriveCommand hold() const { return {0, m_lastCommand.steer, 1}; }

    std::shared_ptr<const Planning> m_planning;
    CarDims m_car;
    AutopilotOptions m_options;
    PathFollower m_follower;
    PlanReport m_report;
    PlanWorker* m_worker = nullptr;
    // The plan on its way, and what it was asked for.
    std::shared_ptr<Outcome> m_pending;
    std::shared_ptr<PlanWork> m_pendingWork;
    Request m_pendingRequest;
    DriveCommand m_lastCommand{0, 0, 1};
    int m_replans = 0;
    bool m_realign = false;
    int m_replanStop = -1;
    int m_replansHere = 0;
};

} // namespace kb::game::autopilot
