#pragma once
// The gear letters of the driving interface: "D" lit while the player's car is driven forwards,
// "R" lit while it is driven backwards (the car controller's gear), the other letter dim. When the
// one pedal asks for the other way and the car is still braking to a stop first, the letter of the
// gear on its way blinks, so the driver sees the car will back away once it has stopped (and
// forwards again the other way round). With no player car, both letters stay dim.
#include "engine/core/Api.h"

namespace kb {
class Text;
}

namespace kb::game {

class GearIndicator : public Component {
public:
    Ref<Text> DriveLetter;
    Ref<Text> ReverseLetter;
    Color driveColor{0.49f, 1.0f, 0.54f, 1};
    Color reverseColor{1.0f, 0.7f, 0.28f, 1};
    Color dimColor{0.35f, 0.38f, 0.48f, 1};
    // Seconds of game time the blinking letter stays lit, then dim.
    float blinkSeconds = 0.2f;

    void update() override;
    static void describe(ClassBuilder<GearIndicator>& c);
};

} // namespace kb::game
