#include "ClipSynth.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

namespace kb {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTau = 2 * kPi;

double noteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A small deterministic noise source, so every run makes the same sound.
struct Noise {
    uint32_t s = 0x9E3779B9u;
    float next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return static_cast<float>(s) / 2147483648.0f - 1.0f;
    }
};

// Set while a sound is made that may be given up (synthesize() with a stop flag): every note
// looks at it first, so the longest sound stops within a note of being told.
thread_local const std::atomic<bool>* t_stop = nullptr;

struct Buffer {
    int rate;
    std::vector<float> s;
    Buffer(int r, double seconds) : rate(r), s(static_cast<size_t>(seconds * r), 0.0f) {}
    size_t at(double t) const { return static_cast<size_t>(std::max(0.0, t) * rate); }
    // Adds fn(time since start) from `start` for `length` seconds.
    void add(double start, double length, const std::function<float(double)>& fn) {
        if (t_stop && t_stop->load(std::memory_order_relaxed)) return;
        size_t i0 = at(start), n = static_cast<size_t>(length * rate);
        for (size_t i = 0; i < n && i0 + i < s.size(); ++i) s[i0 + i] += fn(static_cast<double>(i) / rate);
    }
    void normalize(float peak) {
        float m = 0;
        for (float v : s) m = std::max(m, std::fabs(v));
        if (m > 0)
            for (float& v : s) v *= peak / m;
    }
    // Short fades at both ends so a one-shot never clicks.
    void fadeEdges(double seconds) {
        size_t n = std::min(s.size() / 2, static_cast<size_t>(seconds * rate));
        for (size_t i = 0; i < n; ++i) {
            float k = static_cast<float>(i) / static_cast<float>(n);
            s[i] *= k;
            s[s.size() - 1 - i] *= k;
        }
    }
};

// sin(2 pi f t) e^(-d t) at t = 0, 1/rate, 2/rate, ...: a phasor turned (and shrunk) by one fixed
// step a sample, so a tone costs a complex multiplication a sample instead of a sine and an
// exponential (the sounds are made when the game starts; this keeps them from holding it up).
class Partial {
public:
    Partial(double hz, double decayPerSecond, int rate) {
        const double k = std::exp(-decayPerSecond / rate), w = kTau * hz / rate;
        m_cr = k * std::cos(w);
        m_ci = k * std::sin(w);
    }
    double next() {
        const double v = m_im;
        const double re = m_re * m_cr - m_im * m_ci;
        m_im = m_re * m_ci + m_im * m_cr;
        m_re = re;
        return v;
    }

private:
    double m_re = 1, m_im = 0, m_cr = 1, m_ci = 0;
};

// A bell-like tone: a few inharmonic partials that die away at their own rates. One per note,
// called once for each sample from the note's start.
class Bell {
public:
    Bell(double f, double decay, int rate)
        : m_p{Partial(f, decay, rate), Partial(f * 2.0, decay * 1.8, rate), Partial(f * 3.01, decay * 2.6, rate),
              Partial(f * 4.2, decay * 3.5, rate)} {}
    float operator()(double t) {
        double v = m_p[0].next() + 0.45 * m_p[1].next() + 0.22 * m_p[2].next() + 0.1 * m_p[3].next();
        double attack = std::min(1.0, t / 0.004);
        return static_cast<float>(v * attack);
    }

private:
    Partial m_p[4];
};

float triangle(double phase) {
    double p = phase - std::floor(phase);
    return static_cast<float>(4.0 * std::fabs(p - 0.5) - 1.0);
}

std::vector<float> click(int rate) {
    Buffer b(rate, 0.05);
    Noise n;
    b.add(0, 0.05, [&](double t) {
        return static_cast<float>(std::sin(kTau * 1750 * t) * std::exp(-t * 140) * 0.8 + n.next() * std::exp(-t * 400) * 0.25);
    });
    b.normalize(0.7f);
    b.fadeEdges(0.002);
    return b.s;
}

std::vector<float> coin(int rate) {
    Buffer b(rate, 0.5);
    auto tone = [](double f) {
        return [f](double t) {
            double sq = std::sin(kTau * f * t) + std::sin(kTau * f * 3 * t) / 3.0 * 0.6;
            return static_cast<float>(sq * std::exp(-t * 7.0) * std::min(1.0, t / 0.003));
        };
    };
    b.add(0, 0.09, tone(noteHz(83)));        // B5
    b.add(0.075, 0.42, tone(noteHz(88)));    // E6
    b.normalize(0.8f);
    b.fadeEdges(0.003);
    return b.s;
}

std::vector<float> clear(int rate) {
    Buffer b(rate, 1.8);
    const int notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) {
        double f = noteHz(notes[i]);
        b.add(0.11 * i, 0.6, Bell(f, 6.0, rate));
    }
    for (int n : {72, 76, 79, 84}) {
        double f = noteHz(n);
        b.add(0.46, 1.3, [bell = Bell(f, 2.6, rate)](double t) mutable { return 0.55f * bell(t); });
    }
    b.normalize(0.85f);
    b.fadeEdges(0.004);
    return b.s;
}

