/*
 * Turns play requests into voices and sums them into interleaved stereo floats. play() gets a
 * clip's samples through samplesOf() and adds a voice; update() copies volume and loop flag from
 * the source and fetches samples that were late; mix() advances the voices that have samples and
 * drops the finished ones. One mutex guards the voice list, the pause and suspend flags and the
 * maker pointer, because mix() may run on another thread, while the per-clip cache is touched just
 * by play() and update().
 */
#include "MixerCore.h"

#include "ClipSynth.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace kb {

MixerCore::MixerCore(int sampleRate) : m_rate(sampleRate > 0 ? sampleRate : 44100) {}

MixerCore::~MixerCore() = default;

void MixerCore::setClipMaker(ClipMaker* maker) {
    std::lock_guard lock(m_mutex);
    m_maker = maker;
}

// Null with `waiting` false means the clip stays silent; null with `waiting` true means the maker
// has not made the sound yet, and play() queues a voice without data.
std::shared_ptr<const std::vector<float>> MixerCore::samplesOf(AudioClip& clip, bool& waiting) {
    waiting = false;
    ClipMaker* maker = nullptr;
    {
        // Held just long enough to copy the pointer: play() takes the same non-recursive mutex
        // after this returns.
        std::lock_guard lock(m_mutex);
        maker = m_maker;
    }
    if (clip.samples.empty() && maker && ClipSynth::knows(clip.name)) {
        // One of the game's made sounds: the maker's copy, shared by every clip of that name.
        if (ClipSynth::loops(clip.name)) clip.loop = true;
        clip.sampleRate = maker->sampleRate();
        auto& cached = m_clipData[&clip];
        if (!cached) cached = maker->find(clip.name);
        waiting = !cached;
        return cached;
    }
    if (clip.samples.empty() && !ClipSynth::fill(clip)) {
        if (m_warned.insert(clip.name).second)
            logWarning("the sound '" + clip.name + "' has no samples and is not one the game makes; it stays silent");
        return nullptr;
    }
    auto& cached = m_clipData[&clip];
    // A changed sample count makes a fresh copy; voices already playing keep the old one alive
    // through their shared pointer.
    if (!cached || cached->size() != clip.samples.size()) cached = std::make_shared<const std::vector<float>>(clip.samples);
    return cached;
}

void MixerCore::play(AudioSource& source, AudioClip& clip, bool oneShot, float volumeScale) {
    bool waiting = false;
    auto data = samplesOf(clip, waiting);
    if (!waiting && (!data || data->empty())) return;
    Voice v;
    v.source = &source;
    v.ref = &source;
    v.data = std::move(data);
    if (waiting) v.waitingFor = clip.name;
    v.clip = &clip;
    // A 22050 Hz clip in a 44100 Hz mixer gives 0.5, so each clip sample spans two output frames.
    v.rateRatio = static_cast<double>(clip.sampleRate > 0 ? clip.sampleRate : 44100) / m_rate;
    v.volume = source.volume;
    v.volumeScale = volumeScale;
    v.clipLoops = clip.loop;
    v.loop = !oneShot && (source.loop || clip.loop);
    v.oneShot = oneShot;
    std::lock_guard lock(m_mutex);
    // Done under the same lock as the push, so mix() cannot run between the old voice's end and
    // the new one's start.
    if (!oneShot) std::erase_if(m_voices, [&](const Voice& o) { return o.source == &source && !o.oneShot; });
    m_voices.push_back(std::move(v));
}

void MixerCore::stop(AudioSource& source) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_voices, [&](const Voice& o) { return o.source == &source; });
}

void MixerCore::forget(AudioSource& source) { stop(source); }

bool MixerCore::isPlaying(const AudioSource& source) const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_voices.begin(), m_voices.end(), [&](const Voice& o) { return o.source == &source; });
}

double MixerCore::position(const AudioSource& source) const {
    std::lock_guard lock(m_mutex);
    // pos counts clip samples and rateRatio * m_rate is the clip's own rate: sample 11025 of a
    // 22050 Hz clip is 0.5 s.
    for (auto& v : m_voices)
        if (v.source == &source && !v.oneShot) return v.pos / (v.rateRatio * m_rate);
    return -1;
}

void MixerCore::setPaused(bool p) {
    std::lock_guard lock(m_mutex);
    m_paused = p;
}

void MixerCore::setSuspended(bool s) {
    std::lock_guard lock(m_mutex);
    m_suspended = s;
}

bool MixerCore::suspended() const {
    std::lock_guard lock(m_mutex);
    return m_suspended;
}

bool MixerCore::paused() const {
    std::lock_guard lock(m_mutex);
    return m_paused;
}

int MixerCore::voiceCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_voices.size());
}

void MixerCore::update() {
    std::lock_guard lock(m_mutex);
    // Must come first: the loop below dereferences each voice's source.
    std::erase_if(m_voices, [](const Voice& v) { return !v.ref; });
    for (auto& v : m_voices) {
        if (!v.data && m_maker) {
            auto& cached = m_clipData[v.clip];
            if (!cached) cached = m_maker->find(v.waitingFor);
            v.data = cached;
        }
        const AudioSource* s = v.ref.get();
        v.volume = std::clamp(s->volume, 0.0f, 1.0f);
        if (!v.oneShot) v.loop = s->loop || v.clipLoops;
    }
}

void MixerCore::mix(float* out, int frames) {
    // Silence is written before the pause check, so a held mixer still fills the whole buffer.
    std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
    std::lock_guard lock(m_mutex);
    if (m_paused || m_suspended) return;
    for (auto& v : m_voices) {
        // A sound still being made starts as soon as it is there, whether or not a frame has run.
        if (!v.data && m_maker) v.data = m_maker->find(v.waitingFor);
        if (!v.data) continue;
        const std::vector<float>& d = *v.data;
        const double len = static_cast<double>(d.size());
        const float gain = v.volume * v.volumeScale;
        for (int i = 0; i < frames; ++i) {
            if (v.pos >= len) {
                if (!v.loop) break;
                // Keeps the fraction past the end, so loops do not drift: 100.5 in a 100-sample
                // clip becomes 0.5.
                v.pos = std::fmod(v.pos, len);
            }
            size_t i0 = static_cast<size_t>(v.pos);
            // The last sample blends into the first when looping, otherwise into itself, which
            // keeps the index in range.
            size_t i1 = i0 + 1 < d.size() ? i0 + 1 : (v.loop ? 0 : i0);
            float frac = static_cast<float>(v.pos - static_cast<double>(i0));
            float s = (d[i0] + (d[i1] - d[i0]) * frac) * gain;
            out[2 * i] += s;
            out[2 * i + 1] += s;
            v.pos += v.rateRatio;
        }
    }
    // A voice still waiting for its samples has no end yet and must stay.
    std::erase_if(m_voices, [](const Voice& v) { return v.data && !v.loop && v.pos >= static_cast<double>(v.data->size()); });
    // Many sounds at once must not wrap or crackle: a soft knee above 0.8.
    for (int i = 0; i < frames * 2; ++i) {
        // A sum of 0.5 becomes 0.425 and stays linear; 2.0 becomes 1.7, which the knee bends to
        // just under 1.
        float x = out[i] * 0.85f, a = std::fabs(x);
        if (a > 0.8f) x = std::copysign(0.8f + 0.2f * std::tanh((a - 0.8f) / 0.2f), x);
        out[i] = x;
    }
}

} // namespace kb
