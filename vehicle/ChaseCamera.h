#pragma once
// A camera that follows a car from behind: `distance` behind it along its heading, `height` above
// it, looking down by `pitchAngle` degrees. The heading and the height follow smoothly; the
// distance is kept exactly, so the car stays framed. Follows `target` when that is set and active,
// else the active player vehicle. Runs in update(), which comes after the frame's physics steps;
// the pose goes to this object's transform and to cameraPose() (the renderer reads either).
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
    // The next update jumps to the view instead of easing into it.
    void snap() { m_snap = true; }

private:
    Vec3 keepInSight(const GameObject& car, Quat heading, Vec3 wanted) const;
    void follow(float dt);

    CameraPose m_pose;
    Ref<GameObject> m_following;
    float m_yaw = 0;    // degrees
    float m_height = 0; // world y
    bool m_snap = true;
};

} // namespace kb::vehicle
