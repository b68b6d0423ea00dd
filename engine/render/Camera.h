#pragma once
// The view the renderer draws: the first active object with an enabled Camera, from its transform,
// looking along its forward (+z) axis. With `sky` the background is a gradient sky with a sun;
// otherwise it is cleared to clearColor.
#include "engine/core/GameObject.h"

namespace kb {

class Camera : public Component {
public:
    float fov = 60;   // vertical, degrees
    float near = 0.3f;
    float far = 1000;
    Color clearColor{0.47f, 0.68f, 0.9f, 1};
    bool sky = true;
    // The shape of the view it was last drawn into, width / height: the renderer sets it, so what
    // frames a shot (a chase camera, markers at the screen's edge) can plan for the real frame.
    // Headless nothing draws and it keeps its 16:9.
    float aspect = 16.0f / 9.0f;
    static void describe(ClassBuilder<Camera>& c);
};

// Where a world point lands in a view from `eye` turned by `rotation` (looking along its +z), with
// a vertical field of view of `fovDeg` and the shape `aspect`: `ndc` runs from (-1, -1) at the
// bottom left to (1, 1) at the top right; `depth` is the distance along the view; a point behind
// the eye (or on its plane) is not `inFront` and its `ndc` is the direction it lies in.
struct ViewPoint {
    bool inFront = false;
    Vec2 ndc{};
    float depth = 0;
    bool inFrame() const { return inFront && ndc.x >= -1 && ndc.x <= 1 && ndc.y >= -1 && ndc.y <= 1; }
};
ViewPoint projectPoint(Vec3 eye, Quat rotation, float fovDeg, float aspect, Vec3 world);

} // namespace kb
