/*
 * Recolours both gear letters every frame from the active player's car controller and keeps no
 * state between frames. The blink is timed by the game clock, not by the moment a gear change
 * begins, so the coming letter may start out dim.
 */
#include "GearIndicator.h"

#include "engine/ui/Text.h"
#include "vehicle/CarController.h"
#include "vehicle/PlayerVehicle.h"

#include <cmath>

namespace kb::game {

void GearIndicator::update() {
    const vehicle::PlayerVehicle* player = vehicle::PlayerVehicle::active(gameObject().engine());
    const vehicle::CarController* car = player ? player->gameObject().get<vehicle::CarController>() : nullptr;
    bool drive = false, reverse = false;
    if (car) {
        const bool backwards = car->gear() == vehicle::Gear::Reverse;
        drive = !backwards;
        reverse = backwards;
        if (car->changingGear()) {
            // The coming gear blinks beside the one still engaged.
            const double period = 2.0 * std::max(0.05f, blinkSeconds);
            // Lit for the first half of each period: with 0.2 seconds the period is 0.4, so at
            // time 1.1 the remainder is 0.3 and the letter is dim. The floor of 0.05 above keeps
            // the divisor from reaching zero.
            const bool on = std::fmod(gameObject().engine().time(), period) < period / 2;
            (backwards ? drive : reverse) = on;
        }
    }
    if (DriveLetter) DriveLetter->color = drive ? driveColor : dimColor;
    if (ReverseLetter) ReverseLetter->color = reverse ? reverseColor : dimColor;
}

void GearIndicator::describe(ClassBuilder<GearIndicator>& c) {
    c.field("DriveLetter", &GearIndicator::DriveLetter)
        .field("ReverseLetter", &GearIndicator::ReverseLetter)
        .field("driveColor", &GearIndicator::driveColor)
        .field("reverseColor", &GearIndicator::reverseColor)
        .field("dimColor", &GearIndicator::dimColor)
        .field("blinkSeconds", &GearIndicator::blinkSeconds);
}

} // namespace kb::game
