/*
 * Registers the render component classes under string names and binds the mesh renderer's fields
 * to theirs.
 */
#include "MeshRenderer.h"

#include "Camera.h"
#include "PlanarMirror.h"
#include "SceneLook.h"
#include "TouchControls.h"

namespace kb {

void MeshRenderer::describe(ClassBuilder<MeshRenderer>& c) {
    // Each string is given apart from its member pointer, so renaming a member leaves its field
    // name unchanged.
    c.field("mesh", &MeshRenderer::mesh)
        .field("color", &MeshRenderer::color)
        .field("mainTexture", &MeshRenderer::mainTexture)
        .field("castShadows", &MeshRenderer::castShadows);
}

void registerRenderTypes() {
    registerClass<MeshRenderer>("MeshRenderer");
    registerClass<Camera>("Camera");
    registerClass<PlanarMirror>("PlanarMirror");
    registerClass<SceneLook>("SceneLook");
    registerClass<TouchControls>("TouchControls");
}

} // namespace kb
