/*
 * Plays a range of game levels headless for several passes and measures memory, frames and log
 * findings on the way. runSoak builds the engine, installs a log sink and a SoakDirector, then
 * steps frames until the director reports that it is done or has failed. Progress arrives by two
 * routes: the sink recognises a level's clear line in the log, and the engine tells the director
 * of scene loads and frames. Both write into one SoakResult, which must outlive the engine and the
 * sink because they hold references to it. The peak functions and formatReport only read that
 * result afterwards.
 */
#include "SoakRun.h"

#include "app/AttractMode.h"
#include "app/GameSetup.h"
#include "app/Options.h"
#include "engine/core/Api.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "game/level/AutopilotDriver.h"
#include "game/level/finishscript.h"
#include "game/state/GameState.h"
#include "sdk/SdkRuntime.h"
#include "sdk/SimulatedAdNetwork.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <malloc.h>
#include <memory>
#include <sstream>

namespace kb::soak {

namespace {

// The clear screen's line: "Clear" + the "clear" key + "level" + the level.
bool parseClearLine(std::string_view line, int& level) {
    if (line.rfind("Clear", 0) != 0) return false;
    // For "Clear12level11" the search from index 5 finds "level" at 7, so the key is "12" and the
    // level is 11. A find at 5 means there is no key at all, and the line is rejected.
    size_t at = line.find("level", 5);
    if (at == std::string_view::npos || at == 5) return false;
    for (size_t i = 5; i < at; ++i)
        if (line[i] < '0' || line[i] > '9') return false;
    std::string_view digits = line.substr(at + 5);
    // Nine digits at most keep v within a 32-bit int: the largest value is 999999999. The check
    // has to come before the loop, which does not test for overflow.
    if (digits.empty() || digits.size() > 9) return false;
    int v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    // Written only once the whole line has matched, so a rejected line leaves the caller's value
    // alone.
    level = v;
    return true;
}

// Lines counted in the report: how often the ad paths ran over the whole run.
constexpr const char* kCountedPrefixes[] = {
    "HandleRewardBasedVideoRewarded event received",
    "HandleRewardBasedVideoClosed event received",
    "HandleInterstitialOpened event received",
    "HandleInterstitialFailedToLoad event received",
    "HandleFailedToReceiveAd event received",
    "QVTR The ad Video was skipped",
    "QVTR The ad Video failed",
    "Interstitial_Video_Mobile called",
    "ShowMobileInterstitial called",
};

// Counts the object itself and, by recursion, everything below it, so a leaf gives 1. The walk
// doesn't look at whether an object is active.
size_t countObjects(const GameObject& g) {
    size_t n = 1;
    for (size_t i = 0; i < g.childCount(); ++i) n += countObjects(*g.child(i));
    return n;
}

// Sits where main() puts the attract mode and hands it every call, except while it leaves a pass's
// last clear screen for the main menu itself; samples each level start; empties the tank once on
// the chosen levels; stops a level that takes too long.
class SoakDirector final : public EngineSystem {
public:
    SoakDirector(Engine& engine, const SoakOptions& options, SoakResult& result)
        : m_engine(engine), m_options(options), m_result(result), m_player(engine) {}

    // Playing goes to Leaving at the last level's clear and back to Playing when the main menu
    // loads, once per further pass. The last pass goes from Playing to Done. Done and Failed are
    // final, and runSoak's loop stops on either.
    enum class Phase { Playing, Leaving, Done, Failed };
    Phase phase() const { return m_phase; }

    // From the log sink: only notes what happened; the engine is acted on in the next frame.
    void onClearLine(int level) {
        // A clear line seen while leaving, or after the end, changes nothing, so one pass cannot
        // be finished twice.
        if (m_phase != Phase::Playing) return;
        // The first clear line of the level being played sets its frame; a repeated one does not
        // move it. This comes before the last-level test so that the last level gets its clear
        // frame too.
        if (LevelRecord* r = current(); r && r->level == level && r->clearFrame < 0) r->clearFrame = m_engine.frameCount();
        if (level != m_options.lastLevel) return;
        if (m_pass < m_options.passes) {
            m_phase = Phase::Leaving;
            m_leaveWait = kLeaveThinkFrames;
        } else {
            m_phase = Phase::Done;
        }
    }

