#pragma once
// Colours the fuel gauge's bar by what is left in the tank: green, amber below `amberBelow`, red
// below `redBelow`, and a red that pulses once the tank is nearly dry (below `pulseBelow`). It sits
// on the gauge's filled image and only reads its fill, which the level controller runs.
#include "engine/core/Api.h"

namespace kb::game {

class FuelGaugeColour : public Component {
public:
    Color Full{0.37f, 0.83f, 0.37f, 1};
    Color Amber{1.0f, 0.70f, 0.12f, 1};
    Color Low{0.93f, 0.22f, 0.16f, 1};
    float amberBelow = 0.5f;
    float redBelow = 0.25f;
    float pulseBelow = 0.1f;

    // The colour for a fill of `fill` at game time `t` seconds.
    Color colourFor(float fill, double t) const;
    void update() override;
    static void describe(ClassBuilder<FuelGaugeColour>& c);
};

} // namespace kb::game
