/*
 * Each frame turns the fill of the image on the same object into a colour; colourFor depends only
 * on its arguments and the public fields.
 */
#include "FuelGaugeColour.h"

#include "engine/ui/Image.h"

#include <cmath>

namespace kb::game {

Color FuelGaugeColour::colourFor(float fill, double t) const {
    // Tested from the fullest down, so the thresholds must not rise from amberBelow to pulseBelow.
    // A fill exactly on one takes the fuller colour: 0.25 is still Amber.
    if (fill >= amberBelow) return Full;
    if (fill >= redBelow) return Amber;
    if (fill >= pulseBelow) return Low;
    // Twice a second between the red and a brighter one, so a glance catches it.
    const float k = 0.5f - 0.5f * static_cast<float>(std::cos(t * 4.0 * 3.14159265358979));
    // Blends towards white, red by up to 45% and the others by 35%: at t = 0.25, k is 1 and the
    // default green of 0.22 becomes 0.493.
    return {Low.r + (1 - Low.r) * 0.45f * k, Low.g + (1 - Low.g) * 0.35f * k, Low.b + (1 - Low.b) * 0.35f * k, Low.a};
}

void FuelGaugeColour::update() {
    if (auto* image = gameObject().get<Image>()) image->color = colourFor(image->fillAmount(), gameObject().engine().time());
}

void FuelGaugeColour::describe(ClassBuilder<FuelGaugeColour>& c) {
    c.field("Full", &FuelGaugeColour::Full)
        .field("Amber", &FuelGaugeColour::Amber)
        .field("Low", &FuelGaugeColour::Low)
        .field("amberBelow", &FuelGaugeColour::amberBelow)
        .field("redBelow", &FuelGaugeColour::redBelow)
        .field("pulseBelow", &FuelGaugeColour::pulseBelow);
}

} // namespace kb::game
