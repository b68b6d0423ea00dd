#pragma once
// The game's sounds, made in code when a clip has no samples of its own, by the clip's name:
//   "click"   a short soft tick for buttons
//   "coin"    the two-note pick-up chime
//   "clear"   a rising arpeggio and a bright chord (level cleared)
//   "fail"    a falling "wah-wah" (level failed)
//   "engine"  a seamless one-second idle rumble (loops)
//   "music"   eight bars of a light, looping tune (C, G, Am, F twice; bass, pads, bells, drums)
//   "unlock"  a sparkling upward chime (car bought)
//   "whoosh"  a swept-noise swish (panels, transitions)
// Other names the content uses for the same sounds: "level_clear" (clear), "level_fail" (fail),
// "tap" and "button" (click), "pickup" (coin), "bgm" and "menu_music" (music), "car_engine"
// (engine), "buy" and "purchase" (unlock), "swoosh" and "transition" (whoosh).
// Same name, same samples: the generator is deterministic.
#include "engine/core/Assets.h"

#include <atomic>
#include <string>
#include <vector>

namespace kb {

class ClipSynth {
public:
    static const std::vector<std::string>& names();
    static bool knows(const std::string& name);
    // The sound a known name or alias stands for ("bgm" -> "music"); empty for an unknown name.
    static std::string canonicalName(const std::string& name);
    // The sound loops (engine, music).
    static bool loops(const std::string& name);
    // Mono samples at `sampleRate`; empty for a name it does not know.
    static std::vector<float> synthesize(const std::string& name, int sampleRate = 44100);
    // The same, given up (empty) when `stop` turns true meanwhile; it is looked at before every note.
    static std::vector<float> synthesize(const std::string& name, int sampleRate, const std::atomic<bool>& stop);
    // Fills `clip` (samples, rate, loop for the looping ones) when it has no samples and its name
    // is known; true when the clip has samples afterwards.
    static bool fill(AudioClip& clip);
    // Fills every known clip of `assets` that is still empty, here and now.
    static void fillKnownClips(Assets& assets);
};

} // namespace kb
