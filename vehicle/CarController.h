#pragma once
// Drives a car model on Bullet's raycast vehicle, built around the model's own body.
//
// The car model: an object with a BoxCollider (the body), a Rigidbody, this component and, for the
// player's car, a PlayerVehicle; its origin at road level under the middle of the car, +z forward,
// +x right, at scale 1. `spec` picks one of kCarSpecs; at start (and whenever `spec` changes) the
// controller gives the Rigidbody the car's mass and a low centre of mass, and lifts the collider's
// floor to the wheels' ground clearance if it reaches lower, so the car rides on its wheels.
//
// Each physics step it takes a DriveCommand: the one given to drive(), else, for the active player
// vehicle, VehicleInput::read() of its engine, else an empty one (the engine brakes the car, then it
// holds).
//  - throttle > 0 drives forward, < 0 backward. Against the way the car rolls (faster than
//    kDirectionSwitchSpeed) it brakes instead, so one pedal both stops the car and then reverses it.
//  - brake 0..1 brakes whatever the throttle says.
//  - steer -1..1 is a share of the lock, which is full up to kFullLockSpeed and narrows as 1/v²
//    beyond it (the sideways grip asked for stays that of a full-lock turn at kFullLockSpeed). The
//    wheels turn at a limited rate and with Ackermann geometry.
//  - With no pedal at all the engine brakes the car (about 2 m/s², a little more the faster it
//    goes) and, nearly stopped, it holds on its brakes.
//  - The gear (gear()) is the way the engine drives the car: Reverse from the moment it pulls the
//    car backwards (or the car rolls back) until it pulls forwards again. changingGear() is true
//    while the pedal asks for the other way and the car is still braking to a stop first.
// A car whose body has its position frozen (freeze(), or the Rigidbody's constraints) neither
// drives nor rolls, and its tyres scrub on the spot: from the next frame on the controller gives
// the body a strong angular drag, so a car frozen while turning settles within a second or two
// (the freeze itself, position only, is left as it is).
#include "CarSpec.h"

#include "engine/core/GameObject.h"
#include "engine/physics/FixedStepListener.h"
#include "engine/platform/Input.h"

#include <memory>

namespace kb {
class PhysicsSystem;
class Rigidbody;
} // namespace kb

namespace kb::vehicle {

// A wheel as the renderer draws it, in the car object's own frame.
struct WheelState {
    Vec3 localPosition{}; // the wheel's centre, moving with the suspension
    float steerDeg = 0;   // about the car's up axis, positive to the right
    float spinDeg = 0;    // 0..360 about the axle; increasing as the car rolls forward
    bool inContact = false;
};

enum class Gear { Drive, Reverse };

class CarController : public Component, public FixedStepListener {
public:
    static constexpr int kWheelCount = 4; // front left, front right, rear left, rear right
    static constexpr float kFullLockSpeed = 5.0f;
    static constexpr float kDirectionSwitchSpeed = 0.5f;

    int spec = 0; // index into kCarSpecs

    CarController();
    static void describe(ClassBuilder<CarController>& c);
    void awake() override;
    void start() override;
    ~CarController() override;
    void beforeFixedStep(float dt) override;
    void afterFixedStep(float dt) override;

    // From now on the car follows `cmd` instead of the player's input (an AI, a demo, a test).
    void drive(const DriveCommand& cmd);
    // Back to the player's input.
    void releaseDrive();
    // What the car acted on in the latest step.
    const DriveCommand& command() const { return m_command; }

    const CarSpec& carSpec() const;
    // Metres per second along the car's forward axis; negative when reversing.
    float speed() const { return m_speed; }
    Gear gear() const { return m_gear; }
    bool changingGear() const { return m_changing; }
    // The steering angle of the car as a whole (the mean of the front wheels), degrees, + right.
    float steerAngle() const { return m_steerDeg; }
    WheelState wheel(int index) const;
    float wheelSpin(int index) const { return wheel(index).spinDeg; }
    float wheelSteer(int index) const { return wheel(index).steerDeg; }
    // Wheels on the ground in the latest step.
    int wheelsInContact() const;
    // True once the raycast vehicle is built and running in the world.
    bool running() const;

    // Stops the car where it is: position frozen on all axes, rotation free, brakes on.
    void freeze();
    // Lets it move again (clears every constraint).
    void unfreeze();
    bool frozen() const;

private:
    struct Chassis;
    struct Layout {
        float radius = 0.3f, track = 1.5f, connectionY = 0.5f, comY = 0.35f;
    };
    void applySpec();
    void build();
    void detach();
    DriveCommand pickCommand() const;
    void control(float dt);
    void updateGear(float throttle, float speed, float drive);

    PhysicsSystem* m_system = nullptr;
    std::unique_ptr<Chassis> m_chassis;
    Layout m_layout;
    int m_appliedSpec = -1;
    bool m_external = false;
    DriveCommand m_externalCommand;
    DriveCommand m_command;
    float m_speed = 0;
    float m_steerDeg = 0;
    Gear m_gear = Gear::Drive;
    bool m_changing = false;
    WheelState m_wheels[kWheelCount];
};

} // namespace kb::vehicle
