#include "MeshRenderer.h"

namespace kb {

void MeshRenderer::describe(ClassBuilder<MeshRenderer>& c) {
    c.field("mesh", &MeshRenderer::mesh)
        .field("color", &MeshRenderer::color)
        .field("mainTexture", &MeshRenderer::mainTexture)
        .field("castShadows", &MeshRenderer::castShadows);
}

void registerRenderTypes() { registerClass<MeshRenderer>("MeshRenderer"); }

} // namespace kb
