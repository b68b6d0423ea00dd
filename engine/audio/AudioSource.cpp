/*
 * Passes what sources and the listener's pause ask for on to their engine's mixer. Mixer and pause
 * flag sit together in that engine's context, and the mixer is looked up afresh on each call, so
 * installing or removing one takes effect from the next call. With no mixer, plays and one-shots
 * are still counted but nothing sounds.
 */
#include "AudioSource.h"

#include "engine/core/Engine.h"

namespace kb {

namespace {
// An engine's audio output: the installed mixer and the listener's pause.
struct AudioOutput {
    AudioMixer* mixer = nullptr;
    bool paused = false;
};
AudioOutput& output(Engine& e) { return e.context<AudioOutput>(); }
AudioMixer* mixerOf(const Component& c) { return output(c.gameObject().engine()).mixer; }
} // namespace

AudioMixer* AudioMixer::installed(Engine& engine) { return output(engine).mixer; }
void AudioMixer::install(Engine& engine, AudioMixer* mixer) { output(engine).mixer = mixer; }

bool AudioListener::paused(Engine& engine) { return output(engine).paused; }
void AudioListener::setPaused(Engine& engine, bool p) {
    // Stored even with no mixer installed, so paused() still reports the last value set.
    output(engine).paused = p;
    if (auto* m = AudioMixer::installed(engine)) m->setPaused(p);
}

void AudioSource::describe(ClassBuilder<AudioSource>& c) {
    c.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake);
    c.method("Play", &AudioSource::play);
}

void AudioSource::start() {
    if (playOnAwake && clip) play();
}

void AudioSource::play() {
    // Counted before the clip check, so a call with a null clip counts too.
    ++m_plays;
    if (!clip) return;
    if (auto* m = mixerOf(*this)) m->play(*this, *clip, false, 1);
}

void AudioSource::stop() {
    if (auto* m = mixerOf(*this)) m->stop(*this);
}

void AudioSource::playOneShot(AudioClip* c, float volumeScale) {
    ++m_oneShots;
    m_lastOneShot = c;
    if (!c) return;
    if (auto* m = mixerOf(*this)) m->play(*this, *c, true, volumeScale);
}

bool AudioSource::isPlaying() const {
    auto* m = mixerOf(*this);
    return m && m->isPlaying(*this);
}

void AudioSource::onDestroy() {
    if (auto* m = mixerOf(*this)) m->forget(*this);
}

void registerAudioTypes() { registerClass<AudioSource>("AudioSource"); }

} // namespace kb
