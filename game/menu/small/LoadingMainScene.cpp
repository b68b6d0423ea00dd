/*
 * Spins an image and advances a counter once per frame, by fixed steps with no link to real load
 * progress.
 */
#include "LoadingMainScene.h"

#include "engine/core/Math.h"
#include "engine/ui/Text.h"

#include <algorithm>

namespace kb::game {

void LoadingMainScene::update() {
    if (RotationImage) RotationImage->transform().rotate({0, 0, 3});
    // Capped before rounding: at 99.8 with a Speed of 0.7 the sum 100.5 becomes 100. Lower down,
    // 2.5 is shown as 2.
    LoadingPlus = std::min(LoadingPlus + Speed, 100.0f);
    temp = roundToEven(LoadingPlus);
    if (LoadingText) {
        LoadingText->text = std::to_string(temp);
    } else if (!m_warned) {
        // Once, not every frame: the counter still runs, there is just nowhere to show it.
        m_warned = true;
        logWarning("LoadingMainScene on '" + gameObject().name() + "' has no LoadingText");
    }
}

void LoadingMainScene::describe(ClassBuilder<LoadingMainScene>& c) {
    c.field("RotationImage", &LoadingMainScene::RotationImage)
        .field("LoadingPlus", &LoadingMainScene::LoadingPlus)
        .field("Speed", &LoadingMainScene::Speed)
        .field("LoadingText", &LoadingMainScene::LoadingText);
}

} // namespace kb::game
