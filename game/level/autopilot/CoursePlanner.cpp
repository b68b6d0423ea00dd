#include "CoursePlanner.h"

#include "GoalDistance.h"
#include "ReedsShepp.h"

#include <chrono>
#include <cmath>

namespace kb::game::autopilot {

namespace {
constexpr float kGateHeadingTolerance = 1.05f; // about 60 degrees either side of the course's heading
constexpr float kFuelReach = 0.9f;             // centre this close to a can: the body surely covers it
constexpr float kPastTouch = 0.4f;
constexpr float kTriggerClearance = 0.5f;             // drive on past the bay's first touch, so the car stops beyond it
} // namespace

CoursePlanner::CoursePlanner(const CourseLayout& course, const CollisionMap& map, const CarDims& car, PlannerOptions options)
    : m_course(course), m_map(map), m_car(car), m_options(options) {}

LegGoal CoursePlanner::goalFor(const RouteStop& stop) const {
    LegGoal g;
    switch (stop.kind) {
    case RouteStop::Checkpoint: {
        const auto& cp = m_course.checkpoints[static_cast<size_t>(stop.index)];
        g.kind = LegGoal::Pass;
        g.region = cp.trigger;
        g.heading = cp.pose.heading;
        g.headingTolerance = kGateHeadingTolerance;
        g.direction = 1;
        break;
    }
    case RouteStop::Fuel: {
        const auto& can = m_course.fuelCans[static_cast<size_t>(stop.index)];
        g.kind = LegGoal::Pass;
        g.region = {can.x, can.z, 0, kFuelReach, kFuelReach};
        break;
    }
    case RouteStop::Bay:
        g.kind = LegGoal::Park;
        g.direction = m_course.bay.reverse ? -1 : 1;
        {
            // Short of the parked pose by the straight approach, on the bay's axis.
            Pose parked = m_course.bay.parked(m_car.length);
            float back = -static_cast<float>(g.direction) * g.approach;
            Pose staging{parked.x + parked.fx() * back, parked.z + parked.fz() * back, parked.heading};
            g.park = m_car.rearAxle(staging);
            g.region = OrientedBox::around(staging, 0.3f, 0.3f);
        }
        g.bay = m_course.bay.area;
        g.trigger = m_course.bay.trigger;
        break;
    }
    return g;
}

PlanReport CoursePlanner::plan(const Pose& startCentre, size_t firstStop, int moving, Path& out) const {
    auto started = std::chrono::steady_clock::now();
    PlanReport report;
    out = Path{};
    float planSteer = m_car.maxSteer * m_options.steerFraction;
    HybridAStar coarse(m_map, m_car, planSteer, m_options.margin, m_options.costs);
    HybridAStar tight(m_map, m_car, planSteer, m_options.tightMargin, m_options.costs);
    HybridAStar fine(m_map, m_car, planSteer, m_options.fineMargin, m_options.costs);
    GoalDistance guide(m_map, m_car.width / 2);

    Pose rear = m_car.rearAxle(startCentre);
    int direction = moving;
    // The bay's trigger ends the level: keep well clear of it until the last straight into the bay.
    std::vector<OrientedBox> keepFinish{m_course.bay.trigger.grown(kTriggerClearance)};

    for (size_t s = firstStop; s < m_course.route.size(); ++s) {
        const RouteStop& stop = m_course.route[s];
        LegGoal goal = goalFor(stop);
        guide.compute(goal.region);
        const auto& keepOut = keepFinish;
        LegResult leg = coarse.plan(rear, direction, goal, guide, m_options.coarse, keepOut);
        report.expansions += leg.expansions;
        ++report.legs;
        if (!leg.ok || leg.gearChanges > m_options.gearChangesBeforeFine) {
            LegResult closer = tight.plan(rear, direction, goal, guide, m_options.coarse, keepOut);
            report.expansions += closer.expansions;
            if (closer.ok && (!leg.ok || closer.gearChanges < leg.gearChanges)) leg = std::move(closer);
        }
        if (!leg.ok || leg.gearChanges > m_options.gearChangesBeforeFine) {
            LegResult better = fine.plan(rear, direction, goal, guide, m_options.fine, keepOut);
            report.expansions += better.expansions;
            ++report.fineLegs;
            if (better.ok && (!leg.ok || better.cost < leg.cost)) leg = std::move(better);
        }
        if (!leg.ok) {
            const char* what = stop.kind == RouteStop::Checkpoint ? "checkpoint " : stop.kind == RouteStop::Fuel ? "fuel can " : "the bay";
            report.error = std::string("no way found to ") + what + (stop.kind == RouteStop::Bay ? "" : std::to_string(stop.index));
            report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            return report;
        }
        for (auto lp : leg.points) {
            lp.point.stop = static_cast<int>(s);
            out.append(lp.point, lp.direction);
        }
        const LegPoint& last = leg.points.back();
        rear = {last.point.x, last.point.z, last.point.heading};
        direction = last.direction;
        if (stop.kind == RouteStop::Bay) {
            // Carry on a little past the touch: the car stops when it touches, whatever the follower thinks.
            Pose p = rear;
            for (int i = 1; i <= 4; ++i) {
                Pose q = ReedsShepp::advance(rear, last.point.curvature, static_cast<float>(direction) * kPastTouch * static_cast<float>(i) / 4);
                if (m_map.collides(m_car.footprint(q, 0.02f))) break;
                p = q;
                out.append({p.x, p.z, p.heading, last.point.curvature, static_cast<int>(s)}, direction);
            }
        }
    }
    // How close each point runs to a wall, for the follower's speed.
    for (auto& seg : out.segments)
        for (auto& pt : seg.points) {
            // Sideways: along the centre line, short of the ends by half the width.
            Pose c = m_car.centre({pt.x, pt.z, pt.heading});
            float half = std::max(0.0f, m_car.length / 2 - m_car.width / 2);
            float gap = 1e9f;
            for (int i = 0; i <= 4; ++i) {
                float along = -half + half * static_cast<float>(i) / 2;
                gap = std::min(gap, m_map.clearance(c.x + c.fx() * along, c.z + c.fz() * along) - m_car.width / 2);
            }
            pt.gap = std::max(0.0f, gap);
        }
    report.ok = true;
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return report;
}

} // namespace kb::game::autopilot
