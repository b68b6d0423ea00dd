/*
 * Drives a simulated car over a course with the autopilot and judges the drive, recording either a
 * clear or the reason it failed. runCourse makes one Run and calls go(), which plans from the
 * spawn and then repeats step() until the drive ends or the frames run out. In a step the pilot's
 * command moves the car first, and the checks then read its new pose in a fixed order: tracking,
 * fuel, outline and obstacles, pick-ups, bay. They share the fuel level, the taken flags and the
 * result, which are never reset, so a Run serves for one drive.
 */
#include "CourseRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kb::test {

namespace {
// Frames between parking and the clear screen, 1.5 s at 60 a second. parked() charges their fuel
// in one go instead of stepping through them.
constexpr int kClearDelayFrames = 90;

std::string where(const game::Pose& p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f) heading %.0f deg", static_cast<double>(p.x), static_cast<double>(p.z),
                  static_cast<double>(p.heading * 180.0f / game::kPi));
    return buf;
}

double d(float v) { return static_cast<double>(v); }

// One run, frame by frame: the pilot drives, the car moves, the referee looks.
class Run {
public:
    // The course, spec and options are kept by reference and must outlive the Run. The taken flags
    // start false, one for each item on the course.
    Run(const game::CourseLayout& course, const vehicle::CarSpec& spec, const RunOptions& options)
        : m_course(course), m_spec(spec), m_options(options),
          m_pilot(course, game::autopilot::CarDims::of(spec), options.pilot), m_car(spec, course.spawn, options.faults),
          m_coinTaken(course.coins.size()), m_canTaken(course.fuelCans.size()), m_cpTaken(course.checkpoints.size()) {}

    RunResult go() {
        if (!plan()) return m_r;
        // Frames count from 1, so a drive that ends in its first step reports one frame, and a
        // shoveAtFrame of 0 never comes up.
        for (int frame = 1; frame <= m_options.maxFrames; ++frame)
            if (step(frame)) return m_r;
        m_r.failure = "still driving after " + std::to_string(m_options.maxFrames) + " frames at " + where(m_car.pose());
        return m_r;
    }

private:
    bool plan();
    bool step(int frame); // true when the run is over
    void track(int frame, const DriveCommand& cmd);
    bool leftOrTouched(int frame);
    void pickUp(int frame);
    bool parked(int frame);
    void tracePlan() const;
    void traceTouch(const game::OrientedBox& box) const;

    const game::CourseLayout& m_course;
    const vehicle::CarSpec& m_spec;
    const RunOptions& m_options;
    game::autopilot::Autopilot m_pilot;
    KinematicCar m_car;
    RunResult m_r;
    std::vector<bool> m_coinTaken, m_canTaken, m_cpTaken;
    float m_fuel = 1;
    int m_lastRefill = 0;
};

bool Run::plan() {
    const auto& report = m_pilot.plan(m_course.spawn);
    m_r.planSeconds = report.seconds;
    if (!report.ok) {
        m_r.failure = "no plan: " + report.error;
        return false;
    }
    // These figures describe the first plan and are not updated if the pilot replans on the way.
    m_r.directionChanges = m_pilot.path().directionChanges();
    m_r.forwardMetres = m_pilot.path().forwardMetres();
    m_r.reverseMetres = m_pilot.path().reverseMetres();
    if (m_options.trace) tracePlan();
    m_pilot.planOn(m_options.worker);
    return true;
}

bool Run::step(int frame) {
    // Read before drive(), so that the frame is counted by the state the pilot was in when asked.
    // A planning frame is also a held one if the command is full brake with no throttle.
    const bool planning = m_pilot.planning();
    DriveCommand cmd = m_pilot.drive(m_car.pose(), m_car.speed(), m_options.dt);
    if (planning) {
        ++m_r.planningFrames;
        if (cmd.brake == 1 && cmd.throttle == 0) ++m_r.heldFrames;
    }
    m_car.step(cmd, m_options.dt);
    // The shove comes after the car's own movement and before the checks, so a push into a wall is
    // caught in this same frame.
    if (frame == m_options.shoveAtFrame) m_car.shove(m_options.shove);
    // The rate is per frame and does not depend on dt. Fuel is spent before pickUp(), so a can
    // reached as the tank empties comes too late: at a rate of 0.25 the run ends in frame 4 even
    // if the car touches a can there.
    m_fuel = std::max(0.0f, m_fuel - m_course.fuelRate);
    m_r.lowestFuel = std::min(m_r.lowestFuel, m_fuel);
    m_r.frames = frame;
    track(frame, cmd);
    if (m_fuel <= 0) {
        m_r.failure = "out of fuel at " + where(m_car.pose());
        return true;
    }
    if (leftOrTouched(frame)) return true;
    pickUp(frame);
    // Tested before finished(), so a pilot that stops on the trigger is judged by parked() and not
    // reported as stopping short.
    if (game::overlaps(m_car.body(), m_course.bay.trigger)) return parked(frame);
    if (m_pilot.finished()) {
        m_r.failure = "stopped at " + where(m_car.pose()) + " without touching the bay's trigger";
        return true;
    }
    return false;
}

