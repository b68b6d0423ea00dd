#include "KinematicCar.h"

#include "game/level/autopilot/ReedsShepp.h"

#include <algorithm>
#include <cmath>

namespace kb::test {

namespace {
constexpr float kBrakeDecel = 6.0f;   // m/s^2 at full brake
constexpr float kRolling = 0.15f;     // m/s^2
constexpr float kSteerRate = 1.6f;    // rad/s of wheel angle
} // namespace

KinematicCar::KinematicCar(const vehicle::CarSpec& spec, const game::Pose& centre, CarFaults faults)
    : m_dims(game::autopilot::CarDims::of(spec)), m_spec(spec), m_faults(faults), m_rear(m_dims.rearAxle(centre)) {
    // Two driven wheels; a heavier car pulls a little harder in these specs, all of them near 3 m/s^2.
    m_accel = std::min(4.0f, 2.0f * spec.engineForce / spec.mass);
}

game::Pose KinematicCar::pose() const { return m_dims.centre(m_rear); }

game::OrientedBox KinematicCar::body() const { return m_dims.footprint(m_rear); }

void KinematicCar::shove(const game::Pose& by) {
    game::Pose c = pose();
    c = {c.x + by.x, c.z + by.z, game::wrapAngle(c.heading + by.heading)};
    m_rear = m_dims.rearAxle(c);
}

void KinematicCar::step(const DriveCommand& command, float dt) {
    m_pending.push_back(command);
    DriveCommand c = m_pending.front();
    if (static_cast<int>(m_pending.size()) > m_faults.delayFrames) m_pending.pop_front();
    else c = DriveCommand{};

    float target = std::clamp(c.steer, -1.0f, 1.0f) * m_dims.maxSteer * m_faults.steerResponse;
    float dw = std::clamp(target - m_wheel, -kSteerRate * dt, kSteerRate * dt);
    m_wheel += dw;

    float a = std::clamp(c.throttle, -1.0f, 1.0f) * m_accel;
    float resist = kRolling + std::clamp(c.brake, 0.0f, 1.0f) * kBrakeDecel;
    float v = m_speed + a * dt;
    // Resistance slows the car down to a standstill, never past it.
    if (v > 0) v = std::max(0.0f, v - resist * dt);
    else if (v < 0) v = std::min(0.0f, v + resist * dt);
    m_speed = std::clamp(v, -m_spec.reverseSpeed, m_spec.topSpeed);

    m_rear = game::autopilot::ReedsShepp::advance(m_rear, m_dims.curvature(m_wheel), m_speed * dt);
}

} // namespace kb::test
