#pragma once
// Draws a mesh made in code (a name the renderer knows: "box", "cylinder", "coin", "car0" ...) with this
// renderer's own material settings: changing its colour or main texture never touches other objects.
#include "engine/core/GameObject.h"

namespace kb {

class MeshRenderer : public Component {
public:
    std::string mesh = "box";
    Color color{0.8f, 0.8f, 0.8f, 1};
    Texture* mainTexture = nullptr;
    bool castShadows = true;
    static void describe(ClassBuilder<MeshRenderer>& c);
};

void registerRenderTypes();

} // namespace kb
