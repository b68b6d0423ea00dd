#pragma once
// The second-chance panel's countdown. It sits on the panel, which the scene keeps hidden, so it
// starts the first time the panel is shown and counts only while the panel is up: every frame the
// count grows by `Speed` and the text shows it rounded (halves to even). When the count reaches
// 100, OneTimeRun is scheduled once, 0.1 s of game time later, and ends the offer with the level
// controller's fail screen. The count is not capped: it may show more than 100 for those 0.1 s.
#include "engine/core/Api.h"

namespace kb {
class Text;
}

namespace kb::game {

class finishscript;

class LoadingTime : public Component {
public:
    Ref<finishscript> finishscriptCode;
    float LoadingPlus = 0;
    float Speed = 0;
    bool onetime = false;
    Ref<Text> LoadingText;
    int32_t temp = 0;

    void start() override;
    void update() override;
    void OneTimeRun();
    static void describe(ClassBuilder<LoadingTime>& c);
};

} // namespace kb::game
