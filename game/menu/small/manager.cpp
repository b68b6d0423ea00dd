/*
 * Clears two engine-wide pause states, audio and time, on start.
 */
#include "manager.h"

#include "engine/audio/AudioSource.h"

namespace kb::game {

void manager::start() {
    AudioListener::setPaused(engine(), false);
    setTimeScale(1);
}

void manager::describe(ClassBuilder<manager>&) {}

} // namespace kb::game
