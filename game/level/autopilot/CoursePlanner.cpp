/*
 * Builds a drivable path by chaining searches. Each route stop becomes a goal, each goal gets one
 * leg, and the pose and direction at the end of a leg start the next. A full plan walks the route
 * from a given stop; a rejoin searches a single leg to a pose on an older plan and copies the
 * remainder. One distance guide serves a whole call and is refilled for every leg. Wall gaps are
 * filled in last, over the finished path.
 */
#include "CoursePlanner.h"

#include "GoalDistance.h"
#include "ReedsShepp.h"

#include <chrono>
#include <cmath>

namespace kb::game::autopilot {

namespace {
constexpr float kGateHeadingTolerance = 1.05f; // about 60 degrees either side of the course's heading
constexpr float kFuelReach = 0.9f;             // centre this close to a can: the body surely covers it
constexpr float kPastTouch = 0.4f;             // drive on past the bay's first touch, so the car stops beyond it
constexpr float kTriggerClearance = 0.5f;      // kept between the body and the bay's trigger before the last straight
} // namespace

CoursePlanner::CoursePlanner(const CourseLayout& course, const CollisionMap& map, const CarDims& car, PlannerOptions options)
    : m_course(course), m_map(map), m_car(car), m_options(options) {}

// Looks up clearance at twelve points of the outline: five along each side, corners included, and
// the middle of the front and rear ends. The map returns lower bounds, so the stored gap errs
// towards too small.
void CoursePlanner::annotateGaps(Path& path) const {
    // Round the body's outline: corners swing out in turns, so the centre line alone misses them.
    for (auto& seg : path.segments)
        for (auto& pt : seg.points) {
            // Path points are rear-axle poses; footprint() turns one into the body's box, whose x
            // and z are the body's centre.
            OrientedBox body = m_car.footprint({pt.x, pt.z, pt.heading});
            float sn = std::sin(body.heading), cs = std::cos(body.heading);
            float gap = 1e9f;
            for (float a : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f})
                for (float b : {-1.0f, 1.0f}) {
                    // In this frame forward is (sn, cs) and sideways is (cs, -sn), so heading 0
                    // points along +z.
                    float along = a * body.halfLength, across = b * body.halfWidth;
                    gap = std::min(gap, m_map.clearance(body.x + sn * along + cs * across, body.z + cs * along - sn * across));
                }
            for (float a : {-1.0f, 1.0f}) gap = std::min(gap, m_map.clearance(body.x + sn * a * body.halfLength, body.z + cs * a * body.halfLength));
            pt.gap = std::max(0.0f, gap);
        }
}

// `stop.index` is used unchecked, so it must be a valid index into the list its kind names. A bay
// stop doesn't use it.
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
        // A square 1.8 m across, centred on the can and tested against the body's centre. Heading
        // and direction keep LegGoal's defaults.
        g.region = {can.x, can.z, 0, kFuelReach, kFuelReach};
        break;
    }
    case RouteStop::Bay:
        g.kind = LegGoal::Park;
        g.direction = m_course.bay.reverse ? -1 : 1;
        {
            // Short of the parked pose by the straight approach, on the bay's axis.
            Pose parked = m_course.bay.parked(m_car.length);
            // A forward bay gives -approach, so the staging pose lies behind the parked one; a
            // reverse bay gives +approach, so the car stages ahead of it and backs in.
            float back = -static_cast<float>(g.direction) * g.approach;
            Pose staging{parked.x + parked.fx() * back, parked.z + parked.fz() * back, parked.heading};
            // The search compares rear axles with `park`, while the guide measures for the car's
            // centre, so the region is built round the staging centre instead.
            g.park = m_car.rearAxle(staging);
            g.region = OrientedBox::around(staging, 0.3f, 0.3f);
        }
        g.bay = m_course.bay.area;
        g.trigger = m_course.bay.trigger;
        break;
    }
    return g;
}

// Runs up to three searches and keeps one result. The report's expansions include the searches
// whose result is dropped, so they measure effort, not the length of the chosen leg.
LegResult CoursePlanner::planLeg(const Pose& rear, int direction, const LegGoal& goal, GoalDistance& guide,
                                  PlanReport& report, PlanWork* work) const {
    float planSteer = m_car.maxSteer * m_options.steerFraction;
    HybridAStar coarse(m_map, m_car, planSteer, m_options.margin, m_options.costs);
    HybridAStar tight(m_map, m_car, planSteer, m_options.tightMargin, m_options.costs);
    HybridAStar fine(m_map, m_car, planSteer, m_options.fineMargin, m_options.costs);
    // The bay's trigger ends the level: keep well clear of it until the last straight into the bay.
    std::vector<OrientedBox> keepOut{m_course.bay.trigger.grown(kTriggerClearance)};
    // Must come before the searches: all three read their heuristic from this one guide.
    guide.compute(goal.region, work);
    LegResult leg = coarse.plan(rear, direction, goal, guide, m_options.coarse, keepOut, work);
    report.expansions += leg.expansions;
    ++report.legs;
    // With the default limit of 4, a leg with 4 changes of direction is kept and one with 5 is
    // searched again.
    if (!leg.ok || leg.gearChanges > m_options.gearChangesBeforeFine) {
        LegResult closer = tight.plan(rear, direction, goal, guide, m_options.coarse, keepOut, work);
        report.expansions += closer.expansions;
        // The tighter margin has to earn its place: it replaces a working leg only with strictly
        // fewer changes of direction. The fine search below is judged on cost instead.
        if (closer.ok && (!leg.ok || closer.gearChanges < leg.gearChanges)) leg = std::move(closer);
    }
    if (!leg.ok || leg.gearChanges > m_options.gearChangesBeforeFine) {
        LegResult better = fine.plan(rear, direction, goal, guide, m_options.fine, keepOut, work);
        report.expansions += better.expansions;
        ++report.fineLegs;
        if (better.ok && (!leg.ok || better.cost < leg.cost)) leg = std::move(better);
    }
    return leg;
}