std::vector<float> fail(int rate) {
    Buffer b(rate, 1.6);
    const int notes[] = {67, 66, 65, 64};
    const double starts[] = {0, 0.28, 0.56, 0.84}, lengths[] = {0.26, 0.26, 0.26, 0.72};
    for (int i = 0; i < 4; ++i) {
        double f = noteHz(notes[i] - 12);
        double len = lengths[i];
        bool last = i == 3;
        b.add(starts[i], len, [f, len, last](double t) {
            double vib = last ? 0.012 * std::sin(kTau * 5.5 * t) * std::min(1.0, t / 0.2) : 0.0;
            double phase = f * t * (1.0 + vib);
            // A muted brass-like saw with a "wah" as the filter would open and close.
            double saw = 0;
            for (int h = 1; h <= 6; ++h) saw += std::sin(kTau * phase * h) / h * (h == 1 ? 1.0 : 0.5 + 0.5 * std::sin(kPi * t / len));
            double env = std::min(1.0, t / 0.02) * std::min(1.0, (len - t) / 0.05);
            return static_cast<float>(saw * env);
        });
    }
    b.normalize(0.75f);
    b.fadeEdges(0.004);
    return b.s;
}

std::vector<float> engine(int rate) {
    // Whole numbers of cycles in one second: the loop has no seam.
    Buffer b(rate, 1.0);
    b.add(0, 1.0, [](double t) {
        double fire = 0.6 + 0.4 * std::pow(0.5 + 0.5 * std::sin(kTau * 28 * t), 3.0);
        double v = 0;
        const double amps[] = {1.0, 0.6, 0.45, 0.3, 0.22, 0.12, 0.08};
        for (int h = 1; h <= 7; ++h) v += amps[h - 1] * std::sin(kTau * 55.0 * h * t + h * 0.7);
        v += 0.15 * std::sin(kTau * 113 * t) * std::sin(kTau * 7 * t);
        return static_cast<float>(v * fire);
    });
    b.normalize(0.6f);
    return b.s;
}

std::vector<float> music(int rate) {
    const double beat = 60.0 / 112.0;
    const int bars = 8;
    const double loop = bars * 4 * beat;
    Buffer b(rate, loop + 2.0); // room for tails, folded back to the start below
    Noise noise;
    // C, G, Am, F: roots and chord tones (MIDI).
    const int roots[4] = {48, 43, 45, 41};
    const int chords[4][3] = {{60, 64, 67}, {59, 62, 67}, {60, 64, 69}, {60, 65, 69}};
    for (int bar = 0; bar < bars; ++bar) {
        int c = bar % 4;
        double t0 = bar * 4 * beat;
        // Bass: root on 1 and 3, fifth on the "and" of 4.
        for (int k = 0; k < 3; ++k) {
            double when = t0 + (k == 0 ? 0 : (k == 1 ? 2 * beat : 3.5 * beat));
            double f = noteHz(roots[c] + (k == 2 ? 7 : 0));
            b.add(when, beat * 1.2, [low = Partial(f, 3.0, rate), high = Partial(2 * f, 3.0, rate)](double t) mutable {
                double v = low.next() + 0.3 * high.next();
                return static_cast<float>(0.5 * v * std::min(1.0, t / 0.01));
            });
        }
        // Pads: soft triangles that swell over the bar.
        for (int n : chords[c]) {
            double f = noteHz(n);
            double len = 4 * beat;
            b.add(t0, len + 0.3, [f, len](double t) {
                double env = std::min(1.0, t / 0.35) * (t < len ? 1.0 : std::max(0.0, 1.0 - (t - len) / 0.3));
                return 0.07f * triangle(f * t) * static_cast<float>(env);
            });
        }
        // Bells: a little melody on the chord, eighth notes with rests.
        const int pattern[8] = {2, -1, 1, 0, -1, 1, 2, -1};
        for (int k = 0; k < 8; ++k) {
            if (pattern[k] < 0) continue;
            int n = chords[c][pattern[k]] + 12 + ((bar / 4 == 1 && k == 6) ? 2 : 0);
            double f = noteHz(n);
            b.add(t0 + k * beat * 0.5, 1.2, [bell = Bell(f, 4.5, rate)](double t) mutable { return 0.22f * bell(t); });
        }
        // Drums: kick on 1 and 3, hat on every eighth, a soft clap on 2 and 4.
        for (int k = 0; k < 4; ++k) {
            double when = t0 + k * beat;
            if (k % 2 == 0)
                b.add(when, 0.3, [](double t) {
                    double f = 50 + 90 * std::exp(-t * 30);
                    return static_cast<float>(0.55 * std::sin(kTau * f * t) * std::exp(-t * 9));
                });
            else
                b.add(when, 0.2, [&noise](double t) { return 0.12f * noise.next() * static_cast<float>(std::exp(-t * 28)); });
        }
        for (int k = 0; k < 8; ++k)
            b.add(t0 + k * beat * 0.5, 0.05, [&noise](double t) {
                return 0.045f * noise.next() * static_cast<float>(std::exp(-t * 90));
            });
    }
    // Fold the tails past the loop's end back onto its start, so it repeats without a seam.
    // In place: the music is the game's largest sound, made while it starts.
    size_t n = b.at(loop);
    for (size_t i = n; i < b.s.size(); ++i) b.s[(i - n) % n] += b.s[i];
    b.s.resize(n);
    b.normalize(0.7f);
    return std::move(b.s);
}

