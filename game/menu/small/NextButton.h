#pragma once
// Hides the next-level button `NExtbtn` when its scene first runs and the current level is the last one.
// The level is read once; later changes leave the button alone.
#include "engine/core/Api.h"

namespace kb::game {

class NextButton : public Component {
public:
    Ref<GameObject> NExtbtn;

    void start() override;
    static void describe(ClassBuilder<NextButton>& c);
};

} // namespace kb::game
