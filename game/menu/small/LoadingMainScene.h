#pragma once
// A loading screen's spinner and counter. Every frame: `RotationImage` turns 3 degrees about its own z
// axis, `LoadingPlus` grows by `Speed` up to 100, and `LoadingText` shows it rounded (halves to even)
// as a plain number. Both are per frame, not per second. Reaching 100 triggers nothing; the spin goes on.
#include "engine/core/Api.h"

namespace kb {
class Text;
}

namespace kb::game {

class LoadingMainScene : public Component {
public:
    Ref<GameObject> RotationImage;
    float LoadingPlus = 0;
    float Speed = 0;
    Ref<Text> LoadingText;

    void update() override;
    static void describe(ClassBuilder<LoadingMainScene>& c);

private:
    int32_t temp = 0;
    bool m_warned = false;
};

} // namespace kb::game
