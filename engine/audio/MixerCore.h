#pragma once
// The software mixer behind the sound device: voices of the scene's audio sources, mixed into
// stereo float frames. Thread-safe: the game calls the AudioMixer side on the main thread, the
// device's callback calls mix() on its own thread. Without a device (tests) mix() can be called
// directly to hear what would be heard.
//  - play() starts the clip from its beginning, cutting off what that source was playing;
//    a one-shot is layered on top and leaves the source's own sound alone.
//  - stop() silences everything of that source; forget() when the source goes away.
//  - volumes follow their sources (update(), once a frame), one-shots scaled by their volumeScale.
//  - setPaused() is the listener's pause, setSuspended() the window's (focus lost): either holds
//    every voice where it is, and they go on from there.
//  - a clip with no samples of its own is one of the game's made sounds: made on the spot, or, with
//    a ClipMaker attached (the sound device's), taken from it. One asked for before the maker has
//    made it waits, playing as far as the game can tell, and starts from its beginning as soon as
//    it is made (at the next mix() or update()).
#include "AudioSource.h"
#include "ClipMaker.h"

#include <map>
#include <set>
#include <string>
#include <memory>
#include <mutex>
#include <vector>

namespace kb {

class MixerCore final : public AudioMixer {
public:
    explicit MixerCore(int sampleRate = 44100);
    ~MixerCore() override;

    void play(AudioSource& source, AudioClip& clip, bool oneShot, float volumeScale) override;
    void stop(AudioSource& source) override;
    bool isPlaying(const AudioSource& source) const override;
    void setPaused(bool paused) override;
    void forget(AudioSource& source) override;

    // Where the game's made sounds come from from now on (null: made on the spot when asked for).
    // It must outlive the mixer, or be taken out first.
    void setClipMaker(ClipMaker* maker);
    void setSuspended(bool suspended);
    bool suspended() const;
    bool paused() const;
    // Main thread, once a frame: volumes and loop flags follow the sources; voices whose sounds
    // have been made since start.
    void update();
    // `frames` stereo frames, interleaved, overwriting `out`.
    void mix(float* out, int frames);

    int sampleRate() const { return m_rate; }
    int voiceCount() const;
    // How far the source's own (not one-shot) voice has played, in seconds; -1 when none.
    double position(const AudioSource& source) const;

private:
    struct Voice {
        const AudioSource* source = nullptr; // identity only; never dereferenced off the main thread
        Ref<AudioSource> ref;
        std::shared_ptr<const std::vector<float>> data; // null while its made sound is on its way
        std::string waitingFor;                          // that sound's name
        const AudioClip* clip = nullptr;                 // identity only, for the samples' cache
        double rateRatio = 1; // clip samples per output frame
        double pos = 0;       // in clip samples
        float volume = 1;
        float volumeScale = 1;
        bool loop = false;
        bool clipLoops = false;
        bool oneShot = false;
    };
    std::shared_ptr<const std::vector<float>> samplesOf(AudioClip& clip, bool& waiting);

    const int m_rate;
    mutable std::mutex m_mutex;
    std::vector<Voice> m_voices;
    bool m_paused = false, m_suspended = false;
    // Main thread only: the samples handed to voices, per clip (copied once, shared after).
    std::map<const AudioClip*, std::shared_ptr<const std::vector<float>>> m_clipData;
    ClipMaker* m_maker = nullptr; // under m_mutex: the device's thread asks it too
    // Main thread only: clips said to be silent, once each.
    std::set<std::string> m_warned;
};

} // namespace kb
