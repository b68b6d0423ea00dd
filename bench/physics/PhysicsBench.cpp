// One 1/60 s physics step of a course (300 static barriers, 50 triggers, one car driving a circle
// at 4 m/s through a dozen of the triggers) through our layer, and the same world built straight on
// Bullet; and the cost of making and tearing down such a world either way.
//
// The road is 25 tiles of 20 m: on a single big box Bullet's stock vehicle ray cast (used by the
// bare world) loses the road, and the course must be the same on both sides.
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CollisionGroups.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Input.h"
#include "vehicle/Vehicle.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

using namespace kb;
using namespace kb::vehicle;

namespace {

struct Box {
    Vec3 pos, size;
    bool trigger;
};

// Half lock: the car's centre runs on a circle of about this radius round the origin.
constexpr float kSteer = 0.5f;
constexpr float kCircle = 8.19f;
constexpr float kSpeed = 4.0f;

// The same course every time: tiles, barriers outside the car's circle, triggers partly on it.
std::vector<Box> course() {
    std::vector<Box> out;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) out.push_back({{-40.0f + 20 * i, -0.5f, -40.0f + 20 * j}, {20, 1, 20}, false});
    uint32_t seed = 12345;
    auto rnd = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (int n = 0; n < 300;) {
        Vec3 p{-48 + 96 * rnd(), 0.5f, -48 + 96 * rnd()};
        if (p.x * p.x + p.z * p.z < 20 * 20) continue; // keep the car's circle clear
        out.push_back({p, {2, 1, 0.5f}, false});
        ++n;
    }
    for (int n = 0; n < 50; ++n) {
        float a = n * 0.7f;
        float r = n < 12 ? kCircle : 22 + 20 * rnd(); // a dozen on the car's path
        out.push_back({{r * std::sin(a), 0.5f, r * std::cos(a)}, {1, 1, 1}, true});
    }
    return out;
}

const CarSpec& kCar = kCarSpecs[0];

// The same speed hold on both sides.
float throttleFor(float speed) { return std::clamp(0.5f * (kSpeed - speed), -1.0f, 1.0f); }

// ---- through our layer ------------------------------------------------------------------------------

struct LayerWorld {
    std::unique_ptr<Engine> engine;
    PhysicsSystem* physics = nullptr;
    CarController* car = nullptr;

    LayerWorld() {
        EngineConfig cfg;
        cfg.contentDir = "/nonexistent";
        engine = std::make_unique<Engine>(cfg);
        installPhysics(*engine);
        registerVehicleTypes();
        physics = PhysicsSystem::of(*engine);
        for (const Box& b : course()) {
            GameObject* g = engine->createObject(b.trigger ? "Coin" : "Barrier");
            g->transform().setPosition(b.pos);
            auto* c = g->add<BoxCollider>();
            c->size = b.size;
            c->isTrigger = b.trigger;
        }
        GameObject* g = engine->createObject("Car");
        g->transform().setPosition({-kCircle, 0.05f, 0}); // heading +z, turning right round the origin
        auto* box = g->add<BoxCollider>();
        box->size = {kCar.width, kCar.height, kCar.length};
        box->center = {0, kCar.height / 2, 0};
        g->add<Rigidbody>();
        car = g->add<CarController>();
        car->drive({0, kSteer, 0});
        engine->step(); // start, and the first step builds the world
    }
    void step() {
        car->drive({throttleFor(car->speed()), kSteer, 0});
        physics->physics(PhysicsSystem::kFixedStep);
    }
};

void BM_StepThroughLayer(benchmark::State& state) {
    LayerWorld w;
    for (int i = 0; i < 240; ++i) w.step();
    for (auto _ : state) w.step();
    state.counters["car_speed"] = w.car->speed();
}
BENCHMARK(BM_StepThroughLayer);

// The whole headless frame around it, for scale.
void BM_FrameThroughEngine(benchmark::State& state) {
    LayerWorld w;
    for (int i = 0; i < 240; ++i) w.step();
    for (auto _ : state) {
        w.car->drive({throttleFor(w.car->speed()), kSteer, 0});
        w.engine->step();
    }
}
BENCHMARK(BM_FrameThroughEngine);

// ---- straight on Bullet -----------------------------------------------------------------------------

