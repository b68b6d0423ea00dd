#include "ChaseCamera.h"

#include "PlayerVehicle.h"

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"

#include <cmath>

namespace kb::vehicle {

namespace {
float wrap180(float deg) {
    deg = std::fmod(deg + 180.0f, 360.0f);
    if (deg < 0) deg += 360.0f;
    return deg - 180.0f;
}
} // namespace

void ChaseCamera::describe(ClassBuilder<ChaseCamera>& c) {
    c.field("target", &ChaseCamera::target)
        .field("distance", &ChaseCamera::distance)
        .field("height", &ChaseCamera::height)
        .field("pitchAngle", &ChaseCamera::pitchAngle)
        .field("rotationDamping", &ChaseCamera::rotationDamping)
        .field("heightDamping", &ChaseCamera::heightDamping);
}

void ChaseCamera::start() {
    m_pose = {transform().position(), transform().rotation()};
    follow(0);
}

void ChaseCamera::update() { follow(gameObject().engine().deltaTime()); }

void ChaseCamera::setView(float newDistance, float newHeight, float newPitchDeg) {
    distance = newDistance;
    height = newHeight;
    pitchAngle = newPitchDeg;
}

GameObject* ChaseCamera::followed() const {
    if (GameObject* t = target.get(); t && t->activeInHierarchy() && !t->destroyPending()) return t;
    if (PlayerVehicle* p = PlayerVehicle::active(gameObject().engine())) return &p->gameObject();
    return nullptr;
}

Vec3 ChaseCamera::keepInSight(const GameObject& car, Quat heading, Vec3 wanted) const {
    // A wall between the car and where the camera wants to be would fill the view (a spawn next to
    // the course's edge puts the camera behind it): come in to just in front of the wall instead.
    auto* physics = gameObject().engine().system<PhysicsSystem>();
    if (!physics) return wanted;
    float back = 0.5f;
    if (auto* box = car.get<BoxCollider>()) back = box->size.z * 0.5f * car.transform().lossyScale().z + 0.3f;
    const Vec3 origin = car.transform().position() - heading.rotate({0, 0, 1}) * back + Vec3{0, 0.6f, 0};
    Vec3 d = wanted - origin;
    const float len = d.length();
    if (len < 0.05f) return wanted;
    d = d / len;
    auto hit = physics->raycast(origin, d, len);
    if (!hit || !hit->object) return wanted;
    for (const GameObject* o = hit->object; o; o = o->parent())
        if (o == &car) return wanted;
    return origin + d * std::max(0.2f, hit->distance - 0.3f);
}

void ChaseCamera::follow(float dt) {
    GameObject* t = followed();
    if (!t || t == &gameObject()) return;
    if (m_following.get() != t) {
        m_following = t;
        m_snap = true;
    }
    const Transform& tt = t->transform();
    const Vec3 tp = tt.position();
    Vec3 f = tt.forward();
    float yaw = m_yaw;
    if (std::fabs(f.x) + std::fabs(f.z) > 1e-4f) yaw = std::atan2(f.x, f.z) / kDegToRad;
    if (m_snap) {
        m_yaw = yaw;
        m_height = tp.y + height;
        m_snap = false;
    } else {
        // Frame-rate independent easing; nothing moves while the time scale is 0.
        const float ky = 1.0f - std::exp(-rotationDamping * dt);
        const float kh = 1.0f - std::exp(-heightDamping * dt);
        m_yaw = wrap180(m_yaw + wrap180(yaw - m_yaw) * ky);
        m_height += (tp.y + height - m_height) * kh;
    }
    const Quat heading = Quat::euler(0, m_yaw, 0);
    Vec3 pos = tp - heading.rotate({0, 0, 1}) * distance;
    pos.y = m_height;
    pos = keepInSight(*t, heading, pos);
    m_pose = {pos, Quat::euler(pitchAngle, m_yaw, 0)};
    transform().setPosition(m_pose.position);
    transform().setRotation(m_pose.rotation);
}

} // namespace kb::vehicle
