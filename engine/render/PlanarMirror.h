#pragma once
// A reflective floor: the renderer draws the scene mirrored in the plane through this object,
// facing along its up axis, into a texture, and shows it on this object's MeshRenderer (the
// showroom's "mirrorfloor"), blended with the renderer's colour by `reflectivity`. Geometry below
// the plane moved `clipPlaneOffset` metres along the normal is left out of the reflection, so the
// floor itself and what sinks into it do not show up in the mirror.
#include "engine/core/GameObject.h"

namespace kb {

class PlanarMirror : public Component {
public:
    float clipPlaneOffset = 0.07f;
    float reflectivity = 0.55f;
    // Resolution of the reflection as a fraction of the window's.
    float resolutionScale = 0.5f;

    void setClipPlaneOffset(float offset) { clipPlaneOffset = offset; }
    static void describe(ClassBuilder<PlanarMirror>& c);
};

} // namespace kb
