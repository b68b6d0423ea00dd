#include "AudioSource.h"

#include <atomic>

namespace kb {

namespace {
std::atomic<AudioMixer*> g_mixer{nullptr};
bool g_paused = false;
} // namespace

AudioMixer* AudioMixer::installed() { return g_mixer.load(); }
void AudioMixer::install(AudioMixer* mixer) { g_mixer.store(mixer); }

bool AudioListener::paused() { return g_paused; }
void AudioListener::setPaused(bool p) {
    g_paused = p;
    if (auto* m = AudioMixer::installed()) m->setPaused(p);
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
    ++m_plays;
    if (!clip) return;
    if (auto* m = AudioMixer::installed()) m->play(*this, *clip, false, 1);
}

void AudioSource::stop() {
    if (auto* m = AudioMixer::installed()) m->stop(*this);
}

void AudioSource::playOneShot(AudioClip* c, float volumeScale) {
    ++m_oneShots;
    m_lastOneShot = c;
    if (!c) return;
    if (auto* m = AudioMixer::installed()) m->play(*this, *c, true, volumeScale);
}

bool AudioSource::isPlaying() const {
    auto* m = AudioMixer::installed();
    return m && m->isPlaying(*this);
}

void AudioSource::onDestroy() {
    if (auto* m = AudioMixer::installed()) m->forget(*this);
}

void registerAudioTypes() { registerClass<AudioSource>("AudioSource"); }

} // namespace kb
