#pragma once
// A headless engine with physics, a long flat road and cars built the way the level design builds
// them: BoxCollider (the whole body, floor at road level), Rigidbody, CarController, PlayerVehicle.
#include "tests/support/SceneFixture.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "vehicle/Vehicle.h"

#include <cmath>
#include <vector>

namespace kb::test {

class CarFixture : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        installPhysics(eng());
        vehicle::registerVehicleTypes();
    }

    // Road surface at y = 0, 400 m wide, 2 km long, centred on the origin.
    GameObject* road() {
        GameObject* g = eng().createObject("Road");
        g->transform().setPosition({0, -0.5f, 0});
        g->add<BoxCollider>()->size = {400, 1, 2000};
        return g;
    }
    vehicle::CarController* car(int spec, Vec3 pos = {0, 1, 0}, float yawDeg = 0, bool player = true) {
        const vehicle::CarSpec& s = vehicle::kCarSpecs[static_cast<size_t>(spec)];
        GameObject* g = eng().createObject(std::string(s.name));
        g->transform().setPosition(pos);
        g->transform().setRotation(Quat::euler(0, yawDeg, 0));
        auto* box = g->add<BoxCollider>();
        box->size = {s.width, s.height, s.length};
        box->center = {0, s.height / 2, 0};
        g->add<Rigidbody>();
        auto* cc = g->add<vehicle::CarController>();
        cc->spec = spec;
        if (player) g->add<vehicle::PlayerVehicle>();
        return cc;
    }
    // A car standing on the road, settled.
    vehicle::CarController* parkedCar(int spec, Vec3 pos = {0, 0.05f, 0}, float yawDeg = 0) {
        auto* cc = car(spec, pos, yawDeg);
        eng().stepSeconds(1);
        return cc;
    }
    void drive(float throttle, float steer, float brake = 0) {
        input(eng()).driveOverride = DriveCommand{throttle, steer, brake};
    }
    // Holds a forward speed with a small PI loop, steering as given, for `seconds`; calls `each`
    // after every frame.
    template <class F> void holdSpeed(vehicle::CarController* cc, float target, float steer, double seconds, F&& each) {
        float integral = 0;
        const int frames = static_cast<int>(seconds * 60 + 0.5);
        for (int f = 0; f < frames; ++f) {
            const float err = target - cc->speed();
            integral = std::clamp(integral + err / 60, -5.0f, 5.0f);
            drive(std::clamp(0.6f * err + 0.3f * integral, -1.0f, 1.0f), steer);
            eng().step();
            each();
        }
    }
    static float tiltDeg(const GameObject& g) {
        return std::acos(std::clamp(g.transform().up().y, -1.0f, 1.0f)) / kDegToRad;
    }
    // Heading about y in degrees, -180..180, positive to the right of +z.
    static float heading(const GameObject& g) {
        Vec3 f = g.transform().forward();
        return std::atan2(f.x, f.z) / kDegToRad;
    }
};

// Least-squares circle through points on the ground plane (x, z): radius.
inline float fitCircleRadius(const std::vector<Vec3>& pts) {
    // Solve for a, b, c in x² + z² + a x + b z + c = 0 (normal equations, 3x3).
    double m[3][4] = {};
    for (const Vec3& p : pts) {
        const double row[3] = {p.x, p.z, 1.0};
        const double rhs = -(double(p.x) * p.x + double(p.z) * p.z);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m[i][j] += row[i] * row[j];
            m[i][3] += row[i] * rhs;
        }
    }
    for (int i = 0; i < 3; ++i)
        for (int k = i + 1; k < 3; ++k) {
            const double f = m[k][i] / m[i][i];
            for (int j = i; j < 4; ++j) m[k][j] -= f * m[i][j];
        }
    double x[3];
    for (int i = 2; i >= 0; --i) {
        double s = m[i][3];
        for (int j = i + 1; j < 3; ++j) s -= m[i][j] * x[j];
        x[i] = s / m[i][i];
    }
    return static_cast<float>(std::sqrt(x[0] * x[0] / 4 + x[1] * x[1] / 4 - x[2]));
}

} // namespace kb::test