// How far the rear axle is from the plan, at worst.
void Run::track(int frame, const DriveCommand& cmd) {
    game::Pose rear = game::autopilot::CarDims::of(m_spec).rearAxle(m_car.pose());
    float nearest2 = 1e18f;
    // The whole of the pilot's current path is searched, not only the part being driven, so where
    // the path passes close to itself the nearer stretch counts.
    for (const auto& seg : m_pilot.path().segments)
        for (size_t i = 0; i + 1 < seg.points.size(); ++i) {
            const auto& a = seg.points[i];
            const auto& b = seg.points[i + 1];
            float dx = b.x - a.x, dz = b.z - a.z, len2 = dx * dx + dz * dz;
            // Where the rear axle falls along the line from a to b, held to its ends; two equal
            // points give 0 and avoid dividing by zero. From (0, 0) to (10, 0), a rear axle at
            // (12, 1) gives 1.2, held to 1, and so a distance of about 2.24.
            float t = len2 > 0 ? std::clamp(((rear.x - a.x) * dx + (rear.z - a.z) * dz) / len2, 0.0f, 1.0f) : 0.0f;
            float ex = a.x + t * dx - rear.x, ez = a.z + t * dz - rear.z;
            nearest2 = std::min(nearest2, ex * ex + ez * ez);
        }
    const float nearest = std::sqrt(nearest2);
    m_r.worstTracking = std::max(m_r.worstTracking, nearest);
    if (m_options.trace)
        std::printf("T %d x %.2f z %.2f h %.1f v %.2f thr %.2f st %.2f br %.2f wheel %.2f err %.2f seg %zu xt %.2f\n", frame,
                    d(m_car.pose().x), d(m_car.pose().z), d(m_car.pose().heading * 57.3f), d(m_car.speed()), d(cmd.throttle),
                    d(cmd.steer), d(cmd.brake), d(m_car.wheel()), d(nearest), m_pilot.path().segments.size(), d(m_pilot.crossTrack()));
}

bool Run::leftOrTouched(int frame) {
    game::OrientedBox body = m_car.body();
    // The extents are those of the turned body, so a corner over the edge is enough even while the
    // centre is well inside. Touching the edge exactly is still in.
    if (body.x - body.extentX() < m_course.minX || body.x + body.extentX() > m_course.maxX ||
        body.z - body.extentZ() < m_course.minZ || body.z + body.extentZ() > m_course.maxZ) {
        m_r.failure = "left the course at " + where(m_car.pose());
        return true;
    }
    for (const auto& o : m_course.obstacles)
        if (game::overlaps(body, o.box)) {
            m_r.failure = "touched a barrier at " + where(m_car.pose()) + " in frame " + std::to_string(frame);
            if (m_options.trace) traceTouch(o.box);
            return true;
        }
    return false;
}

// Coins, cans (a full tank) and checkpoints, by overlap, each once.
void Run::pickUp(int frame) {
    game::OrientedBox body = m_car.body();
    for (size_t i = 0; i < m_course.coins.size(); ++i)
        if (!m_coinTaken[i] && game::overlaps(body, m_course.coins[i])) {
            m_coinTaken[i] = true;
            ++m_r.coins;
        }
    for (size_t i = 0; i < m_course.fuelCans.size(); ++i)
        if (!m_canTaken[i] && game::overlaps(body, m_course.fuelCans[i])) {
            m_canTaken[i] = true;
            ++m_r.refills;
            m_fuel = 1;
            // The longest stretch in frames on one tank, with the start counted as a refill at
            // frame 0. Cans at frames 400 and 1000 give stretches of 400 and 600, so 600 is kept.
            m_r.worstStretch = std::max(m_r.worstStretch, frame - m_lastRefill);
            m_lastRefill = frame;
        }
    for (size_t i = 0; i < m_course.checkpoints.size(); ++i)
        if (!m_cpTaken[i] && game::overlaps(body, m_course.checkpoints[i].trigger)) {
            m_cpTaken[i] = true;
            m_r.checkpointOrder.push_back(m_course.checkpoints[i].number);
        }
}

