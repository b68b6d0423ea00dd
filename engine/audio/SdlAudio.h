#pragma once
// The sound device (SDL2) with the software mixer behind it, installed as its engine's
// AudioMixer. No device (no sound card, no driver) means no sound: open() says why and the game
// runs silent, never crashes. Headless runs and CI use SDL_AUDIODRIVER=dummy.
#include "MixerCore.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kb {

class Engine;

class SdlAudio {
public:
    // Opens the default output, installs the mixer in the engine and starts making the game's own
    // sounds (ClipMaker). Null with `error` set when there is no device.
    static std::unique_ptr<SdlAudio> open(Engine& engine, std::string& error);
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    MixerCore& mixer() { return *m_mixer; }
    ClipMaker& clipMaker() { return *m_maker; }
    // The window lost focus or was minimised: hold everything (and let the device rest).
    void setSuspended(bool suspended);
    // Main thread, once a frame.
    void update();
    std::string driver() const { return m_driver; }
    int sampleRate() const { return m_mixer->sampleRate(); }

private:
    SdlAudio() = default;
    // The engine it is installed in; it may end first (then there is nothing to take out).
    Engine* m_engine = nullptr;
    std::weak_ptr<void> m_engineAlive;
    uint32_t m_device = 0;
    std::unique_ptr<ClipMaker> m_maker; // before the mixer: it goes after
    std::unique_ptr<MixerCore> m_mixer;
    std::string m_driver;
    bool m_ownsSubsystem = false; // this device started SDL's sound, and stops it
};

} // namespace kb
