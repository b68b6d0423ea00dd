#include "Autopilot.h"

#include <cmath>

namespace kb::game::autopilot {

Autopilot::Autopilot(CourseLayout course, const CarDims& car, AutopilotOptions options)
    : m_course(std::move(course)), m_car(car), m_options(options), m_map(m_course),
      m_planner(m_course, m_map, m_car, m_options.planner), m_follower(m_car, m_options.follower) {}

const PlanReport& Autopilot::plan(const Pose& start, size_t firstStop) {
    Path path;
    m_report = m_planner.plan(start, firstStop, 0, path);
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
    return !m_course.bay.area.containsBox(OrientedBox::around(end, m_car.width / 2, m_car.length / 2));
}

DriveCommand Autopilot::drive(const Pose& pose, float speed, float dt) {
    if (!m_realign && m_replans < m_options.maxReplans && headingOffTheBay(pose)) m_realign = true;
    if (m_realign) {
        if (std::abs(speed) > m_options.follower.standstill) return {0, 0, 1};
        m_realign = false;
        ++m_replans;
        int stop = m_follower.currentStop();
        Path path;
        PlanReport again = m_planner.plan(pose, stop < 0 ? 0 : static_cast<size_t>(stop), 0, path);
        m_report.seconds += again.seconds;
        m_report.expansions += again.expansions;
        if (again.ok) m_follower.setPath(std::move(path));
    }
    if (m_follower.lost() && m_replans < m_options.maxReplans) {
        // Stop where the car is, then plan again for what is left.
        if (std::abs(speed) > m_options.follower.standstill) return {0, 0, 1};
        ++m_replans;
        int stop = m_follower.currentStop();
        Path path;
        PlanReport again = m_planner.plan(pose, stop < 0 ? 0 : static_cast<size_t>(stop), 0, path);
        m_report.seconds += again.seconds;
        m_report.expansions += again.expansions;
        if (again.ok) m_follower.setPath(std::move(path));
    }
    DriveCommand cmd = m_follower.drive(pose, speed, dt);
    // A few fresh starts per stop: a manoeuvre that keeps coming out off is better finished as planned.
    int stopNow = m_follower.currentStop();
    if (stopNow != m_replanStop) {
        m_replanStop = stopNow;
        m_replansHere = 0;
    }
    if (m_follower.stoppedToTurn() && m_replans < m_options.maxReplans && m_replansHere < m_options.replansPerStop) {
        float off, turn;
        m_follower.offsetFromStretch(pose, off, turn);
        if (off > m_options.replanOffset || turn > m_options.replanHeading) {
            Path path;
            PlanReport again = m_planner.rejoin(pose, m_follower.path(), m_follower.segmentIndex(), path);
            m_report.seconds += again.seconds;
            m_report.expansions += again.expansions;
            if (again.ok) {
                ++m_replans;
                ++m_replansHere;
                m_follower.setPath(std::move(path));
            }
        }
    }
    return cmd;
}

} // namespace kb::game::autopilot
