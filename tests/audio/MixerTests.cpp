// The sound backend: the synthesised clips, the software mixer's rules (restart, one-shots,
// stop, pauses, volumes, loops) heard through mix(), and the SDL device with the dummy driver.
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipMaker.h"
#include "engine/audio/ClipSynth.h"
#include "engine/audio/MixerCore.h"
#include "engine/audio/SdlAudio.h"
#include "tests/support/SceneFixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <cstdlib>

namespace kb {
namespace {

float peak(const std::vector<float>& s) {
    float m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    return m;
}

TEST(ClipSynth, EveryGameSoundIsMadeAudibleAndWithinRange) {
    for (const auto& name : ClipSynth::names()) {
        auto s = ClipSynth::synthesize(name);
        ASSERT_FALSE(s.empty()) << name;
        EXPECT_GT(peak(s), 0.3f) << name;
        EXPECT_LE(peak(s), 1.0f) << name;
        EXPECT_EQ(s, ClipSynth::synthesize(name)) << name << " is the same every time";
    }
    EXPECT_TRUE(ClipSynth::synthesize("no such sound").empty());
    EXPECT_LT(ClipSynth::synthesize("click").size(), 44100u / 10) << "a click is short";
    EXPECT_GT(ClipSynth::synthesize("music").size(), 44100u * 8) << "a few bars of music";
    // The names the level scenes use are the same sounds.
    EXPECT_EQ(ClipSynth::synthesize("level_clear"), ClipSynth::synthesize("clear"));
    EXPECT_EQ(ClipSynth::synthesize("level_fail"), ClipSynth::synthesize("fail"));
    // Different sounds are different.
    EXPECT_NE(ClipSynth::synthesize("coin"), ClipSynth::synthesize("unlock"));
    // Made with a stop flag: the same sound while it stays down, nothing once it is up (the maker
    // gives up the sound it is making when the game ends).
    std::atomic<bool> stop{false};
    EXPECT_EQ(ClipSynth::synthesize("music", 44100, stop), ClipSynth::synthesize("music"));
    stop = true;
    EXPECT_TRUE(ClipSynth::synthesize("music", 44100, stop).empty());
}

// 16-bit mono WAV, for listening to what the tests made.
bool writeWav(const std::string& path, const std::vector<float>& s, int rate) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(s.size() * 2);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (float v : s) u16(static_cast<uint16_t>(static_cast<int16_t>(std::clamp(v, -1.0f, 1.0f) * 32767.0f)));
    return static_cast<bool>(out);
}

TEST(ClipSynth, SoundFilesToListenTo) {
    std::filesystem::create_directories(KB_ARTEFACT_DIR);
    for (const auto& name : ClipSynth::names())
        EXPECT_TRUE(writeWav(std::string(KB_ARTEFACT_DIR) + "/" + name + ".wav", ClipSynth::synthesize(name), 44100)) << name;
}

TEST(ClipSynth, TheLoopingSoundsJoinWithoutAClick) {
    for (const char* name : {"engine", "music"}) {
        auto s = ClipSynth::synthesize(name);
        // Across the join the step is no bigger than the sound's usual steps.
        float join = std::fabs(s.front() - s.back());
        double typical = 0;
        for (size_t i = 1; i < s.size(); ++i) typical += std::fabs(s[i] - s[i - 1]);
        typical /= static_cast<double>(s.size() - 1);
        EXPECT_LT(join, typical * 6 + 0.02) << name;
        AudioClip clip;
        clip.name = name;
        EXPECT_TRUE(ClipSynth::fill(clip));
        EXPECT_TRUE(clip.loop) << name << " loops";
    }
    AudioClip once;
    once.name = "coin";
    EXPECT_TRUE(ClipSynth::fill(once));
    EXPECT_FALSE(once.loop);
    AudioClip own;
    own.name = "coin";
    own.samples = {0.5f, -0.5f};
    EXPECT_TRUE(ClipSynth::fill(own));
    EXPECT_EQ(own.samples.size(), 2u) << "a clip with samples keeps them";
}

class Mixer : public test::SceneFixture {
protected:
    void SetUp() override {
        registerAudioTypes();
        test::SceneFixture::SetUp();
        AudioMixer::install(eng(), &mixer);
        AudioListener::setPaused(eng(), false);
        a = eng().createObject("A")->add<AudioSource>();
        b = eng().createObject("B")->add<AudioSource>();
        tone.name = "tone";
        tone.samples.assign(44100, 0.5f); // one second of a steady level
        blip.name = "blip";
        blip.samples.assign(4410, 0.25f);
    }
    void TearDown() override {
        // The mixer goes before the engine and its sources: take it out first.
        AudioMixer::install(eng(), nullptr);
    }
    // Mean level of the next `frames` frames (left channel).
    float hear(int frames = 441) {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        mixer.mix(out.data(), frames);
        double sum = 0;
        for (int i = 0; i < frames; ++i) sum += out[static_cast<size_t>(i) * 2];
        return static_cast<float>(sum / frames);
    }
    MixerCore mixer{44100};
    AudioSource* a = nullptr;
    AudioSource* b = nullptr;
    AudioClip tone, blip;
};

TEST_F(Mixer, PlayRestartsTheSourceAndOneShotsLayerOnTop) {
    a->clip = &tone;
    a->play();
    EXPECT_TRUE(a->isPlaying());
    EXPECT_NEAR(hear(), 0.5f * 0.85f, 0.01f);
    hear(22050);
    EXPECT_NEAR(mixer.position(*a), 0.51, 0.01);
    a->play(); // from the start again, the old sound cut off
    EXPECT_EQ(mixer.voiceCount(), 1);
    EXPECT_NEAR(mixer.position(*a), 0.0, 1e-9);
    a->playOneShot(&blip);
    EXPECT_EQ(mixer.voiceCount(), 2);
    EXPECT_NEAR(hear(), (0.5f + 0.25f) * 0.85f, 0.01f);
    EXPECT_NEAR(mixer.position(*a), 0.01, 0.001) << "the one-shot left the source's sound alone";
    hear(4410);
    EXPECT_EQ(mixer.voiceCount(), 1) << "the finished one-shot is gone";
    a->stop();
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(hear(), 0.0f);
}

TEST_F(Mixer, VolumesFollowTheirSourcesAndOneShotsScale) {
    a->clip = &tone;
    a->play();
    a->volume = 0.5f;
    mixer.update();
    EXPECT_NEAR(hear(), 0.25f * 0.85f, 0.01f);
    a->volume = 0;
    mixer.update();
    EXPECT_EQ(hear(), 0.0f);
    b->volume = 1;
    b->playOneShot(&tone, 0.5f);
    EXPECT_NEAR(hear(), 0.25f * 0.85f, 0.01f);
}

TEST_F(Mixer, BothPausesHoldEverythingWhereItIs) {
    a->clip = &tone;
    a->play();
    hear(4410);
    double at = mixer.position(*a);
    AudioListener::setPaused(eng(), true);
    EXPECT_TRUE(mixer.paused());
    EXPECT_EQ(hear(), 0.0f);
    EXPECT_DOUBLE_EQ(mixer.position(*a), at);
    AudioListener::setPaused(eng(), false);
    mixer.setSuspended(true);
    EXPECT_EQ(hear(), 0.0f);
    EXPECT_DOUBLE_EQ(mixer.position(*a), at);
    mixer.setSuspended(false);
    EXPECT_GT(hear(), 0.0f);
    EXPECT_GT(mixer.position(*a), at);
}

TEST_F(Mixer, LoopsGoRoundAndTheRestEnd) {
    a->clip = &tone;
    a->loop = true;
    a->play();
    b->clip = &blip;
    b->play();
    hear(44100 + 22050);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_FALSE(b->isPlaying());
    EXPECT_NEAR(mixer.position(*a), 0.5, 0.01);
    // A looping source set to stop looping plays out its current round.
    a->loop = false;
    mixer.update();
    hear(44100);
    EXPECT_FALSE(a->isPlaying());
}

TEST_F(Mixer, AGoneSourceIsSilencedAndUnknownSoundsWarnOnce) {
    a->clip = &tone;
    a->play();
    eng().destroy(&a->gameObject());
    eng().stepFrames(1);
    EXPECT_EQ(mixer.voiceCount(), 0);
    AudioClip unknown;
    unknown.name = "unheard-of";
    b->clip = &unknown;
    b->play();
    b->play();
    EXPECT_FALSE(b->isPlaying());
    EXPECT_EQ(m_log.countStartingWith("warning: the sound 'unheard-of'"), 1);
    // A known name with no samples is made on the spot.
    AudioClip coin;
    coin.name = "coin";
    b->clip = &coin;
    b->play();
    EXPECT_TRUE(b->isPlaying());
    EXPECT_FALSE(coin.samples.empty());
}

// With a maker, a made sound asked for before it is ready is not lost: it waits, silent and
// "playing", and starts from its beginning once made; asked for again later it is there at once.
TEST_F(Mixer, AMadeSoundAskedForEarlyPlaysFromItsBeginningOnceMade) {
    ClipMaker maker(44100);
    mixer.setClipMaker(&maker);
    AudioClip bgm; // an alias of the music
    bgm.name = "bgm";
    a->clip = &bgm;
    a->play();
    EXPECT_TRUE(a->isPlaying());
    maker.waitForAsked();
    EXPECT_NEAR(mixer.position(*a), 0.0, 1e-9);
    std::vector<float> out(2 * 4410);
    mixer.mix(out.data(), 4410);
    const std::vector<float> music = ClipSynth::synthesize("music");
    // The left channel is the music's first samples (through the soft knee: 0.85 below 0.8).
    int same = 0;
    for (int i = 0; i < 4410; ++i) same += std::fabs(out[static_cast<size_t>(i) * 2] - music[static_cast<size_t>(i)] * 0.85f) < 1e-6f;
    EXPECT_GT(same, 4000);
    EXPECT_TRUE(bgm.loop);
    EXPECT_TRUE(bgm.samples.empty()) << "the maker's samples are shared, not copied into the clip";
    // Asked for again (here by its own name), it is there at once.
    AudioClip music2;
    music2.name = "music";
    b->clip = &music2;
    b->play();
    EXPECT_TRUE(b->isPlaying());
    hear(441);
    EXPECT_GT(mixer.position(*b), 0.0) << "made already: it plays at once, with no update between";
    mixer.setClipMaker(nullptr);
}

TEST_F(Mixer, ManyLoudSoundsAtOnceStayWithinRange) {
    AudioClip loud;
    loud.name = "loud";
    loud.samples.assign(4410, 1.0f);
    for (int i = 0; i < 12; ++i) a->playOneShot(&loud);
    std::vector<float> out(882);
    mixer.mix(out.data(), 441);
    for (float v : out) {
        EXPECT_LE(std::fabs(v), 1.0f);
        EXPECT_GT(v, 0.75f);
    }
}

TEST(SdlAudioDevice, TheDummyDriverOpensAndInstallsTheMixer) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    registerAudioTypes();
    Engine engine;
    std::string error;
    auto audio = SdlAudio::open(engine, error);
    ASSERT_TRUE(audio) << error;
    EXPECT_EQ(audio->driver(), "dummy");
    EXPECT_EQ(AudioMixer::installed(engine), &audio->mixer());
    // The game's sounds are made on the maker's thread: one asked for at once plays as soon as it
    // is made, from its beginning.
    AudioSource* music = engine.createObject("Music")->add<AudioSource>();
    music->clip = engine.assets().clip("music");
    music->play();
    EXPECT_TRUE(music->isPlaying());
    audio->clipMaker().waitForAsked();
    audio->update();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(music->clip->loop) << "the music loops";
    audio.reset();
    EXPECT_EQ(AudioMixer::installed(engine), nullptr);
}

TEST(SdlAudioDevice, NoDeviceMeansNoSoundNotACrash) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Engine engine;
    std::string error;
    auto audio = SdlAudio::open(engine, error);
    EXPECT_FALSE(audio);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(AudioMixer::installed(engine), nullptr);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

} // namespace
} // namespace kb
