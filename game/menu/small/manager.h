#pragma once
// Makes sound and game time run in its scene: when it first runs it lifts the global audio pause and
// sets the time scale to 1, so a scene entered from a paused level is not left frozen or silent.
#include "engine/core/Api.h"

namespace kb::game {

class manager : public Component {
public:
    void start() override;
    static void describe(ClassBuilder<manager>& c);
};

} // namespace kb::game
