#include "ChaseCamera.h"

#include "PlayerVehicle.h"

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

namespace kb::vehicle {

namespace {
float wrap180(float deg) {
    deg = std::fmod(deg + 180.0f, 360.0f);
    if (deg < 0) deg += 360.0f;
    return deg - 180.0f;
}
float degrees(float radians) { return radians / kDegToRad; }
float ease(float rate, float dt) { return 1.0f - std::exp(-rate * dt); }
float smoothstep(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

// A view counts as straight down from here on: it turns its framing into rising and sliding.
constexpr float kTopDown = 80;
// How far from the middle (as a share of the frame's half-size) framed things may lie: the middle
// of the frame, clear of what a game puts in its corners (gauges, maps, on-screen pedals).
constexpr float kSideMargin = 0.5f, kBottomMargin = 0.4f;
// The most a camera kept from its place by a wall climbs above its height, metres.
constexpr float kMaxRise = 8;
// The car moved this far from where the first view found it: the player is driving.
constexpr float kIntroMoved = 1.0f;
} // namespace

void ChaseCamera::describe(ClassBuilder<ChaseCamera>& c) {
    c.field("target", &ChaseCamera::target)
        .field("distance", &ChaseCamera::distance)
        .field("height", &ChaseCamera::height)
        .field("pitchAngle", &ChaseCamera::pitchAngle)
        .field("rotationDamping", &ChaseCamera::rotationDamping)
        .field("heightDamping", &ChaseCamera::heightDamping)
        .field("fromRoof", &ChaseCamera::fromRoof)
        .field("aimAhead", &ChaseCamera::aimAhead)
        .field("viewDamping", &ChaseCamera::viewDamping)
        .field("focus", &ChaseCamera::focus)
        .field("safeTop", &ChaseCamera::safeTop)
        .field("maxFramingTilt", &ChaseCamera::maxFramingTilt)
        .field("topDownMaxHeight", &ChaseCamera::topDownMaxHeight)
        .field("introSeconds", &ChaseCamera::introSeconds)
        .field("introBlendSeconds", &ChaseCamera::introBlendSeconds)
        .field("introPitch", &ChaseCamera::introPitch);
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

float ChaseCamera::fieldOfView() const {
    const Camera* cam = gameObject().get<Camera>();
    return cam ? cam->fov : 60.0f;
}

float ChaseCamera::aspect() const {
    const Camera* cam = gameObject().get<Camera>();
    return cam && cam->aspect > 0 ? cam->aspect : 16.0f / 9.0f;
}

float ChaseCamera::roofOf(const GameObject& car) const {
    if (!fromRoof) return 0;
    const auto* box = car.get<BoxCollider>();
    if (!box) return 0;
    return (box->center.y + box->size.y * 0.5f) * car.transform().lossyScale().y;
}

Vec3 ChaseCamera::keepInSight(const GameObject& car, Quat heading, Vec3 wanted) const {
    // A wall between the car and where the camera wants to be would fill the view (a spawn next to
    // the course's edge puts the camera behind it): come in to just in front of the wall instead.
    auto* physics = gameObject().engine().system<PhysicsSystem>();
    if (!physics) return wanted;
    float back = 0.5f;
    if (auto* box = car.get<BoxCollider>()) back = box->size.z * 0.5f * car.transform().lossyScale().z + 0.3f;
    const Vec3 origin = car.transform().position() - heading.rotate({0, 0, 1}) * back + Vec3{0, 0.6f, 0};
    // From the roof the camera keeps its height and only comes in: looking down on the car from in
    // front of the wall, never from behind it with the wall's top filling the foreground.
    const Vec3 towards = fromRoof ? Vec3{wanted.x, origin.y, wanted.z} : wanted;
    Vec3 d = towards - origin;
    const float len = d.length();
    if (len < 0.05f) return wanted;
    d = d / len;
    auto hit = physics->raycast(origin, d, len);
    if (!hit || !hit->object) return wanted;
    for (const GameObject* o = hit->object; o; o = o->parent())
        if (o == &car) return wanted;
    Vec3 in = origin + d * std::max(0.2f, hit->distance - 0.3f);
    if (fromRoof) in.y = wanted.y;
    return in;
}

float ChaseCamera::framingTilt(Vec3 eye, float pitch, Vec3 carTop) const {
    const GameObject* f = focus.get();
    if (!f || !f->activeInHierarchy() || safeTop <= 0 || maxFramingTilt <= 0) return 0;
    const float ty = std::tan(fieldOfView() * 0.5f * kDegToRad), tx = ty * aspect();
    const Quat rot = Quat::euler(pitch, m_yaw, 0);
    const Vec3 v = rot.inverse().rotate(f->transform().position() - eye);
    // Only a focus in sight, or just past the top, is brought down; one behind or off to a side
    // is the marker's business.
    if (v.z <= 0.5f || std::fabs(v.x) > v.z * tx * 1.1f) return 0;
    const float above = std::atan2(v.y, v.z);                         // its angle above the view's axis
    const float wanted = std::atan(ty * (1 - 2 * std::min(0.45f, safeTop + 0.04f))); // just under the band
    // Out of reach of a small tilt: leave the view alone (the marker's edge arrow shows the way).
    if (above <= wanted || above - wanted > maxFramingTilt * kDegToRad) return 0;
    float tilt = above - wanted;
    // Never so far that the car drops out of the bottom of the frame.
    const Vec3 c = rot.inverse().rotate(carTop - eye);
    if (c.z > 0.1f) {
        const float carAngle = std::atan2(c.y, c.z), lowest = std::atan(-ty * 0.6f);
        tilt = std::min(tilt, std::max(0.0f, carAngle - lowest));
    }
    return degrees(tilt);
}

Vec3 ChaseCamera::topDownEye(Vec3 eye, Vec3 carPos, float dt) {
    Vec3 shift{};
    float rise = 0;
    const GameObject* f = focus.get();
    if (f && f->activeInHierarchy()) {
        // Looking straight down with the heading up the frame: a ground point's place is its offset
        // across (right) and along (up) the heading, over the height.
        const Quat heading = Quat::euler(0, m_yaw, 0);
        const Vec3 right = heading.rotate({1, 0, 0}), ahead = heading.rotate({0, 0, 1});
        const float ty = std::tan(fieldOfView() * 0.5f * kDegToRad), tx = ty * aspect();
        const float topRoom = std::max(0.2f, 1 - 2 * safeTop - 0.08f);
        Vec3 b = f->transform().position() - carPos;
        b.y = 0;
        const float h0 = std::max(1.0f, eye.y - carPos.y);
        auto needed = [&](Vec3 off) { // the height that keeps a ground point `off` from the centre in frame
            const float x = std::fabs(off.dot(right)), y = off.dot(ahead);
            return std::max(x / (kSideMargin * tx), y > 0 ? y / (topRoom * ty) : -y / (kBottomMargin * ty));
        };
        if (needed(b) > h0) {
            // The centre slides from the car toward the focus by a share `k` of the way; the camera
            // rises as far as the farther of the two needs. Take the share that needs least.
            const float hMax = std::max(h0, topDownMaxHeight);
            float bestK = 0, bestH = needed(b);
            for (int i = 1; i <= 20; ++i) {
                const float k = static_cast<float>(i) * 0.05f;
                const float h = std::max(needed(b * -k), needed(b * (1 - k)));
                if (h < bestH) bestK = k, bestH = h;
            }
            if (bestH > hMax) {
                // Too far for both at the highest allowed: as high as allowed, the centre slid toward
                // the focus until it clears the top band, the car let down to the frame's bottom edge
                // if need be, but never out of it.
                bestH = hMax;
                auto carFits = [&](float k) {
                    const Vec3 off = b * -k;
                    return std::fabs(off.dot(right)) <= kSideMargin * tx * hMax && -off.dot(ahead) <= 0.9f * ty * hMax;
                };
                bestK = 0;
                for (int i = 1; i <= 20; ++i) {
                    const float k = static_cast<float>(i) * 0.05f;
                    if (!carFits(k)) break;
                    bestK = k;
                    if (needed(b * (1 - k)) <= hMax) break;
                }
            }
            shift = b * bestK;
            rise = std::max(0.0f, bestH - h0);
        }
    }
    const float k = m_snap ? 1.0f : ease(3.0f, dt);
    m_topDownShift = lerp(m_topDownShift, shift, k);
    m_topDownRise += (rise - m_topDownRise) * k;
    return eye + m_topDownShift + Vec3{0, m_topDownRise, 0};
}

CameraPose ChaseCamera::chasePose(const GameObject& car, Vec3 carPos, float roof, float dt) {
    const Quat heading = Quat::euler(0, m_yaw, 0);
    Vec3 eye = carPos - heading.rotate({0, 0, 1}) * m_distance;
    eye.y = m_height;
    eye = keepInSight(car, heading, eye);
    if (fromRoof) {
        // Kept from its place by a wall, the camera rises instead, as far from the car as it meant
        // to be: the car keeps its size on screen and the camera looks over it, not into it.
        Vec3 back = carPos - eye;
        back.y = 0;
        const float came = back.length(), top = carPos.y + roof, over = std::max(0.0f, eye.y - top);
        if (came < m_distance - 0.05f) {
            const float rise = std::sqrt(std::max(0.0f, m_distance * m_distance + over * over - came * came));
            eye.y = top + std::min(std::max(over, rise), over + kMaxRise);
        }
    }
    float pitch = m_pitch;
    if (aimAhead >= 0) {
        // From where the camera really is: one that came in looks down more steeply.
        Vec3 back = carPos - eye;
        back.y = 0;
        const float drop = eye.y - carPos.y, along = std::max(0.1f, back.length() + aimAhead);
        pitch = std::max(pitch, degrees(std::atan2(drop, along)));
        // And the whole car inside the frame, its back too, however close the camera came.
        float halfLength = 0;
        if (auto* box = car.get<BoxCollider>()) halfLength = box->size.z * 0.5f * car.transform().lossyScale().z;
        const float toBack = degrees(std::atan2(eye.y - carPos.y - 0.2f, std::max(0.1f, back.length() - halfLength)));
        const float ty = std::tan(fieldOfView() * 0.5f * kDegToRad);
        pitch = std::max(pitch, toBack - degrees(std::atan(ty * 0.8f)));
    }
    float tilt = 0;
    if (pitch >= kTopDown) {
        eye = topDownEye(eye, carPos, dt);
    } else {
        m_topDownShift = {};
        m_topDownRise = 0;
        tilt = framingTilt(eye, pitch, carPos + Vec3{0, roof * 0.5f, 0});
    }
    m_tilt = m_snap ? tilt : m_tilt + (tilt - m_tilt) * ease(3.0f, dt);
    return {eye, Quat::euler(pitch - m_tilt, m_yaw, 0)};
}

CameraPose ChaseCamera::introPose(Vec3 carPos, float roof) const {
    const GameObject* f = focus.get();
    const Vec3 bay = f ? f->transform().position() : carPos;
    const Quat rot = Quat::euler(introPitch, m_yaw, 0);
    const Vec3 forward = rot.rotate({0, 0, 1});
    const Vec3 middle = (carPos + bay) * 0.5f;
    const float ty = std::tan(fieldOfView() * 0.5f * kDegToRad), tx = ty * aspect();
    const float topRoom = std::clamp(1 - 2 * safeTop - 0.12f, 0.2f, 0.45f);
    // The nearest eye on the line through the middle that has each point inside its margins: every
    // margin is a bound on the distance along that line.
    float d = 12;
    for (Vec3 p : {carPos, carPos + Vec3{0, roof, 0}, bay}) {
        const Vec3 w = rot.inverse().rotate(p - middle);
        d = std::max(d, std::fabs(w.x) / (kSideMargin * tx) - w.z);
        d = std::max(d, w.y > 0 ? w.y / (topRoom * ty) - w.z : -w.y / (kBottomMargin * ty) - w.z);
    }
    return {middle - forward * d, rot};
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
    const float roof = roofOf(*t);
    Vec3 f = tt.forward();
    float yaw = m_yaw;
    if (std::fabs(f.x) + std::fabs(f.z) > 1e-4f) yaw = degrees(std::atan2(f.x, f.z));
    if (m_snap) {
        m_yaw = yaw;
        m_height = tp.y + roof + height;
        m_distance = distance;
        m_pitch = pitchAngle;
        m_intro = introSeconds > 0 && focus ? Intro::Hold : Intro::Off;
        m_introAge = m_blendAge = 0;
        m_introFrom = tp;
    } else {
        // Frame-rate independent easing; nothing moves while the time scale is 0.
        m_yaw = wrap180(m_yaw + wrap180(yaw - m_yaw) * ease(rotationDamping, dt));
        m_height += (tp.y + roof + height - m_height) * ease(heightDamping, dt);
        if (viewDamping > 0) {
            const float kv = ease(viewDamping, dt);
            m_distance += (distance - m_distance) * kv;
            m_pitch += (pitchAngle - m_pitch) * kv;
        } else {
            m_distance = distance;
            m_pitch = pitchAngle;
        }
    }
    CameraPose pose = chasePose(*t, tp, roof, dt);
    if (m_intro != Intro::Off) {
        m_introAge += dt;
        Vec3 moved = tp - m_introFrom;
        moved.y = 0;
        if (m_intro == Intro::Hold && (m_introAge >= introSeconds || moved.length() > kIntroMoved)) m_intro = Intro::Blend;
        float s = 0;
        if (m_intro == Intro::Blend) {
            m_blendAge += dt;
            s = smoothstep(introBlendSeconds > 0 ? m_blendAge / introBlendSeconds : 1.0f);
        }
        if (s >= 1) {
            m_intro = Intro::Off;
        } else {
            const CameraPose from = introPose(tp, roof);
            const Vec3 look = pose.rotation.rotate({0, 0, 1});
            const float chasePitch = degrees(std::asin(std::clamp(-look.y, -1.0f, 1.0f)));
            pose = {lerp(from.position, pose.position, s), Quat::euler(introPitch + (chasePitch - introPitch) * s, m_yaw, 0)};
        }
    }
    m_snap = false;
    m_pose = pose;
    transform().setPosition(m_pose.position);
    transform().setRotation(m_pose.rotation);
}

} // namespace kb::vehicle
