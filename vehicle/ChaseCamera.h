#pragma once
// A camera that follows a car from behind: `distance` behind it along its heading, `height` above
// it, looking down by `pitchAngle` degrees. The heading and the height follow smoothly; the
// distance is kept exactly, so the car stays framed. Follows `target` when that is set and active,
// else the active player vehicle. Runs in update(), which comes after the frame's physics steps;
// the pose goes to this object's transform and to cameraPose() (the renderer reads either).
//
// How the three numbers become a view can be refined by the scene; every refinement is off by
// default, and then the view is exactly the one above:
//   fromRoof      the height counts from the car's roof (its box collider's top), and a camera that
//                 a wall behind the car keeps from its place comes in at its height, not down;
//   aimAhead      the view looks at the road that far ahead of the car, unless the pitch angle
//                 looks further down (a low view then sees the road, not the sky);
//   viewDamping   a newly chosen view is reached smoothly (distance and pitch), not in one frame;
//   focus         a place the player is looking for (the parking bay): the straight-down view
//                 widens and slides toward it so car and focus stay in sight, and the other views
//                 tilt up (at most maxFramingTilt degrees, never losing the car) to keep it out of
//                 the top `safeTop` of the frame, where the screen's own buttons and banners sit;
//   introSeconds  the first view frames the car and the focus from above, holds them for that long
//                 (or until the car has moved), then eases into the chase view.
// The frame's shape comes from a Camera on the same object (its fov and the aspect the renderer
// last drew it with).
#include "engine/core/GameObject.h"

namespace kb::vehicle {

struct CameraPose {
    Vec3 position{};
    Quat rotation{};
};

class ChaseCamera : public Component {
public:
    Ref<GameObject> target;
    float distance = 6;
    float height = 2.5f;
    float pitchAngle = 12; // degrees down from level
    float rotationDamping = 3; // per second: how fast the heading catches up
    float heightDamping = 2;   // per second: how fast the height catches up

    bool fromRoof = false;
    float aimAhead = -1; // metres; negative: the pitch angle alone
    float viewDamping = 0; // per second; 0: at once
    Ref<GameObject> focus;
    float safeTop = 0;          // share of the frame's height, from the top
    float maxFramingTilt = 10;  // degrees
    float topDownMaxHeight = 45; // metres above the car the straight-down view may rise to
    float introSeconds = 0;
    float introBlendSeconds = 1.5f;
    float introPitch = 58; // degrees down, for the first view

    static void describe(ClassBuilder<ChaseCamera>& c);
    void start() override;
    void update() override;

    void setView(float newDistance, float newHeight, float newPitchDeg);
    void setDistance(float d) { distance = d; }
    void setHeight(float h) { height = h; }
    void setPitchAngle(float deg) { pitchAngle = deg; }

    CameraPose cameraPose() const { return m_pose; }
    // The object being followed now, if any.
    GameObject* followed() const;
    // The next update jumps to the view instead of easing into it (and plays the first view again).
    void snap() { m_snap = true; }
    // While the first view frames the car and the focus (held or easing out).
    bool inIntro() const { return m_intro != Intro::Off; }
    // The frame's vertical field of view and shape, as the Camera beside this one gives them.
    float fieldOfView() const;
    float aspect() const;

private:
    enum class Intro { Off, Hold, Blend };
    float roofOf(const GameObject& car) const;
    Vec3 keepInSight(const GameObject& car, Quat heading, Vec3 wanted) const;
    CameraPose chasePose(const GameObject& car, Vec3 carPos, float roof, float dt);
    CameraPose introPose(Vec3 carPos, float roof) const;
    float framingTilt(Vec3 eye, float pitch, Vec3 carTop) const;
    Vec3 topDownEye(Vec3 eye, Vec3 carPos, float dt);
    void follow(float dt);

    CameraPose m_pose;
    Ref<GameObject> m_following;
    float m_yaw = 0;    // degrees
    float m_height = 0; // world y
    float m_distance = 0, m_pitch = 0; // the view being eased into (viewDamping)
    float m_tilt = 0;       // framing's tilt up, degrees, eased
    Vec3 m_topDownShift{};  // how far the straight-down view has slid toward the focus, eased
    float m_topDownRise = 0; // how far it has risen above its height, eased
    bool m_snap = true;
    Intro m_intro = Intro::Off;
    float m_introAge = 0, m_blendAge = 0;
    Vec3 m_introFrom{};
};

} // namespace kb::vehicle
