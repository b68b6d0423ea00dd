#pragma once
// The same per-frame spin as RoataionScript, under the field names other scenes use.
#include "engine/core/Api.h"

namespace kb::game {

class csRotate : public Component {
public:
    float XRotateSpeed = 0, YRotateSpeed = 0, ZRotateSpeed = 0;

    void update() override;
    static void describe(ClassBuilder<csRotate>& c);
};

} // namespace kb::game
