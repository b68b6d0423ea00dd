#pragma once
// Hides the next-level button `NExtbtn` when the current level is the last one: already when its
// scene is built, and again when it first runs (on a panel that starts hidden, when the panel is
// first shown). Later changes of the level leave the button alone.
#include "engine/core/Api.h"

namespace kb::game {

class NextButton : public Component {
public:
    Ref<GameObject> NExtbtn;

    void awake() override;
    void start() override;
    static void describe(ClassBuilder<NextButton>& c);

private:
    static bool onLastLevel();
};

} // namespace kb::game