    void sceneLoaded(const std::string& name) override {
        // The attract mode hears of every scene load, in every phase, so its own view of the
        // current scene stays right even while the director is the one pressing buttons.
        m_player.sceneLoaded(name);
        // The pass number goes up only when the menu has really loaded. Level starts after this
        // point are recorded under the new pass.
        if (name == state::kMainMenu && m_phase == Phase::Leaving) {
            m_phase = Phase::Playing;
            ++m_pass;
            return;
        }
        if (!state::isGameplayScene(name) || m_phase != Phase::Playing) return;
        int level = m_engine.prefs().getInt(state::kLevel);
        LevelRecord* r = current();
        // The same level in the same pass is a reload, so only the count goes up; the start frame
        // and memory samples stay those of the first load. The pass has to be compared too: with a
        // range of one level, pass 2 starts the same level that the last record of pass 1 holds.
        if (r && r->pass == m_pass && r->level == level) {
            ++r->starts;
            return;
        }
        if (r && r->clearFrame < 0) fail("level " + std::to_string(r->level) + " was left uncleared for level " + std::to_string(level));
        LevelRecord rec;
        rec.pass = m_pass;
        rec.level = level;
        rec.scene = name;
        rec.startFrame = m_engine.frameCount();
        rec.starts = 1;
        rec.rssKb = residentKb();
        rec.heapKb = heapInUseKb();
        rec.peakRssKb = peakResidentKb();
        // Zero-based position in the pass. The range check must come before the fill lookup,
        // because a negative index cast to size_t would become a huge number and pick an arbitrary
        // mode.
        int index = level - m_options.firstLevel;
        if (index < 0 || level > m_options.lastLevel) {
            fail("level " + std::to_string(level) + " started, outside " + std::to_string(m_options.firstLevel) + "-" +
                 std::to_string(m_options.lastLevel));
            return;
        }
        // With firstLevel 1 and three modes, level 5 has index 4, and 4 % 3 = 1 picks the second
        // mode.
        rec.fill = m_options.fills[static_cast<size_t>(index) % m_options.fills.size()];
        if (auto* rt = sdk::SdkRuntime::of(m_engine)) rt->ads().setFillMode(rec.fill);
        m_result.levels.push_back(rec);
        // Only the frame number is set here; platformEvents does the counting when that frame
        // comes. A new level overwrites both this and the drain frame, so a pending one of the
        // level before is dropped.
        m_countAt = m_engine.frameCount() + 2;
        // With secondChanceEvery 3 the indexes 2, 5, 8 match, which are levels 3, 6, 9 when the
        // range starts at 1. With 1 every level matches. The test for above 0 also keeps the
        // remainder from dividing by zero.
        m_drainAt = m_options.secondChanceEvery > 0 && index % m_options.secondChanceEvery == m_options.secondChanceEvery - 1
                        ? m_engine.frameCount() + kDrainAfterFrames
                        : -1;
        if (m_options.progress)
            std::fprintf(stderr, "soak: pass %d level %d (%s, %s) at frame %lld, %ld kB\n", m_pass, level, name.c_str(),
                         sdk::fillModeName(rec.fill), static_cast<long long>(rec.startFrame), rec.rssKb);
    }

