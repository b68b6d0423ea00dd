#pragma once
// The splash's timing. When the splash starts it schedules, from one instant, the first ads at 1.5 s
// (`DelayBanner`) and the move to the first real screen at 5.5 s (`SceneDelay`). Both are timed calls
// of this component, so they die with the splash if something else replaces it first.
#include "engine/core/Api.h"

#include <string_view>

namespace kb::game {

class SceneLoad : public Component {
public:
    static constexpr float kBannerDelay = 1.5f;
    static constexpr float kSceneDelay = 5.5f;

    // The first screen for the two deep-link flags: the level grid wins over the garage, which wins
    // over the main menu; any value but the pending code counts as no link.
    static std::string_view firstScreen(int32_t leveloff, int32_t caroff);

    void DelayBanner();
    void SceneDelay();

    void start() override;
    static void describe(ClassBuilder<SceneLoad>& c);
};

} // namespace kb::game
