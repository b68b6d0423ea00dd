#include "SdlAudio.h"


#include "engine/core/Engine.h"

#include <SDL.h>

namespace kb {

namespace {
void callback(void* user, Uint8* stream, int len) {
    auto* mixer = static_cast<MixerCore*>(user);
    mixer->mix(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float) * 2));
}
} // namespace

std::unique_ptr<SdlAudio> SdlAudio::open(Engine& engine, std::string& error) {
    bool started = false;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("no audio: ") + SDL_GetError();
            return nullptr;
        }
        started = true;
    }
    std::unique_ptr<SdlAudio> a(new SdlAudio());
    a->m_mixer = std::make_unique<MixerCore>(44100);
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // 512 frames: 12 ms from a play() to the speaker, and a device that closes in a few of them
    // (SDL waits for its thread, which waits out a buffer or more).
    want.samples = 512;
    want.callback = callback;
    want.userdata = a->m_mixer.get();
    // No changes allowed: SDL converts to whatever the device wants, the mixer keeps its format.
    a->m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (a->m_device == 0) {
        // SDL's sound stays up: stopping it waits for its device-watching thread (a tenth of a
        // second with ALSA), which a game with no sound card would pay for at every start.
        error = std::string("no audio device: ") + SDL_GetError();
        return nullptr;
    }
    a->m_ownsSubsystem = started;
    const char* drv = SDL_GetCurrentAudioDriver();
    a->m_driver = drv ? drv : "?";
    // The game's sounds are made meanwhile, the first asked for first.
    a->m_maker = std::make_unique<ClipMaker>(a->m_mixer->sampleRate());
    a->m_mixer->setClipMaker(a->m_maker.get());
    AudioMixer::install(engine, a->m_mixer.get());
    a->m_engine = &engine;
    a->m_engineAlive = engine.lifetime();
    a->m_mixer->setPaused(AudioListener::paused(engine));
    SDL_PauseAudioDevice(a->m_device, 0);
    return a;
}

SdlAudio::~SdlAudio() {
    if (m_engine && !m_engineAlive.expired() && AudioMixer::installed(*m_engine) == m_mixer.get())
        AudioMixer::install(*m_engine, nullptr);
    // Closing waits for a running callback, so the mixer outlives the device's thread.
    if (m_device) SDL_CloseAudioDevice(m_device);
    m_mixer->setClipMaker(nullptr);
    if (m_ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::setSuspended(bool s) {
    m_mixer->setSuspended(s);
    if (m_device) SDL_PauseAudioDevice(m_device, s ? 1 : 0);
}

void SdlAudio::update() { m_mixer->update(); }

} // namespace kb
