#include "CourseRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kb::test {

namespace {
constexpr int kClearDelayFrames = 90;

std::string where(const game::Pose& p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f) heading %.0f deg", static_cast<double>(p.x), static_cast<double>(p.z),
                  static_cast<double>(p.heading * 180.0f / game::kPi));
    return buf;
}
} // namespace

RunResult runCourse(const game::CourseLayout& course, const vehicle::CarSpec& spec, const RunOptions& options) {
    RunResult r;
    game::autopilot::Autopilot pilot(course, game::autopilot::CarDims::of(spec), options.pilot);
    const auto& plan = pilot.plan(course.spawn);
    r.planSeconds = plan.seconds;
    if (!plan.ok) {
        r.failure = "no plan: " + plan.error;
        return r;
    }
    r.directionChanges = pilot.path().directionChanges();
    r.forwardMetres = pilot.path().forwardMetres();
    r.reverseMetres = pilot.path().reverseMetres();

    if (options.trace)
        for (const auto& seg : pilot.path().segments) {
            std::printf("SEG dir %d\n", seg.direction);
            for (const auto& pt : seg.points)
                std::printf("P %.2f %.2f %.1f k %.3f gap %.2f stop %d\n", static_cast<double>(pt.x), static_cast<double>(pt.z),
                            static_cast<double>(pt.heading * 57.3f), static_cast<double>(pt.curvature), static_cast<double>(pt.gap), pt.stop);
        }
    pilot.planOn(options.worker);
    KinematicCar car(spec, course.spawn, options.faults);
    std::vector<bool> coinTaken(course.coins.size()), canTaken(course.fuelCans.size()), cpTaken(course.checkpoints.size());
    float fuel = 1;
    int lastRefill = 0;
    for (int frame = 1; frame <= options.maxFrames; ++frame) {
        const bool planning = pilot.planning();
        DriveCommand cmd = pilot.drive(car.pose(), car.speed(), options.dt);
        if (planning) {
            ++r.planningFrames;
            if (cmd.brake == 1 && cmd.throttle == 0) ++r.heldFrames;
        }
        car.step(cmd, options.dt);
        if (frame == options.shoveAtFrame) car.shove(options.shove);
        fuel = std::max(0.0f, fuel - course.fuelRate);
        r.lowestFuel = std::min(r.lowestFuel, fuel);
        r.frames = frame;
        {
            game::Pose rear = game::autopilot::CarDims::of(spec).rearAxle(car.pose());
            float nearest = 1e9f;
            for (const auto& seg : pilot.path().segments)
                for (size_t i = 0; i + 1 < seg.points.size(); ++i) {
                    const auto& a = seg.points[i];
                    const auto& b = seg.points[i + 1];
                    float dx = b.x - a.x, dz = b.z - a.z, len2 = dx * dx + dz * dz;
                    float t = len2 > 0 ? std::clamp(((rear.x - a.x) * dx + (rear.z - a.z) * dz) / len2, 0.0f, 1.0f) : 0.0f;
                    nearest = std::min(nearest, std::hypot(a.x + t * dx - rear.x, a.z + t * dz - rear.z));
                }
            r.worstTracking = std::max(r.worstTracking, nearest);
            if (options.trace)
                std::printf("T %d x %.2f z %.2f h %.1f v %.2f thr %.2f st %.2f br %.2f wheel %.2f err %.2f seg %zu xt %.2f\n", frame,
                            static_cast<double>(car.pose().x), static_cast<double>(car.pose().z),
                            static_cast<double>(car.pose().heading * 57.3f), static_cast<double>(car.speed()),
                            static_cast<double>(cmd.throttle), static_cast<double>(cmd.steer), static_cast<double>(cmd.brake),
                            static_cast<double>(car.wheel()), static_cast<double>(nearest), pilot.path().segments.size(), static_cast<double>(pilot.crossTrack()));
        }
        if (fuel <= 0) {
            r.failure = "out of fuel at " + where(car.pose());
            return r;
        }
        game::OrientedBox body = car.body();
        if (body.x - body.extentX() < course.minX || body.x + body.extentX() > course.maxX ||
            body.z - body.extentZ() < course.minZ || body.z + body.extentZ() > course.maxZ) {
            r.failure = "left the course at " + where(car.pose());
            return r;
        }
        for (const auto& o : course.obstacles)
            if (game::overlaps(body, o.box)) {
                r.failure = "touched a barrier at " + where(car.pose()) + " in frame " + std::to_string(frame);
                if (options.trace) {
                    std::printf("HIT box %.2f %.2f hw %.2f hl %.2f h %.2f\n", static_cast<double>(o.box.x), static_cast<double>(o.box.z),
                                static_cast<double>(o.box.halfWidth), static_cast<double>(o.box.halfLength), static_cast<double>(o.box.heading));
                    const auto& f0 = pilot.path().segments.front().points.front();
                    std::printf("FIRST %.2f %.2f %.1f replans %d\n", static_cast<double>(f0.x), static_cast<double>(f0.z),
                                static_cast<double>(f0.heading * 57.3f), pilot.replans());
                    for (const auto& seg : pilot.path().segments)
                        for (const auto& pt : seg.points)
                            if (std::hypot(pt.x - car.pose().x, pt.z - car.pose().z) < 5)
                                std::printf("NOW %d %.2f %.2f %.1f k %.3f gap %.2f stop %d\n", seg.direction, static_cast<double>(pt.x),
                                            static_cast<double>(pt.z), static_cast<double>(pt.heading * 57.3f), static_cast<double>(pt.curvature),
                                            static_cast<double>(pt.gap), pt.stop);
                }
                return r;
            }
        for (size_t i = 0; i < course.coins.size(); ++i)
            if (!coinTaken[i] && game::overlaps(body, course.coins[i])) {
                coinTaken[i] = true;
                ++r.coins;
            }
        for (size_t i = 0; i < course.fuelCans.size(); ++i)
            if (!canTaken[i] && game::overlaps(body, course.fuelCans[i])) {
                canTaken[i] = true;
                ++r.refills;
                fuel = 1;
                r.worstStretch = std::max(r.worstStretch, frame - lastRefill);
                lastRefill = frame;
            }
        for (size_t i = 0; i < course.checkpoints.size(); ++i)
            if (!cpTaken[i] && game::overlaps(body, course.checkpoints[i].trigger)) {
                cpTaken[i] = true;
                r.checkpointOrder.push_back(course.checkpoints[i].number);
            }
        if (game::overlaps(body, course.bay.trigger)) {
            const auto& bay = course.bay;
            game::Pose p = car.pose();
            float facing = p.fx() * std::sin(bay.area.heading) + p.fz() * std::cos(bay.area.heading);
            if (!bay.area.containsBox(body, 0.05f)) {
                r.failure = "touched the bay's trigger from outside the bay at " + where(p);
                return r;
            }
            if ((facing < 0) != bay.reverse) {
                r.failure = std::string("parked facing ") + (facing < 0 ? "out" : "in") + " in a bay for " +
                            (bay.reverse ? "reversing" : "driving") + " into";
                return r;
            }
            r.cleared = true;
            r.worstStretch = std::max(r.worstStretch, frame + kClearDelayFrames - lastRefill);
            r.fuelAtClear = std::max(0.0f, fuel - kClearDelayFrames * course.fuelRate);
            r.lowestFuel = std::min(r.lowestFuel, r.fuelAtClear);
            r.replans = pilot.replans();
            r.planSeconds = pilot.report().seconds;
            if (r.fuelAtClear <= 0) {
                r.cleared = false;
                r.failure = "ran out of fuel before the clear screen";
            }
            return r;
        }
        if (pilot.finished()) {
            r.failure = "stopped at " + where(car.pose()) + " without touching the bay's trigger";
            return r;
        }
    }
    r.failure = "still driving after " + std::to_string(options.maxFrames) + " frames at " + where(car.pose());
    return r;
}

} // namespace kb::test
