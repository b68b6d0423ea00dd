#include "PathFollower.h"

#include <algorithm>
#include <cmath>

namespace kb::game::autopilot {

namespace {
constexpr float kCreepSpeed = 0.35f;   // m/s at the very end of a stretch, before the brake
constexpr float kSearchWindow = 12.0f; // metres ahead in which the nearest point is looked for
constexpr float kIntegralLimit = 1.0f;
constexpr float kBayApproach = 4.0f; // metres before the end of the plan that count as the way into the bay
} // namespace

PathFollower::PathFollower(const CarDims& car, FollowerOptions options) : m_car(car), m_opt(options) {}

void PathFollower::setPath(Path path) {
    // Stretches too short to drive would only make the car stop and start again.
    Path clean;
    for (size_t i = 0; i < path.segments.size(); ++i) {
        auto& seg = path.segments[i];
        bool last = i + 1 == path.segments.size();
        if (seg.points.size() < 2 || (seg.length() < 0.05f && !last)) continue;
        if (!clean.segments.empty() && clean.segments.back().direction == seg.direction) {
            auto& pts = clean.segments.back().points;
            pts.insert(pts.end(), seg.points.begin() + 1, seg.points.end());
        } else {
            clean.segments.push_back(std::move(seg));
        }
    }
    m_path = std::move(clean);
    m_arc.clear();
    for (const auto& seg : m_path.segments) {
        std::vector<float> arc(seg.points.size(), 0.0f);
        for (size_t i = 1; i < seg.points.size(); ++i)
            arc[i] = arc[i - 1] + std::hypot(seg.points[i].x - seg.points[i - 1].x, seg.points[i].z - seg.points[i - 1].z);
        m_arc.push_back(std::move(arc));
    }
    m_segment = 0;
    m_index = 0;
    m_along = 0;
    m_integral = 0;
    m_lost = false;
    m_turnTimer = 0;
    m_turnSeconds = -1; // worked out on the first call, from the wheel the stretch starts with
    m_state = m_path.segments.empty() ? State::Done : State::Turning;
}

float PathFollower::remainingOnStretch() const {
    if (m_path.segments.empty() || m_segment >= m_path.segments.size()) return 0;
    return m_arc[m_segment].back() - m_along;
}

bool PathFollower::onStraight() const {
    if (m_path.segments.empty() || m_segment >= m_path.segments.size()) return false;
    const auto& pts = m_path.segments[m_segment].points;
    return std::abs(pts[std::min(m_index, pts.size() - 1)].curvature) < 1e-3f;
}

void PathFollower::offsetFromStretch(const Pose& centre, float& distance, float& heading) const {
    distance = heading = 0;
    if (m_path.segments.empty()) return;
    Pose rear = m_car.rearAxle(centre);
    const PathPoint& p = m_path.segments[std::min(m_segment, m_path.segments.size() - 1)].points.front();
    distance = std::hypot(rear.x - p.x, rear.z - p.z);
    heading = std::abs(wrapAngle(rear.heading - p.heading));
}

int PathFollower::currentStop() const {
    if (m_path.segments.empty()) return -1;
    size_t s = std::min(m_segment, m_path.segments.size() - 1);
    const auto& pts = m_path.segments[s].points;
    return pts[std::min(m_index, pts.size() - 1)].stop;
}

void PathFollower::updateProgress(const Pose& rear) {
    const auto& pts = m_path.segments[m_segment].points;
    const auto& arc = m_arc[m_segment];
    float best = 1e30f;
    size_t bestIndex = m_index;
    float bestAlong = m_along;
    for (size_t i = m_index; i + 1 < pts.size() && arc[i] <= m_along + kSearchWindow; ++i) {
        float ax = pts[i].x, az = pts[i].z, bx = pts[i + 1].x, bz = pts[i + 1].z;
        float dx = bx - ax, dz = bz - az, len2 = dx * dx + dz * dz;
        float t = len2 > 0 ? std::clamp(((rear.x - ax) * dx + (rear.z - az) * dz) / len2, 0.0f, 1.0f) : 0.0f;
        float px = ax + t * dx, pz = az + t * dz;
        float d = std::hypot(rear.x - px, rear.z - pz);
        if (d < best) {
            best = d;
            bestIndex = i;
            bestAlong = arc[i] + t * (arc[i + 1] - arc[i]);
        }
    }
    if (pts.size() == 1) best = std::hypot(rear.x - pts[0].x, rear.z - pts[0].z);
    m_index = bestIndex;
    m_along = std::max(m_along, bestAlong);
    m_crossTrack = best;
    m_lost = best > m_opt.lostDistance;
}

float PathFollower::speedLimitAhead(float distance) const {
    const auto& pts = m_path.segments[m_segment].points;
    const auto& arc = m_arc[m_segment];
    float limit = 1e9f;
    const bool lastStretch = m_segment + 1 == m_path.segments.size();
    for (size_t i = m_index; i < pts.size() && arc[i] <= m_along + distance; ++i) {
        float k = std::abs(pts[i].curvature);
        // Tracking errors come from curves and changes of curvature; a straight is safe at more speed,
        // except the way into the bay, where the car is still lining up as it goes in.
        bool intoBay = lastStretch && arc.back() - arc[i] < kBayApproach;
        float straight = k < 0.01f && !intoBay ? m_opt.straightBonus : 0.0f;
        float here = m_opt.tightSpeed + straight + m_opt.tightGain * std::max(0.0f, pts[i].gap - m_opt.tightGap);
        if (intoBay) here = std::min(here, m_opt.baySpeed);
        if (k > 1e-3f) here = std::min(here, std::max(1.0f, std::sqrt(m_opt.lateralAccel / k)));
        float ahead = std::max(0.0f, arc[i] - m_along);
        limit = std::min(limit, std::sqrt(here * here + 2.0f * m_opt.brakingPlan * ahead));
    }
    return limit;
}

float PathFollower::steerFor(const Pose& rear, const PathSegment& seg, size_t from, float speed) const {
    const auto& pts = seg.points;
    size_t s = static_cast<size_t>(&seg - m_path.segments.data());
    const auto& arc = m_arc[s];
    float along = s == m_segment ? m_along : arc[from];
    // A short stretch of a manoeuvre is one arc: look only part of the way along it, or the chord
    // to a point beyond its end would steer for a curve it does not have.
    float lookAhead = std::min(m_opt.lookAhead + m_opt.lookAheadPerSpeed * std::abs(speed), std::max(0.6f, 0.5f * arc.back()));
    float target = along + lookAhead;
    float tx, tz;
    if (target >= arc.back()) {
        // Past the end: a point straight on from the end, so the car lines up with it.
        const PathPoint& e = pts.back();
        float extra = target - arc.back();
        float dir = static_cast<float>(seg.direction);
        tx = e.x + std::sin(e.heading) * extra * dir;
        tz = e.z + std::cos(e.heading) * extra * dir;
    } else {
        size_t i = from;
        while (i + 1 < pts.size() && arc[i + 1] < target) ++i;
        float span = arc[i + 1] - arc[i];
        float t = span > 0 ? (target - arc[i]) / span : 0;
        tx = pts[i].x + t * (pts[i + 1].x - pts[i].x);
        tz = pts[i].z + t * (pts[i + 1].z - pts[i].z);
    }
    const float dir = static_cast<float>(seg.direction);
    auto chord = [&](float x, float z, float heading) {
        float motion = heading + (seg.direction < 0 ? kPi : 0.0f);
        float dx = tx - x, dz = tz - z;
        float dist = std::max(0.5f, std::hypot(dx, dz));
        return 2.0f * std::sin(wrapAngle(std::atan2(dx, dz) - motion)) / dist;
    };
    // Pure pursuit alone cuts in where the curvature changes: from the path's own point the same
    // chord has that error too, so take it off and hold the curvature the path has just ahead (a
    // little ahead: the wheel takes time to get there). On the path this is exact; off it the
    // chord's difference steers the car back.
    size_t nearest = s == m_segment ? m_index : from;
    const PathPoint& np = pts[std::min(nearest, pts.size() - 1)];
    float preview = along + 0.3f + 0.2f * std::abs(speed);
    size_t j = std::min(nearest, pts.size() - 1);
    while (j + 1 < pts.size() && arc[j + 1] <= preview) ++j;
    float ahead = dir * pts[j].curvature; // the path's bend as the car moves
    float curvature = chord(rear.x, rear.z, rear.heading) - chord(np.x, np.z, np.heading) + ahead;
    // Backwards, the steered wheels trail: the same bend needs the wheel the other way.
    float wheel = m_car.wheelFor(curvature) * (seg.direction < 0 ? -1.0f : 1.0f);
    return std::clamp(wheel / m_car.maxSteer, -1.0f, 1.0f);
}

DriveCommand PathFollower::drive(const Pose& pose, float speed, float dt) {
    m_stoppedToTurn = false;
    if (m_state == State::Done || m_path.segments.empty()) return {0, m_lastSteer, 1};
    Pose rear = m_car.rearAxle(pose);
    const PathSegment& seg = m_path.segments[m_segment];
    const float dir = static_cast<float>(seg.direction);
    updateProgress(rear);

    // How far to the end of this stretch: along the path, and never past the end's own line.
    const PathPoint& end = seg.points.back();
    float remaining = m_arc[m_segment].back() - m_along;
    float beyond = ((rear.x - end.x) * std::sin(end.heading) + (rear.z - end.z) * std::cos(end.heading)) * dir;
    if (remaining < 2.0f) remaining = std::min(remaining, -beyond);

    if (m_state == State::Driving && remaining <= m_opt.stopTolerance) m_state = State::Stopping;

    if (m_state == State::Stopping) {
        if (std::abs(speed) < m_opt.standstill) {
            if (m_segment + 1 >= m_path.segments.size()) {
                m_state = State::Done;
                return {0, m_lastSteer, 1};
            }
            ++m_segment;
            m_index = 0;
            m_along = 0;
            m_turnSeconds = -1;
            m_turnTimer = 0;
            m_state = State::Turning;
            m_stoppedToTurn = true;
        }
        return {0, m_lastSteer, 1};
    }

    if (m_state == State::Turning) {
        float next = steerFor(rear, m_path.segments[m_segment], 0, 0);
        if (m_turnSeconds < 0) m_turnSeconds = 0.1f + m_opt.wheelSeconds * std::abs(next - m_lastSteer) / 2;
        m_lastSteer = next;
        m_turnTimer += dt;
        if (m_turnTimer >= m_turnSeconds) {
            m_state = State::Driving;
            m_integral = 0;
        }
        return {0, m_lastSteer, 1};
    }

    float steer = steerFor(rear, seg, m_index, speed);
    m_lastSteer = steer;

    float vTarget = seg.direction > 0 ? m_opt.cruiseSpeed : m_opt.reverseSpeed;
    float vStop = std::sqrt(2.0f * m_opt.brakingPlan * std::max(0.0f, remaining - m_opt.stopTolerance));
    vTarget = std::min(vTarget, std::max(kCreepSpeed, vStop));
    float brakingDistance = vTarget * vTarget / (2.0f * m_opt.brakingPlan);
    vTarget = std::min(vTarget, speedLimitAhead(brakingDistance + 1.0f));

    float v = speed * dir; // positive when moving the way this stretch goes
    if (v < -0.3f) return {0, steer, 1}; // rolling the wrong way: stop first
    float error = vTarget - v;
    m_integral = std::clamp(m_integral + error * dt, -kIntegralLimit, kIntegralLimit);
    float u = m_opt.kp * error + m_opt.ki * m_integral;
    if (error < -0.3f) return {0, steer, std::clamp(-error * m_opt.brakeGain, 0.0f, 1.0f)};
    if (u <= 0) return {0, steer, 0};
    return {dir * std::min(1.0f, u), steer, 0};
}

} // namespace kb::game::autopilot
