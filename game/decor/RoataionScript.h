#pragma once
// Spins its object every frame by (x, y, z) degrees about the object's own axes. The step is per frame,
// deliberately not scaled by the frame time or the time scale: the spin follows the frame rate and keeps
// going while a level is paused.
#include "engine/core/Api.h"

namespace kb::game {

class RoataionScript : public Component {
public:
    float x = 0, y = 0, z = 0;

    void update() override;
    static void describe(ClassBuilder<RoataionScript>& c);
};

} // namespace kb::game
