#include "CarController.h"

#include "PlayerVehicle.h"
#include "VehicleInput.h"

#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/BoxRayCast.h"
#include "engine/physics/BulletAccess.h"
#include "engine/physics/CollisionGroups.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

namespace kb::vehicle {

namespace {

constexpr float kGravity = 9.81f;
// Suspension. Bullet multiplies spring and damper by the chassis mass, so these are per kilogram:
// every car sinks the same sag under its own weight and bounces at about 2 Hz.
constexpr float kSuspensionRest = 0.25f;  // m
constexpr float kSuspensionTravel = 0.15f; // m either way from rest
constexpr float kStiffness = 40.0f;
constexpr float kSag = kGravity / (4 * kStiffness);
constexpr float kDampCompression = 0.5f; // share of critical damping
constexpr float kDampRelaxation = 0.7f;
// Grip well above what a full-lock turn at kFullLockSpeed asks, so low-speed manoeuvres go where
// they point; the sideways push acts close to the centre of mass, so the car leans little.
constexpr float kFrictionSlip = 1.6f;
constexpr float kRollInfluence = 0.1f;
constexpr float kClearance = 0.25f; // chassis floor above the road
constexpr float kSteerTime = 0.2f;  // s from straight ahead to full lock
constexpr float kReverseForce = 0.7f;
// Share of the top speed over which the engine fades out, so the car settles at its top speed.
constexpr float kTaper = 0.1f;
constexpr float kHoldSpeed = 0.2f;
// Brake impulse that always acts: the tyres' rolling resistance.
constexpr float kRollingResistance = 0.02f;
// With no pedal the engine holds the car back, harder the faster its wheels turn it, in m/s² on
// top of the rolling resistance: let go at 4 m/s, a car stops in about 3.5 m.
constexpr float kEngineBrake = 2.0f;
constexpr float kEngineBrakePerSpeed = 0.1f; // per m/s
// Share of its spin the body loses each second while its position is frozen. Bullet turns the
// wheels' grip into torque only through the body's linear response, which a frozen position takes
// away, so nothing else would stop a frozen car turning; on the road the tyres alone hold it, and
// any drag would widen its turns.
constexpr float kFrozenAngularDrag = 0.95f;

btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }

// Wheel rays see only solids, never the car itself: a trigger (a coin, a checkpoint) under a wheel
// must not lift the car.
class WheelRaycaster : public btVehicleRaycaster {
public:
    WheelRaycaster(btDynamicsWorld* world, const btCollisionObject* self) : m_world(world), m_self(self) {}

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        physics_detail::BoxRayHit hit;
        if (!physics_detail::castRay(*m_world, from, to, physics_detail::kRayGroup, physics_detail::kRayMask, m_self, hit))
            return nullptr;
        const btRigidBody* body = btRigidBody::upcast(hit.object);
        if (!body || !body->hasContactResponse()) return nullptr;
        result.m_hitPointInWorld = hit.point;
        result.m_hitNormalInWorld = hit.normal;
        result.m_distFraction = hit.fraction;
        return const_cast<btRigidBody*>(body);
    }

private:
    btDynamicsWorld* m_world;
    const btCollisionObject* m_self;
};

float taper(float headroom, float top) { return std::clamp(headroom / (kTaper * top), 0.0f, 1.0f); }

} // namespace

struct CarController::Chassis {
    std::unique_ptr<WheelRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    btDiscreteDynamicsWorld* world = nullptr;
    btRigidBody* body = nullptr;
    uint64_t generation = 0;
    bool inWorld = false;
};

CarController::CarController() : m_chassis(std::make_unique<Chassis>()) {}

void CarController::describe(ClassBuilder<CarController>& c) { c.field("spec", &CarController::spec); }

void CarController::awake() {
    m_system = PhysicsSystem::of(gameObject().engine());
    if (!m_system) {
        logWarning("CarController on '" + gameObject().name() + "': no physics in this engine; the car cannot drive");
        return;
    }
    m_system->addListener(*this);
}

