#pragma once
// The root of a UI tree: scales a 1280x720 reference layout to the window, keeping the aspect
// (the shorter side is matched, so nothing falls off screen). Higher sortOrder draws on top.
#include "engine/core/GameObject.h"

namespace kb {

class Canvas : public Component {
public:
    float referenceWidth = 1280;
    float referenceHeight = 720;
    int sortOrder = 0;
    static void describe(ClassBuilder<Canvas>& c);
};

} // namespace kb
