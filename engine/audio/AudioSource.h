#pragma once
// A sound emitter. play() starts `clip` from the beginning, cutting off what this source was
// playing; playOneShot() layers a clip on top without touching `clip`. What is heard goes through
// its engine's AudioMixer (silent when none is installed: headless runs and tests).
#include "engine/core/GameObject.h"

namespace kb {

class AudioSource : public Component {
public:
    AudioClip* clip = nullptr;
    float volume = 1;
    bool loop = false;
    bool playOnAwake = false;

    void play();
    void stop();
    void playOneShot(AudioClip* c, float volumeScale = 1);
    bool isPlaying() const;

    // What has been asked of this source, for tests.
    int playCount() const { return m_plays; }
    int oneShotCount() const { return m_oneShots; }
    AudioClip* lastOneShot() const { return m_lastOneShot; }

    void start() override;
    void onDestroy() override;
    static void describe(ClassBuilder<AudioSource>& c);

private:
    int m_plays = 0, m_oneShots = 0;
    AudioClip* m_lastOneShot = nullptr;
};

// The pause of all of an engine's audio (the listener's pause).
class AudioListener {
public:
    static bool paused(Engine& engine);
    static void setPaused(Engine& engine, bool p);
};

// What turns an engine's sources into sound. The SDL backend implements it; with none installed
// nothing is heard.
class AudioMixer {
public:
    virtual ~AudioMixer() = default;
    virtual void play(AudioSource& source, AudioClip& clip, bool oneShot, float volumeScale) = 0;
    virtual void stop(AudioSource& source) = 0;
    virtual bool isPlaying(const AudioSource& source) const = 0;
    virtual void setPaused(bool paused) = 0;
    // The source is going away; forget it.
    virtual void forget(AudioSource& source) = 0;

    static AudioMixer* installed(Engine& engine);
    // Null takes the installed one out. The mixer must stay alive while installed, or be taken out
    // first; an engine that ends first simply forgets it.
    static void install(Engine& engine, AudioMixer* mixer);
};

void registerAudioTypes();

} // namespace kb