    // The order matters: the sampling and the time limit run first and also apply while leaving,
    // then the director either handles the way out or lets the attract mode act. In Done and
    // Failed nobody presses anything more.
    void platformEvents() override {
        int64_t now = m_engine.frameCount();
        if (m_phase == Phase::Failed || m_phase == Phase::Done) return;
        LevelRecord* r = current();
        if (r && now == m_countAt) {
            size_t n = 0;
            for (auto& root : m_engine.roots()) n += countObjects(*root);
            r->sceneObjects = n;
        }
        if (r && now == m_drainAt) drainFuel(*r);
        // Counted from the level's first load, so reloads do not buy more time. A cleared level is
        // exempt, which leaves the stretch up to the next level start to the frame budget in
        // runSoak.
        if (r && r->clearFrame < 0 && now - r->startFrame > m_options.maxFramesPerLevel) {
            fail("level " + std::to_string(r->level) + " (" + r->scene + ", pass " + std::to_string(r->pass) +
                 ") not cleared " + std::to_string(m_options.maxFramesPerLevel) + " frames after it started");
            return;
        }
        if (m_phase == Phase::Leaving) {
            // Set to 60 by onClearLine, so the press comes on the 60th frame of leaving. The
            // attract mode gets no frames meanwhile and cannot press a button of its own on the
            // clear screen.
            if (--m_leaveWait > 0) return;
            // The grid opens at the pass's first level again, as for a new player.
            m_engine.prefs().setInt(state::kClear, m_options.firstLevel);
            Button* home = findButtonBoundTo(m_engine, "GoToMainMenu");
            if (!home || !EventSystem::click(home->gameObject())) fail("no main-menu button to press on the clear screen of level " +
                                                                       std::to_string(m_options.lastLevel));
            // If the menu has not loaded after 600 more frames, the button is looked up and
            // pressed again. Once it has loaded, the phase is Playing and this count is unused
            // until onClearLine sets it anew.
            m_leaveWait = kLeaveThinkFrames * 10; // pressed: the main menu loads at the end of this frame
            return;
        }
        m_player.platformEvents();
    }

    int pass() const { return m_pass; }

private:
    static constexpr int kLeaveThinkFrames = 60;
    static constexpr int64_t kDrainAfterFrames = 240;

    // The newest record of the whole run, not of the current pass: after a pass change it is still
    // the cleared last level of the pass before, until the next level loads. Null before the first
    // level. Fetch it afresh rather than keeping it across a push_back.
    LevelRecord* current() { return m_result.levels.empty() ? nullptr : &m_result.levels.back(); }

    // Tried on one frame only. If the level object or its image is not there, or the level is
    // already cleared, the drain is skipped, ranOutOfFuel stays false and the report shows "-" for
    // that level.
    void drainFuel(LevelRecord& r) {
        auto* level = m_engine.findObjectOfType<game::finishscript>();
        if (!level || !level->FeulImgFill || r.clearFrame >= 0) return;
        level->FeulImgFill->setFillAmount(0);
        r.ranOutOfFuel = true;
    }

    // The first reason wins; later calls are ignored, so the report names the cause and not what
    // followed from it. Nothing is thrown: runSoak sees the phase and leaves its loop.
    void fail(std::string why) {
        if (m_phase == Phase::Failed) return;
        m_phase = Phase::Failed;
        m_result.failure = std::move(why);
    }

    Engine& m_engine;
    const SoakOptions& m_options;
    SoakResult& m_result;
    app::AttractMode m_player;
    Phase m_phase = Phase::Playing;
    int m_pass = 1;
    int m_leaveWait = 0;
    int64_t m_countAt = -1;
    int64_t m_drainAt = -1;
};

} // namespace

namespace {
// The field must include its colon, as in "VmRSS:". strtol skips the blanks after it and stops at
// the " kB" unit, so the value is taken in kB as the kernel writes it.
long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::strtol(line.c_str() + n, nullptr, 10);
    return 0;
}
} // namespace

long residentKb() { return statusKb("VmRSS:"); }
long peakResidentKb() { return statusKb("VmHWM:"); }

long heapInUseKb() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    // mallinfo2 came with glibc 2.33; the older mallinfo has int fields, which cannot hold large
    // heaps. On the branch without it every heap figure is 0, so heap differences are 0 as well
    // and a growth limit does not trip.
    struct mallinfo2 m = mallinfo2();
    return static_cast<long>(m.uordblks / 1024);
