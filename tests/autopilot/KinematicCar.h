#pragma once
// A stand-in for the car physics in tests: a kinematic bicycle (no slip) with a steering rate
// limit, a throttle that accelerates the car in its sign's direction, brakes, rolling resistance
// and the spec's speed limits. Optional faults make it harder to drive: a weaker steering
// response (understeer) and commands that arrive a few frames late.
#include "game/level/autopilot/CarDims.h"
#include "engine/platform/Input.h"
#include "vehicle/CarSpec.h"

#include <deque>

namespace kb::test {

struct CarFaults {
    float steerResponse = 1.0f; // share of the commanded wheel angle that the car actually gets
    int delayFrames = 0;        // frames between a command and its effect
};

class KinematicCar {
public:
    KinematicCar(const vehicle::CarSpec& spec, const game::Pose& centre, CarFaults faults = {});

    void step(const DriveCommand& command, float dt);
    // Moves and turns the car by `by` (a knock from outside); it keeps its speed.
    void shove(const game::Pose& by);

    game::Pose pose() const; // centre
    float speed() const { return m_speed; }
    game::OrientedBox body() const;
    float wheel() const { return m_wheel; }

private:
    game::autopilot::CarDims m_dims;
    vehicle::CarSpec m_spec;
    CarFaults m_faults;
    game::Pose m_rear;
    float m_speed = 0;
    float m_wheel = 0;
    float m_accel;
    std::deque<DriveCommand> m_pending;
};

} // namespace kb::test