struct BareWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    btCompoundShape chassisShape;
    std::unique_ptr<btRigidBody> chassis;
    std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;

    BareWorld() {
        using namespace kb::physics_detail;
        world.setGravity({0, -9.81f, 0});
        world.setForceUpdateAllAabbs(false);
        for (const Box& b : course()) {
            shapes.push_back(std::make_unique<btBoxShape>(btVector3(b.size.x, b.size.y, b.size.z) * 0.5f));
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shapes.back().get());
            auto body = std::make_unique<btRigidBody>(info);
            body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(b.pos.x, b.pos.y, b.pos.z)));
            if (b.trigger) {
                body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
                world.addRigidBody(body.get(), kGroupSensor, kMaskStaticTrigger);
            } else {
                world.addRigidBody(body.get(), kGroupStatic, kMaskStaticSolid);
            }
            bodies.push_back(std::move(body));
        }
        // The same chassis as the layer builds: the body above the wheels, a low centre of mass.
        const float radius = 0.22f * kCar.height, comY = radius + 0.05f, floor = 0.25f;
        const float boxHalfY = (kCar.height - floor) / 2;
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(kCar.width / 2, boxHalfY, kCar.length / 2)));
        chassisShape.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, floor + boxHalfY - comY, 0)),
                                   shapes.back().get());
        btVector3 inertia;
        chassisShape.calculateLocalInertia(kCar.mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(kCar.mass, nullptr, &chassisShape, inertia);
        chassis = std::make_unique<btRigidBody>(info);
        chassis->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(-kCircle, comY + 0.05f, 0)));
        chassis->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(chassis.get(), kGroupDynamic, kMaskDynamicSolid);
        raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
        btRaycastVehicle::btVehicleTuning tuning;
        tuning.m_suspensionStiffness = 40;
        tuning.m_suspensionCompression = 0.5f * std::sqrt(40.0f);
        tuning.m_suspensionDamping = 0.7f * std::sqrt(40.0f);
        tuning.m_maxSuspensionTravelCm = 15;
        tuning.m_frictionSlip = 1.6f;
        tuning.m_maxSuspensionForce = kCar.mass * 9.81f * 4;
        vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis.get(), raycaster.get());
        vehicle->setCoordinateSystem(0, 1, 2);
        const float y = radius + 0.25f - 9.81f / 160 - comY, x = (kCar.width - 0.25f) / 2, z = kCar.wheelBase / 2;
        const btVector3 at[4] = {{-x, y, z}, {x, y, z}, {-x, y, -z}, {x, y, -z}};
        for (int i = 0; i < 4; ++i)
            vehicle->addWheel(at[i], {0, -1, 0}, {-1, 0, 0}, 0.25f, radius, tuning, i < 2).m_rollInfluence = 0.1f;
        world.addAction(vehicle.get());
        for (int i = 0; i < 2; ++i) vehicle->setSteeringValue(kSteer * kCar.maxSteerDeg * kDegToRad, i);
    }
    ~BareWorld() {
        world.removeAction(vehicle.get());
        world.removeRigidBody(chassis.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }
    float speed() const {
        return chassis->getLinearVelocity().dot(chassis->getWorldTransform().getBasis().getColumn(2));
    }
    void step() {
        for (int i = 0; i < 2; ++i) vehicle->applyEngineForce(throttleFor(speed()) * kCar.engineForce, i);
        world.stepSimulation(PhysicsSystem::kFixedStep, 0, PhysicsSystem::kFixedStep);
    }
};

void BM_StepBareBullet(benchmark::State& state) {
    BareWorld w;
    for (int i = 0; i < 240; ++i) w.step();
    for (auto _ : state) w.step();
    state.counters["car_speed"] = w.speed();
}
BENCHMARK(BM_StepBareBullet);

// Both worlds stepped in turn in the same loop, so the ratio is taken under the same conditions.
void BM_StepLayerOverBare(benchmark::State& state) {
    LayerWorld layer;
    BareWorld bare;
    for (int i = 0; i < 240; ++i) {
        layer.step();
        bare.step();
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration layerTime{}, bareTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        layer.step();
        auto t1 = Clock::now();
        bare.step();
        auto t2 = Clock::now();
        layerTime += t1 - t0;
        bareTime += t2 - t1;
    }
    const double n = double(state.iterations());
    const double l = std::chrono::duration<double, std::micro>(layerTime).count() / n;
    const double b = std::chrono::duration<double, std::micro>(bareTime).count() / n;
    state.counters["layer_us"] = l;
    state.counters["bare_us"] = b;
    state.counters["ratio"] = l / b;
    state.counters["layer_speed"] = layer.car->speed();
    state.counters["bare_speed"] = bare.speed();
}
BENCHMARK(BM_StepLayerOverBare);

// ---- making and tearing down ------------------------------------------------------------------------

void BM_CreateTeardownThroughLayer(benchmark::State& state) {
    for (auto _ : state) {
        LayerWorld w; // objects, components, and the first step that builds the Bullet world
        benchmark::DoNotOptimize(w.car);
    }
}
BENCHMARK(BM_CreateTeardownThroughLayer)->Unit(benchmark::kMicrosecond);

void BM_CreateTeardownBareBullet(benchmark::State& state) {
    for (auto _ : state) {
        BareWorld w;
        w.step();
        benchmark::DoNotOptimize(w.chassis.get());
    }
}
BENCHMARK(BM_CreateTeardownBareBullet)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