#else
    return 0;
#endif
}

const char* allowedErrorReason(const std::string& line) {
    // The fail fill mode answers every load with the network's fail message, which names itself an
    // internal error; the three load-failure handlers log it with their fixed prefixes.
    static const std::string fail = sdk::SimulatedAdNetwork::kFailMessage;
    static const char* handlers[] = {
        "HandleFailedToReceiveAd event received with message: ",
        "HandleInterstitialFailedToLoad event received with message: ",
        "HandleRewardBasedVideoFailedToLoad event received with message: ",
    };
    // The whole line must be equal, not just its start: one of these handlers logging a different
    // message still counts as unexpected.
    for (const char* h : handlers)
        if (line == h + fail) return "the fail fill mode: a load answered with the network's fail message";
    return nullptr;
}

SoakResult runSoak(const SoakOptions& options) {
    SoakResult result;
    // Checked before anything is created. An empty fill list would otherwise break both
    // fills.front() and the remainder that picks a level's mode.
    if (options.fills.empty() || options.passes < 1 || options.firstLevel < 1 || options.lastLevel < options.firstLevel ||
        options.lastLevel > state::kLastLevel) {
        result.failure = "bad options";
        return result;
    }
    std::error_code ec;
    std::filesystem::create_directories(options.dataDir, ec);
    // Errors from creating the folder are not looked at above; this check settles it. is_empty
    // returns false on an error, so an unreadable folder is refused like a full one.
    if (options.dataDir.empty() || !std::filesystem::is_directory(options.dataDir) ||
        !std::filesystem::is_empty(options.dataDir, ec)) {
        result.failure = "the data dir '" + options.dataDir + "' must be new or empty";
        return result;
    }

    // Room for every record up front: the harness's own growth must not show in the heap it measures.
    result.levels.reserve(static_cast<size_t>(options.lastLevel - options.firstLevel + 1) * static_cast<size_t>(options.passes));
    std::ofstream logFile;
    if (!options.logFile.empty()) logFile.open(options.logFile);
    // Null until the engine exists. The sink captures the variable itself, so lines logged while
    // the game is being built are searched for errors but not taken as level clears.
    SoakDirector* director = nullptr;
    int sink = addLogSink([&](std::string_view line) {
        if (logFile.is_open()) logFile << line << '\n';
        std::string text(line);
        if (text.find("error:") != std::string::npos) {
            if (allowedErrorReason(text)) ++result.allowedErrors[text];
            else if (result.unexpectedErrors.size() < 200) result.unexpectedErrors.push_back(text);
        }
        if (text.rfind("warning: ", 0) == 0) ++result.warnings[text];
        // The prefix is the key, so lines that differ only in what follows it add up in one
        // counter.
        for (const char* p : kCountedPrefixes)
            if (text.rfind(p, 0) == 0) ++result.counters[p];
        int level = 0;
        if (director && parseClearLine(line, level)) {
            ++result.counters["Clear lines"];
            director->onClearLine(level);
        }
    });

    {
        app::Options opts;
        opts.headless = true;
        opts.autopilot = true;
        opts.dataDir = options.dataDir;
        opts.contentDir = KB_SOAK_CONTENT_DIR; // not installed: the checkout's content
        // The first mode covers ads requested before any level starts; the director sets the mode
        // again at each level's first load.
        opts.ads = sdk::fillModeName(options.fills.front());
        std::string error;
        std::unique_ptr<Engine> engine = app::makeHeadlessGame(opts, error);
        if (!engine) {
            // The sink holds references to locals of this function, so it must be removed on this
            // early return as well as at the end.
            removeLogSink(sink);
            result.failure = "the game did not build: " + error;
            return result;
        }
        if (options.firstLevel > 1) engine->prefs().setInt(state::kClear, options.firstLevel);
        auto owned = std::make_unique<SoakDirector>(*engine, options, result);
        // The engine takes ownership on the next line; this plain pointer is what the sink and the
        // loop below use, and it is valid only as long as the engine lives.
        director = owned.get();
        engine->addSystem(std::move(owned));
        game::installAutopilot(*engine);
        if (!engine->loadSceneNow(std::string(state::kSplash))) {
            result.failure = "the splash did not load";
        } else {
            engine->step();
            result.rssBootKb = residentKb();
            result.heapBootKb = heapInUseKb();
            // One level's allowance per level plus one spare, for each pass. The defaults give
            // 30000 * 61 * 2 = 3660000 frames. It catches a run stuck where the per-level limit
            // does not apply, such as in the menus before the first level or between a clear and
            // the next start.
            const int64_t cap = options.maxFramesPerLevel * (options.lastLevel - options.firstLevel + 2) * options.passes;
            while (director->phase() == SoakDirector::Phase::Playing || director->phase() == SoakDirector::Phase::Leaving) {
                if (engine->frameCount() > cap) {
                    result.failure = "the run went past its frame budget";
                    break;
                }
                engine->step();
            }
            if (director->phase() == SoakDirector::Phase::Done) {
                // The last clear screen's interstitial and banners settle, as the player looks at it.
                engine->stepFrames(120);
                result.completed = result.failure.empty();
            }
        }
        // The figures and the network's counts are taken while the engine still exists, since the
        // runtime is reached through it.
        result.frames = engine->frameCount();
        result.rssEndKb = residentKb();
        result.heapEndKb = heapInUseKb();
        if (auto* rt = sdk::SdkRuntime::of(*engine)) {
            result.adObjects = rt->ads().creations().size();
            result.adLoads = rt->ads().loads().size();
            result.adCalls = rt->ads().calls().size();
        }
        // The engine owns the director, so the pointer is cleared first: a clear line logged
        // during teardown would otherwise reach a destroyed object. The sink stays on until after
        // the reset so that errors logged during shutdown are still recorded.
        director = nullptr;
        engine.reset();
    }
    removeLogSink(sink);
    return result;
}

