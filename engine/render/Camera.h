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
    static void describe(ClassBuilder<Camera>& c);
};

} // namespace kb