void CarController::start() { applySpec(); }

CarController::~CarController() {
    detach();
    if (m_system) m_system->removeListener(*this);
}

const CarSpec& CarController::carSpec() const {
    return kCarSpecs[static_cast<size_t>(std::clamp(spec, 0, int(kCarSpecs.size()) - 1))];
}

void CarController::applySpec() {
    if (spec < 0 || spec >= int(kCarSpecs.size()))
        logError("CarController on '" + gameObject().name() + "': no car spec " + std::to_string(spec) +
                 "; using the nearest");
    const CarSpec& s = carSpec();
    m_appliedSpec = spec;
    m_layout.radius = 0.22f * s.height;
    m_layout.track = s.width - 0.25f;
    m_layout.connectionY = m_layout.radius + kSuspensionRest - kSag; // the origin rests on the road
    m_layout.comY = m_layout.radius + 0.05f;
    if (Rigidbody* rb = gameObject().get<Rigidbody>()) {
        rb->mass = s.mass;
        rb->setCenterOfMass({0, m_layout.comY, 0});
    }
    if (BoxCollider* box = gameObject().get<BoxCollider>(); box && !box->isTrigger) {
        const float half = std::fabs(box->size.y) * 0.5f;
        const float top = std::max(box->center.y + half, kClearance + 0.1f);
        if (box->center.y - half < kClearance) {
            box->size.y = top - kClearance;
            box->center.y = 0.5f * (top + kClearance);
        }
    }
    detach(); // the wheels are laid out again at the next step
}

void CarController::detach() {
    if (!m_chassis || !m_chassis->vehicle) return;
    Chassis& ch = *m_chassis;
    // An action of an older world went with that world.
    if (ch.inWorld && m_system && physics_detail::worldGeneration(*m_system) == ch.generation &&
        physics_detail::bulletWorld(*m_system) == ch.world)
        ch.world->removeAction(ch.vehicle.get());
    ch.vehicle.reset();
    ch.raycaster.reset();
    ch.world = nullptr;
    ch.body = nullptr;
    ch.inWorld = false;
}

void CarController::build() {
    Chassis& ch = *m_chassis;
    const CarSpec& s = carSpec();
    ch.raycaster = std::make_unique<WheelRaycaster>(ch.world, ch.body);
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = kStiffness;
    tuning.m_suspensionCompression = kDampCompression * std::sqrt(kStiffness);
    tuning.m_suspensionDamping = kDampRelaxation * std::sqrt(kStiffness);
    tuning.m_maxSuspensionTravelCm = kSuspensionTravel * 100;
    tuning.m_frictionSlip = kFrictionSlip;
    tuning.m_maxSuspensionForce = s.mass * kGravity * 4;
    ch.vehicle = std::make_unique<btRaycastVehicle>(tuning, ch.body, ch.raycaster.get());
    ch.vehicle->setCoordinateSystem(0, 1, 2);
    ch.body->setActivationState(DISABLE_DEACTIVATION);
    // Connection points in the body frame, whose origin is the centre of mass.
    const float y = m_layout.connectionY - m_layout.comY;
    const float x = 0.5f * m_layout.track, z = 0.5f * s.wheelBase;
    const Vec3 at[kWheelCount] = {{-x, y, z}, {x, y, z}, {-x, y, -z}, {x, y, -z}};
    for (int i = 0; i < kWheelCount; ++i) {
        btWheelInfo& w = ch.vehicle->addWheel(bt(at[i]), btVector3(0, -1, 0), btVector3(-1, 0, 0), kSuspensionRest,
                                              m_layout.radius, tuning, i < 2);
        w.m_rollInfluence = kRollInfluence;
    }
    ch.vehicle->resetSuspension();
    ch.world->addAction(ch.vehicle.get());
    ch.inWorld = true;
}

DriveCommand CarController::pickCommand() const {
    if (m_external) return m_externalCommand;
    Engine& e = gameObject().engine();
    if (PlayerVehicle* p = PlayerVehicle::active(e); p && &p->gameObject() == &gameObject()) return VehicleInput::read(e);
    return {};
}