std::vector<float> unlock(int rate) {
    Buffer b(rate, 1.4);
    const int notes[] = {79, 83, 86, 91, 95};
    for (int i = 0; i < 5; ++i) {
        double f = noteHz(notes[i]);
        b.add(0.06 * i, 1.1, Bell(f, 5.0, rate));
    }
    Noise n;
    b.add(0, 0.6, [&n](double t) {
        return static_cast<float>(n.next() * 0.05 * std::sin(kPi * t / 0.6) * (0.5 + 0.5 * std::sin(kTau * 31 * t)));
    });
    b.normalize(0.8f);
    b.fadeEdges(0.004);
    return b.s;
}

std::vector<float> whoosh(int rate) {
    Buffer b(rate, 0.55);
    Noise n;
    // Noise through a resonant band-pass whose centre sweeps up and back down.
    double low = 0, band = 0;
    b.add(0, 0.55, [&](double t) {
        double x = t / 0.55;
        double fc = 300 + 2600 * std::sin(kPi * x);
        double f = 2 * std::sin(kPi * fc / static_cast<double>(rate));
        double q = 0.35;
        double in = n.next();
        low += f * band;
        double high = in - low - q * band;
        band += f * high;
        double env = std::pow(std::sin(kPi * x), 1.5);
        return static_cast<float>(band * env);
    });
    b.normalize(0.7f);
    b.fadeEdges(0.01);
    return b.s;
}

struct Entry {
    const char* name;
    std::vector<float> (*make)(int);
    bool loop;
};
constexpr Entry kClips[] = {
    {"click", click, false}, {"coin", coin, false},  {"clear", clear, false},   {"fail", fail, false},
    {"engine", engine, true}, {"music", music, true}, {"unlock", unlock, false}, {"whoosh", whoosh, false},
};

constexpr std::pair<const char*, const char*> kAliases[] = {
    {"level_clear", "clear"}, {"level_fail", "fail"},   {"tap", "click"},       {"button", "click"},
    {"pickup", "coin"},       {"bgm", "music"},         {"menu_music", "music"}, {"car_engine", "engine"},
    {"buy", "unlock"},        {"purchase", "unlock"},   {"swoosh", "whoosh"},   {"transition", "whoosh"},
};

const Entry* find(const std::string& name) {
    std::string n = name;
    for (auto& [alias, real] : kAliases)
        if (n == alias) n = real;
    for (auto& e : kClips)
        if (n == e.name) return &e;
    return nullptr;
}

} // namespace

const std::vector<std::string>& ClipSynth::names() {
    static const std::vector<std::string> n = [] {
        std::vector<std::string> v;
        for (auto& e : kClips) v.emplace_back(e.name);
        return v;
    }();
    return n;
}

bool ClipSynth::knows(const std::string& name) { return find(name) != nullptr; }

std::string ClipSynth::canonicalName(const std::string& name) {
    const Entry* e = find(name);
    return e ? e->name : std::string();
}

bool ClipSynth::loops(const std::string& name) {
    const Entry* e = find(name);
    return e && e->loop;
}

std::vector<float> ClipSynth::synthesize(const std::string& name, int sampleRate) {
    const Entry* e = find(name);
    return e ? e->make(std::max(8000, sampleRate)) : std::vector<float>{};
}

std::vector<float> ClipSynth::synthesize(const std::string& name, int sampleRate, const std::atomic<bool>& stop) {
    t_stop = &stop;
    std::vector<float> samples = synthesize(name, sampleRate);
    t_stop = nullptr;
    if (stop.load()) samples.clear();
    return samples;
}

bool ClipSynth::fill(AudioClip& clip) {
    if (!clip.samples.empty()) return true;
    const Entry* e = find(clip.name);
    if (!e) return false;
    clip.sampleRate = 44100;
    clip.samples = e->make(clip.sampleRate);
    if (e->loop) clip.loop = true;
    return !clip.samples.empty();
}

void ClipSynth::fillKnownClips(Assets& assets) {
    for (auto& e : kClips) fill(*assets.clip(e.name));
    // Aliases share the samples made for their sound rather than making them again.
    for (auto& [alias, real] : kAliases) {
        AudioClip& a = *assets.clip(alias);
        if (!a.samples.empty()) continue;
        const AudioClip& r = *assets.clip(real);
        a.samples = r.samples;
        a.sampleRate = r.sampleRate;
        a.loop = r.loop;
    }
}

} // namespace kb