// `out` must not be the same object as `old`: it is cleared while `old` is still being read. When
// the search itself fails, `out` is left untouched.
PlanReport CoursePlanner::rejoin(const Pose& startCentre, const Path& old, size_t segment, Path& out, PlanWork* work) const {
    auto started = std::chrono::steady_clock::now();
    PlanReport report;
    if (segment >= old.segments.size() || old.segments[segment].points.empty()) {
        report.error = "nothing to rejoin";
        return report;
    }
    int stop = old.segments[segment].points.front().stop;
    // A negative stop falls back to planning from the route's first stop. The new plan treats the
    // car as standing.
    if (stop < 0 || static_cast<size_t>(stop) >= m_course.route.size() || m_course.route[static_cast<size_t>(stop)].kind == RouteStop::Bay)
        return plan(startCentre, static_cast<size_t>(std::max(stop, 0)), 0, out, work);
    // Where this leg ends on the old plan.
    size_t endSeg = segment, endPt = 0;
    // No early exit, so the last match wins: a leg that changes direction spans several segments,
    // and its end is in the last of them.
    for (size_t s = segment; s < old.segments.size(); ++s)
        for (size_t i = 0; i < old.segments[s].points.size(); ++i)
            if (old.segments[s].points[i].stop == stop) {
                endSeg = s;
                endPt = i;
            }
    const PathPoint& q = old.segments[endSeg].points[endPt];
    LegGoal goal;
    // Reach asks for the pose alone, without the straight run into the bay that Park adds.
    goal.kind = LegGoal::Reach;
    goal.park = {q.x, q.z, q.heading};
    // Arriving in the old segment's direction lets the copied remainder carry on without an extra
    // change of direction.
    goal.direction = old.segments[endSeg].direction;
    goal.region = OrientedBox::around(m_car.centre(goal.park), 0.3f, 0.3f);
    GoalDistance guide(m_map, m_car.width / 2, 0.5f, work);
    LegResult leg = planLeg(m_car.rearAxle(startCentre), 0, goal, guide, report, work);
    if (!leg.ok) {
        report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        report.error = "no way back onto the plan";
        return report;
    }
    out = Path{};
    // The search leaves every point's stop at 0, so the real one is written in here.
    for (auto lp : leg.points) {
        lp.point.stop = stop;
        out.append(lp.point, lp.direction);
    }
    // The new leg already ends at point endPt, so copying resumes one after it.
    for (size_t s = endSeg; s < old.segments.size(); ++s)
        for (size_t i = s == endSeg ? endPt + 1 : 1; i < old.segments[s].points.size(); ++i)
            out.append(old.segments[s].points[i], old.segments[s].direction);
    annotateGaps(out);
    report.ok = true;
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return report;
}

// `out` is cleared at once. On failure it holds the legs found before the failing one, without
// their gaps worked out.
PlanReport CoursePlanner::plan(const Pose& startCentre, size_t firstStop, int moving, Path& out, PlanWork* work) const {
    auto started = std::chrono::steady_clock::now();
    PlanReport report;
    out = Path{};
    GoalDistance guide(m_map, m_car.width / 2, 0.5f, work);

    Pose rear = m_car.rearAxle(startCentre);
    int direction = moving;

    for (size_t s = firstStop; s < m_course.route.size(); ++s) {
        const RouteStop& stop = m_course.route[s];
        LegResult leg = planLeg(rear, direction, goalFor(stop), guide, report, work);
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
        // A successful leg has at least its start pose, so back() is valid here. Handing on the
        // direction makes the next leg pay for a change of gear.
        const LegPoint& last = leg.points.back();
        rear = {last.point.x, last.point.z, last.point.heading};
        direction = last.direction;
        if (stop.kind == RouteStop::Bay) {
            // Carry on a little past the touch: the car stops when it touches, whatever the follower thinks.
            Pose p = rear;
            // Four steps of 0.1 m, each measured from the leg's end rather than from the step
            // before. If the third collides, the path ends 0.2 m past the touch.
            for (int i = 1; i <= 4; ++i) {
                Pose q = ReedsShepp::advance(rear, last.point.curvature, static_cast<float>(direction) * kPastTouch * static_cast<float>(i) / 4);
                // Only 2 cm of margin here, far less than the searches keep, so the extension can
                // run on close to the bay's walls.
                if (m_map.collides(m_car.footprint(q, 0.02f))) break;
                p = q;
                out.append({p.x, p.z, p.heading, last.point.curvature, static_cast<int>(s)}, direction);
            }
        }
    }
    annotateGaps(out);
    report.ok = true;
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return report;
}

} // namespace kb::game::autopilot
