#include "Camera.h"

namespace kb {

void Camera::describe(ClassBuilder<Camera>& c) {
    c.field("fov", &Camera::fov)
        .field("near", &Camera::near)
        .field("far", &Camera::far)
        .field("clearColor", &Camera::clearColor)
        .field("sky", &Camera::sky);
}

} // namespace kb