void CarController::beforeFixedStep(float dt) {
    if (!m_system || !m_chassis) return;
    Chassis& ch = *m_chassis;
    Rigidbody* rb = gameObject().get<Rigidbody>();
    if (started() && spec != m_appliedSpec) applySpec();
    btRigidBody* body = rb ? physics_detail::bulletBody(*rb) : nullptr;
    btDiscreteDynamicsWorld* world = physics_detail::bulletWorld(*m_system);
    const uint64_t generation = physics_detail::worldGeneration(*m_system);
    if (ch.vehicle && (ch.generation != generation || ch.body != body || ch.world != world)) detach();
    if (!body || rb->isKinematic || !started() || !isActiveAndEnabled()) {
        if (ch.vehicle && ch.inWorld) {
            ch.world->removeAction(ch.vehicle.get());
            ch.inWorld = false;
        }
        return;
    }
    if (!ch.vehicle) {
        ch.world = world;
        ch.body = body;
        ch.generation = generation;
        build();
    } else if (!ch.inWorld) {
        ch.world->addAction(ch.vehicle.get());
        ch.inWorld = true;
    }
    control(dt);
}

void CarController::control(float dt) {
    Chassis& ch = *m_chassis;
    btRaycastVehicle& v = *ch.vehicle;
    const CarSpec& s = carSpec();
    const DriveCommand cmd = pickCommand();
    m_command = cmd;
    const btVector3 forward = ch.body->getWorldTransform().getBasis().getColumn(2);
    const float speed = ch.body->getLinearVelocity().dot(forward);
    const float absSpeed = std::fabs(speed);
    const bool stopped = frozen();
    if (Rigidbody* rb = gameObject().get<Rigidbody>()) rb->angularDrag = stopped ? kFrozenAngularDrag : 0.0f;

    // Steering: the limit narrows with speed, the wheel turns at a bounded rate.
    float limit = s.maxSteerDeg;
    if (absSpeed > kFullLockSpeed) limit *= (kFullLockSpeed / absSpeed) * (kFullLockSpeed / absSpeed);
    const float target = std::clamp(cmd.steer, -1.0f, 1.0f) * limit;
    const float rate = s.maxSteerDeg / kSteerTime * dt;
    m_steerDeg += std::clamp(target - m_steerDeg, -rate, rate);
    // Ackermann: both front wheels aim at the same turning centre on the rear axle's line.
    float left = m_steerDeg, right = m_steerDeg;
    if (std::fabs(m_steerDeg) > 1e-3f) {
        const float r = s.wheelBase / std::tan(std::fabs(m_steerDeg) * kDegToRad); // to the rear axle's middle
        const float inner = std::atan(s.wheelBase / (r - 0.5f * m_layout.track)) / kDegToRad;
        const float outer = std::atan(s.wheelBase / (r + 0.5f * m_layout.track)) / kDegToRad;
        const float sign = m_steerDeg > 0 ? 1.0f : -1.0f;
        // Turning right, the right wheel is the inner one.
        right = sign * (m_steerDeg > 0 ? inner : outer);
        left = sign * (m_steerDeg > 0 ? outer : inner);
    }
    // Bullet turns a wheel about the up axis: with +x to the right a positive value steers right.
    v.setSteeringValue(left * kDegToRad, 0);
    v.setSteeringValue(right * kDegToRad, 1);
    v.setSteeringValue(0, 2);
    v.setSteeringValue(0, 3);

    // Engine and brakes.
    float drive = 0;
    float brake = std::clamp(cmd.brake, 0.0f, 1.0f);
    const float throttle = std::clamp(cmd.throttle, -1.0f, 1.0f);
    if (throttle > 0) {
        if (speed < -kDirectionSwitchSpeed) brake = std::max(brake, throttle);
        else drive = throttle * s.engineForce * taper(s.topSpeed - speed, s.topSpeed);
    } else if (throttle < 0) {
        if (speed > kDirectionSwitchSpeed) brake = std::max(brake, -throttle);
        else drive = throttle * s.engineForce * kReverseForce * taper(s.reverseSpeed + speed, s.reverseSpeed);
    }
    if (stopped) brake = 1;
    if (brake > 0) drive = 0;
    updateGear(stopped ? 0 : throttle, speed, drive);
    float brakeImpulse = std::max(brake * s.brakeForce, kRollingResistance * s.brakeForce);
    const bool coasting = throttle == 0 && brake == 0;
    if (coasting && absSpeed < kHoldSpeed) brakeImpulse = s.brakeForce; // parked
    // The engine's drag reaches the road through the driven wheels, as an impulse each step.
    const float engineBrake = coasting ? 0.5f * s.mass * (kEngineBrake + kEngineBrakePerSpeed * absSpeed) * dt : 0;
    for (int i = 0; i < kWheelCount; ++i) {
        const bool driven = i < 2; // front-wheel drive: under power the car pulls where it points
        v.applyEngineForce(driven ? drive : 0, i);
        v.setBrake(driven && drive != 0 ? 0 : driven ? std::max(brakeImpulse, engineBrake) : brakeImpulse, i);
    }
}