// The body touches the bay's trigger: cleared if all of it is in the bay, facing the right way, with
// fuel left for the 1.5 s before the clear screen.
bool Run::parked(int frame) {
    const auto& bay = m_course.bay;
    game::OrientedBox body = m_car.body();
    game::Pose p = m_car.pose();
    float facing = p.fx() * std::sin(bay.area.heading) + p.fz() * std::cos(bay.area.heading);
    // Judged in the first frame the trigger is touched: a car still partly outside the bay fails
    // at once, with no chance to straighten up.
    if (!bay.area.containsBox(body, 0.05f)) {
        m_r.failure = "touched the bay's trigger from outside the bay at " + where(p);
        return true;
    }
    // A negative facing counts as out, which is what a reversing bay wants. With reverse true,
    // -0.98 passes and 0.98 fails; with reverse false it is the other way round.
    if ((facing < 0) != bay.reverse) {
        m_r.failure = std::string("parked facing ") + (facing < 0 ? "out" : "in") + " in a bay for " +
                      (bay.reverse ? "reversing" : "driving") + " into";
        return true;
    }
    m_r.cleared = true;
    m_r.worstStretch = std::max(m_r.worstStretch, frame + kClearDelayFrames - m_lastRefill);
    // At a rate of 0.001 the wait costs 0.09 of a tank, so parking with 0.08 left comes to 0 and
    // the clear is withdrawn below.
    m_r.fuelAtClear = std::max(0.0f, m_fuel - kClearDelayFrames * m_course.fuelRate);
    m_r.lowestFuel = std::min(m_r.lowestFuel, m_r.fuelAtClear);
    m_r.replans = m_pilot.replans();
    m_r.planSeconds = m_pilot.report().seconds;
    if (m_r.fuelAtClear <= 0) {
        m_r.cleared = false;
        m_r.failure = "ran out of fuel before the clear screen";
    }
    return true;
}

void Run::tracePlan() const {
    for (const auto& seg : m_pilot.path().segments) {
        std::printf("SEG dir %d\n", seg.direction);
        for (const auto& pt : seg.points)
            std::printf("P %.2f %.2f %.1f k %.3f gap %.2f stop %d\n", d(pt.x), d(pt.z), d(pt.heading * 57.3f), d(pt.curvature),
                        d(pt.gap), pt.stop);
    }
}

void Run::traceTouch(const game::OrientedBox& box) const {
    std::printf("HIT box %.2f %.2f hw %.2f hl %.2f h %.2f\n", d(box.x), d(box.z), d(box.halfWidth), d(box.halfLength), d(box.heading));
    // Needs a path with at least one point. The replan count beside it tells whether this start
    // belongs to the first plan or a later one; the loop below then prints just the points within
    // 5 m of the car.
    const auto& f0 = m_pilot.path().segments.front().points.front();
    std::printf("FIRST %.2f %.2f %.1f replans %d\n", d(f0.x), d(f0.z), d(f0.heading * 57.3f), m_pilot.replans());
    for (const auto& seg : m_pilot.path().segments)
        for (const auto& pt : seg.points)
            if (std::hypot(pt.x - m_car.pose().x, pt.z - m_car.pose().z) < 5)
                std::printf("NOW %d %.2f %.2f %.1f k %.3f gap %.2f stop %d\n", seg.direction, d(pt.x), d(pt.z), d(pt.heading * 57.3f),
                            d(pt.curvature), d(pt.gap), pt.stop);
}

} // namespace

RunResult runCourse(const game::CourseLayout& course, const vehicle::CarSpec& spec, const RunOptions& options) {
    // The Run lasts until the end of this statement, within the life of the arguments it refers
    // to, and the result is handed back by value.
    return Run(course, spec, options).go();
}

} // namespace kb::test
