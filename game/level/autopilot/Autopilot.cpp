#include "Autopilot.h"

#include <cmath>

namespace kb::game::autopilot {

Autopilot::Autopilot(CourseLayout course, const CarDims& car, AutopilotOptions options, PlanWork* work)
    : m_planning(std::make_shared<const Planning>(std::move(course), car, options.planner, work)), m_car(car),
      m_options(options), m_follower(m_car, m_options.follower) {}

Autopilot::~Autopilot() {
    // A plan on its way holds what it needs; it is only not wanted any more.
    if (m_pendingWork) m_pendingWork->cancel();
}

const PlanReport& Autopilot::plan(const Pose& start, size_t firstStop, PlanWork* work) {
    Path path;
    m_report = m_planning->planner.plan(start, firstStop, 0, path, work);
    m_follower.setPath(m_report.ok ? std::move(path) : Path{});
    return m_report;
}

bool Autopilot::headingOffTheBay(const Pose& pose) const {
    if (!m_follower.onLastStretch() || !m_follower.onStraight()) return false;
    float left = m_follower.remainingOnStretch();
    if (left > m_options.bayCheck || left < 0.5f) return false;
    // Where the car ends if it goes straight on as it points now.
    float d = left * static_cast<float>(m_follower.stretchDirection());
    Pose end{pose.x + pose.fx() * d, pose.z + pose.fz() * d, pose.heading};
    return !course().bay.area.containsBox(OrientedBox::around(end, m_car.width / 2, m_car.length / 2));
}

Autopilot::Outcome Autopilot::make(const Planning& planning, const Request& request, PlanWork* work) {
    Outcome out;
    out.report = request.rejoin ? planning.planner.rejoin(request.from, request.old, request.segment, out.path, work)
                                : planning.planner.plan(request.from, request.stop, 0, out.path, work);
    return out;
}

// Asks for a plan: made here and now without a worker, else started on it (drive() then holds until
// it is handed over).
void Autopilot::request(Request what) {
    if (!m_worker) {
        Outcome now = make(*m_planning, what, nullptr);
        adopt(what, std::move(now));
        return;
    }
    auto outcome = std::make_shared<Outcome>();
    m_pendingWork = m_worker->start([planning = m_planning, what, outcome](PlanWork& work) {
        *outcome = make(*planning, what, &work);
    });
    m_pending = std::move(outcome);
    m_pendingRequest = std::move(what);
}

void Autopilot::adopt(const Request& what, Outcome outcome) {
    m_report.seconds += outcome.report.seconds;
    m_report.expansions += outcome.report.expansions;
    if (!outcome.report.ok) return;
    if (what.rejoin) {
        ++m_replans;
        ++m_replansHere;
    }
    m_follower.setPath(std::move(outcome.path));
}

// Plans what is left of the course from where the car stands; true while that plan is on its way.
bool Autopilot::planAfresh(const Pose& pose) {
    m_realign = false;
    ++m_replans;
    int stop = m_follower.currentStop();
    request({false, pose, stop < 0 ? 0 : static_cast<size_t>(stop), {}, 0});
    return m_pending != nullptr;
}

// At a stop to change direction, a car off the plan plans the rest of the leg again from where it
// is: a few fresh starts per route stop, since a manoeuvre that keeps coming out off is better
// finished as planned.
void Autopilot::maybeRejoin(const Pose& pose) {
    int stopNow = m_follower.currentStop();
    if (stopNow != m_replanStop) {
        m_replanStop = stopNow;
        m_replansHere = 0;
    }
    if (!m_follower.stoppedToTurn() || m_replans >= m_options.maxReplans || m_replansHere >= m_options.replansPerStop)
        return;
    float off, turn;
    m_follower.offsetFromStretch(pose, off, turn);
    if (off > m_options.replanOffset || turn > m_options.replanHeading)
        request({true, pose, 0, m_follower.path(), m_follower.segmentIndex()});
}

DriveCommand Autopilot::drive(const Pose& pose, float speed, float dt) {
    if (m_pending) {
        if (m_pendingWork->cancelled()) {
            // Taken off the worker (it was handed another job): drive on as if never asked.
            m_pending.reset();
            m_pendingWork.reset();
        } else if (!m_worker || !m_worker->poll(m_pendingWork)) {
            return hold();
        } else {
            auto outcome = std::move(m_pending);
            m_pendingWork.reset();
            adopt(m_pendingRequest, std::move(*outcome));
        }
    }
    // A car heading into the bay askew, or lost, stops where it is and plans again for what is left.
    if (!m_realign && m_replans < m_options.maxReplans && headingOffTheBay(pose)) m_realign = true;
    if (m_realign || (m_follower.lost() && m_replans < m_options.maxReplans)) {
        if (std::abs(speed) > m_options.follower.standstill) return {0, 0, 1};
        if (planAfresh(pose)) return hold();
    }
    m_lastCommand = m_follower.drive(pose, speed, dt);
    maybeRejoin(pose);
    return m_lastCommand;
}

} // namespace kb::game::autopilot