void CarController::updateGear(float throttle, float speed, float drive) {
    // The gear follows the engine: it changes when the engine starts pulling the other way, and a
    // car rolling back with no pedal is in reverse as far as the driver can tell.
    if (drive > 0 || speed > kDirectionSwitchSpeed) m_gear = Gear::Drive;
    else if (drive < 0 || speed < -kDirectionSwitchSpeed) m_gear = Gear::Reverse;
    // The one pedal against the way the car rolls brakes it first; the other gear is on its way.
    m_changing = (m_gear == Gear::Drive && throttle < 0) || (m_gear == Gear::Reverse && throttle > 0);
}

void CarController::afterFixedStep(float) {
    if (!m_chassis || !m_chassis->vehicle || !m_chassis->inWorld) return;
    const Chassis& ch = *m_chassis;
    const btVector3 forward = ch.body->getWorldTransform().getBasis().getColumn(2);
    m_speed = ch.body->getLinearVelocity().dot(forward);
    for (int i = 0; i < kWheelCount; ++i) {
        const btWheelInfo& w = ch.vehicle->getWheelInfo(i);
        const btVector3& c = w.m_chassisConnectionPointCS;
        WheelState& out = m_wheels[i];
        out.localPosition = {c.x(), c.y() + m_layout.comY - w.m_raycastInfo.m_suspensionLength, c.z()};
        out.steerDeg = w.m_steering / kDegToRad;
        float spin = std::fmod(w.m_rotation / kDegToRad, 360.0f);
        out.spinDeg = spin < 0 ? spin + 360.0f : spin;
        out.inContact = w.m_raycastInfo.m_isInContact;
    }
}

void CarController::drive(const DriveCommand& cmd) {
    m_external = true;
    m_externalCommand = cmd;
}

void CarController::releaseDrive() { m_external = false; }

WheelState CarController::wheel(int index) const {
    if (index < 0 || index >= kWheelCount) return {};
    return m_wheels[index];
}

int CarController::wheelsInContact() const {
    if (!running()) return 0;
    int n = 0;
    for (const WheelState& w : m_wheels) n += w.inContact ? 1 : 0;
    return n;
}

bool CarController::running() const { return m_chassis && m_chassis->vehicle && m_chassis->inWorld; }

void CarController::freeze() {
    if (Rigidbody* rb = gameObject().get<Rigidbody>()) rb->setConstraints(FreezePosition);
}

void CarController::unfreeze() {
    if (Rigidbody* rb = gameObject().get<Rigidbody>()) rb->setConstraints(None);
}

bool CarController::frozen() const {
    const Rigidbody* rb = gameObject().get<Rigidbody>();
    return rb && (rb->constraints & FreezePosition) == FreezePosition;
}

} // namespace kb::vehicle