// 0 when the pass has no records. For a run that stopped early the difference between passes can
// therefore be negative, and it is the completed flag that tells of the failure.
long passPeakKb(const SoakResult& r, int pass) {
    long peak = 0;
    for (const LevelRecord& l : r.levels)
        if (l.pass == pass) peak = std::max(peak, l.rssKb);
    return peak;
}

long passHeapPeakKb(const SoakResult& r, int pass) {
    long peak = 0;
    for (const LevelRecord& l : r.levels)
        if (l.pass == pass) peak = std::max(peak, l.heapKb);
    return peak;
}

std::string formatReport(const SoakOptions& options, const SoakResult& r) {
    std::ostringstream out;
    const int last = options.passes;
    out << "soak: levels " << options.firstLevel << "-" << options.lastLevel << " x " << options.passes << " passes, "
        << r.frames << " frames, " << (r.completed ? "completed" : "FAILED: " + r.failure) << "\n";
    // One row a level: the first pass beside the last (frames to the clear, scene loads, whether the
    // tank was emptied, VmRSS at the level's start, objects in the hierarchy just after).
    auto find = [&](int pass, int level) -> const LevelRecord* {
        for (const LevelRecord& l : r.levels)
            if (l.pass == pass && l.level == level) return &l;
        return nullptr;
    };
    out << "level scene         fill  | frames starts fuel   rss_kB  heap_kB objects |";
    if (last > 1) out << " frames starts fuel   rss_kB  heap_kB objects | rss_delta heap_delta";
    out << "\n";
    for (int level = options.firstLevel; level <= options.lastLevel; ++level) {
        const LevelRecord* a = find(1, level);
        // Levels are played in order, so the first one without a pass 1 record is where a failed
        // run stopped, and the table ends there.
        if (!a) break;
        out << std::setw(5) << level << " " << std::left << std::setw(13) << a->scene << " " << std::setw(5)
            << sdk::fillModeName(a->fill) << std::right << " |";
        auto cells = [&](const LevelRecord* l) {
            if (!l) {
                out << std::setw(46) << "-" << " |";
                return;
            }
            // Frames from the first load to the clear: start 1200 and clear 4700 give 3500. An
            // uncleared level shows -1.
            out << std::setw(7) << (l->clearFrame < 0 ? -1 : l->clearFrame - l->startFrame) << std::setw(7) << l->starts
                << std::setw(5) << (l->ranOutOfFuel ? "out" : "-") << std::setw(9) << l->rssKb << std::setw(9)
                << l->heapKb << std::setw(8) << l->sceneObjects << " |";
        };
        cells(a);
        if (last > 1) {
            const LevelRecord* b = find(last, level);
            cells(b);
            if (b) out << std::setw(10) << b->rssKb - a->rssKb << std::setw(11) << b->heapKb - a->heapKb;
        }
        out << "\n";
    }
    out << "rss: " << r.rssBootKb << " kB after the splash's first frame, " << r.rssEndKb << " kB after the last\n";
    out << "heap in use: " << r.heapBootKb << " kB after the splash's first frame, " << r.heapEndKb << " kB after the last\n";
    for (int p = 1; p <= last; ++p) {
        // The high-water mark covers the whole process up to that moment, so it also shows a spike
        // in the middle of a level, which the samples at level starts miss. It does not fall back
        // when memory is released.
        long hwm = 0;
        for (const LevelRecord& l : r.levels)
            if (l.pass == p) hwm = std::max(hwm, l.peakRssKb);
        out << "pass " << p << ": peak at a level start " << passPeakKb(r, p) << " kB rss, " << passHeapPeakKb(r, p)
            << " kB heap in use; the process's high-water mark by its last level start " << hwm << " kB\n";
    }
    if (last > 1) {
        // Differences of -40, 100 and 30 kB give a mean of 30 and a most of 100. The worst values
        // start at 0, so when every level shrank the report says 0 for the most while the mean is
        // negative.
        long worst = 0, sum = 0, heapWorst = 0, heapSum = 0;
        int pairs = 0, objectMismatches = 0;
        for (int level = options.firstLevel; level <= options.lastLevel; ++level) {
            const LevelRecord* a = find(1, level);
            const LevelRecord* b = find(last, level);
            // Only levels recorded in both passes are compared. A last pass that was never reached
            // leaves pairs at 0, and the test below then skips the line and the division.
            if (!a || !b) continue;
            worst = std::max(worst, b->rssKb - a->rssKb);
            sum += b->rssKb - a->rssKb;
            heapWorst = std::max(heapWorst, b->heapKb - a->heapKb);
            heapSum += b->heapKb - a->heapKb;
            ++pairs;
            objectMismatches += a->sceneObjects != b->sceneObjects;
        }
        if (pairs)
            out << "last pass minus first at the same level start: rss mean " << sum / pairs << " kB, most " << worst
                << " kB; heap in use mean " << heapSum / pairs << " kB, most " << heapWorst << " kB; over " << pairs
                << " levels; levels whose scene object count differs: " << objectMismatches << "\n";
    }
    out << "ad network journals at the end: " << r.adObjects << " ad objects, " << r.adLoads << " loads, " << r.adCalls
        << " calls\n";
    for (auto& [k, v] : r.counters) out << "count " << std::setw(6) << v << "  " << k << "\n";
    // The keys are whole log lines that had a reason when they were stored, so asking again here
    // does not give null. Shortening the keys would break that.
    for (auto& [k, v] : r.allowedErrors)
        out << "allowed " << std::setw(5) << v << "  " << k << "  (" << allowedErrorReason(k) << ")\n";
    for (auto& [k, v] : r.warnings) out << "warning " << std::setw(5) << v << "  " << k << "\n";
    for (auto& e : r.unexpectedErrors) out << "UNEXPECTED  " << e << "\n";
    return out.str();
}

} // namespace kb::soak
