/*
 * Checks level files and then proves that the levels can be finished, by letting the autopilot
 * drive each chosen level with each chosen car. runLevelsTool() parses the arguments, finds the
 * content, validates the files, builds the list of runs and prints the results. Each run is one
 * call of runLevel(), which owns a complete headless engine for its duration. With several jobs
 * the runs are spread over forked processes that report through shared memory, so a crash costs
 * one run and not the whole check.
 */
#include "LevelsCheck.h"

#include "GameSetup.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/Image.h"
#include "game/GameTypes.h"
#include "game/level/AutopilotDriver.h"
#include "game/level/finishscript.h"
#include "game/level/maps/LevelParser.h"
#include "game/level/maps/LevelValidator.h"
#include "game/state/GameState.h"
#include "sdk/SdkConfig.h"
#include "sdk/SdkRuntime.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kb::app {

namespace {

// The whole text has to be a number: "12a", "+5", " 5" and the empty string fail, as does a value
// too large for int.
bool parseNumber(std::string_view s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

// "1-10,15,20-22": every number within [lo, hi], in the order given, without repeats.
bool parseList(std::string_view text, int lo, int hi, std::vector<int>& out) {
    // Cuts off one comma-separated part at a time. "1-3,2,5" gives 1, 2, 3, 5: the second 2 is
    // dropped. "3-1" fails because it runs backwards, and "-3" because nothing stands before the
    // dash.
    out.clear();
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view part = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        size_t dash = part.find('-');
        int a = 0, b = 0;
        if (dash == std::string_view::npos) {
            if (!parseNumber(part, a)) return false;
            b = a;
        } else if (!parseNumber(part.substr(0, dash), a) || !parseNumber(part.substr(dash + 1), b) || b < a) {
            return false;
        }
        // Tested before the range is expanded, so a huge range is turned down without filling the
        // list.
        if (a < lo || b > hi) return false;
        for (int v = a; v <= b; ++v)
            if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
    }
    return !out.empty();
}

// Pads to two digits: 7 gives levels/level07.txt. The same relative name labels the problems found
// in the file.
std::string levelFile(int level) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "levels/level%02d.txt", level);
    return buf;
}

// An unset reference counts as not shown, and so does a screen whose parent is inactive.
bool shown(const Ref<GameObject>& screen) { return screen && screen->activeInHierarchy(); }

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// ---- results shared between worker processes ----

constexpr size_t kNoteSize = 240;

// One run's result in memory shared between processes. It holds plain values and a fixed character
// array because a std::string would point into the worker's own heap, which the parent cannot
// read. `state` is written last: the fields count as complete only once it says 2.
struct SharedSlot {
    std::atomic<int32_t> state; // 0 waiting, 1 running, 2 done
    int32_t worker;
    int32_t outcome, frames, coins, replans;
    float fuelLeft;
    double planSeconds, seconds;
    char note[kNoteSize];
};
static_assert(std::atomic<int32_t>::is_always_lock_free, "shared counters across processes need lock-free atomics");

// Header of the shared block, with the slots directly behind it. Its two 4-byte members put the
// first slot at offset 8, which suits the doubles in there; a new member has to keep the size a
// multiple of 8.
struct SharedRuns {
    std::atomic<int32_t> next;
    int32_t count;
    SharedSlot* slots() { return reinterpret_cast<SharedSlot*>(this + 1); }
};

// Level and car are not copied, since the slot's index already ties it to its entry in `runs`. A
// note longer than 239 characters is cut to leave room for the terminator.
void store(SharedSlot& s, const RunResult& r) {
    s.outcome = static_cast<int32_t>(r.outcome);
    s.frames = r.frames;
    s.coins = r.coins;
    s.replans = r.replans;
    s.fuelLeft = r.fuelLeft;
    s.planSeconds = r.planSeconds;
    s.seconds = r.seconds;
    std::snprintf(s.note, kNoteSize, "%s", r.note.c_str());
}

void load(const SharedSlot& s, RunResult& r) {
    r.outcome = static_cast<RunOutcome>(s.outcome);
    r.frames = s.frames;
    r.coins = s.coins;
    r.replans = s.replans;
    r.fuelLeft = s.fuelLeft;
    r.planSeconds = s.planSeconds;
    r.seconds = s.seconds;
    r.note = s.note;
}

// Forks `jobs` workers that take runs from a shared counter until none are left. The parent only
// waits, marks the run of a worker that ended badly, starts a replacement, and at the end copies
// the slots back into `runs` in their original order.
void runInParallel(std::vector<RunResult>& runs, const LevelsCheckOptions& o, const std::string& contentDir, int jobs) {
    const size_t bytes = sizeof(SharedRuns) + runs.size() * sizeof(SharedSlot);
    void* mem = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    // Without shared memory the workers could not report back, so the runs are done one after
    // another in this process.
    if (mem == MAP_FAILED) {
        std::perror("kerbloom levels check: mmap");
        for (auto& r : runs) r = runLevel(r.level, r.car, contentDir, o.maxFrames, o.pacedPlans);
        return;
    }
    // Header and slots are set up before the first fork, so each worker finds them ready at the
    // same address.
    auto* shared = new (mem) SharedRuns{};
    shared->next.store(0);
    shared->count = static_cast<int32_t>(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        auto* s = new (&shared->slots()[i]) SharedSlot{};
        s->state.store(0);
    }
    // A fork copies unwritten stdio text too; left in the buffers, it would be printed again by
    // each worker.
    std::fflush(stdout);
    std::fflush(stderr);

    auto spawn = [&](int worker) -> pid_t {
        pid_t pid = fork();
        // The parent returns here with the child's pid, or -1 when the fork failed; only the child
        // goes on below.
        if (pid != 0) return pid;
        // The worker: one engine at a time, until the runs are taken.
        for (;;) {
            // The atomic add gives each index to one worker. The counter runs past `count` as
            // workers find nothing left, hence the >= below.
            int32_t i = shared->next.fetch_add(1);
            if (i >= shared->count) break;
            SharedSlot& s = shared->slots()[i];
            // Set before the state turns to 1, because the parent looks for slots that are running
            // under a given worker number.
            s.worker = worker;
            s.state.store(1);
            RunResult r = runLevel(runs[static_cast<size_t>(i)].level, runs[static_cast<size_t>(i)].car, contentDir,
                                   o.maxFrames, o.pacedPlans);
            store(s, r);
            s.state.store(2);
        }
        std::fflush(stdout);
        // Ends the child here, so it does not return into the parent's code or run the exit
        // handlers it inherited. _exit does not flush stdio, hence the flush before it.
        _exit(0);
    };

    // Indexed by worker number; -1 means no process is running under it.
    std::vector<pid_t> workers(static_cast<size_t>(jobs), -1);
    int alive = 0;
    for (int w = 0; w < jobs; ++w)
        if ((workers[static_cast<size_t>(w)] = spawn(w)) > 0) ++alive;
    while (alive > 0) {
        int status = 0;
        pid_t done = wait(&status);
        // An error from wait() ends the loop; slots that are not done by then are reported as not
        // run.
        if (done < 0) break;
        auto it = std::find(workers.begin(), workers.end(), done);
        if (it == workers.end()) continue;
        const int w = static_cast<int>(it - workers.begin());
        --alive;
        *it = -1;
        // A worker that exits with 0 left its loop because the runs were used up, so it needs no
        // replacement.
        const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (clean) continue;
        // The run it was on fails; the rest go on in a new worker.
        for (int32_t i = 0; i < shared->count; ++i) {
            SharedSlot& s = shared->slots()[i];
            // Finished slots are at 2 and untouched ones at 0, so this finds only the run the
            // worker was in the middle of.
            if (s.state.load() == 1 && s.worker == w) {
                RunResult dead;
                dead.outcome = RunOutcome::Died;
                dead.note = WIFSIGNALED(status) ? "the worker died of signal " + std::to_string(WTERMSIG(status))
                                                : "the worker exited with " + std::to_string(WEXITSTATUS(status));
                store(s, dead);
                s.state.store(2);
            }
        }
        // The replacement keeps the same worker number. That is unambiguous because the dead run's
        // slot has already been moved to state 2.
        if (shared->next.load() < shared->count && (*it = spawn(w)) > 0) ++alive;
    }
    // A slot can still be unfinished here, for instance when no worker could be forked; such a run
    // is marked, and does not pass for a result.
    for (size_t i = 0; i < runs.size(); ++i) {
        const SharedSlot& s = shared->slots()[i];
        if (s.state.load() == 2) load(s, runs[i]);
        else runs[i].outcome = RunOutcome::NotRun;
    }
    munmap(mem, bytes);
}

} // namespace

// The longest name, "barrier (after a checkpoint)", is exactly 28 characters, the width of the
// result column in runLevelsTool(). A longer one would push its row out of line.
const char* runOutcomeName(RunOutcome o) {
    switch (o) {
    case RunOutcome::Cleared: return "cleared";
    case RunOutcome::Crashed: return "barrier";
    case RunOutcome::SecondChance: return "barrier (after a checkpoint)";
    case RunOutcome::FuelOut: return "fuel out";
    case RunOutcome::NoPlan: return "no plan";
    case RunOutcome::TimedOut: return "timed out";
    case RunOutcome::WrongLevel: return "wrong level shown";
    case RunOutcome::Died: return "died";
    case RunOutcome::NotRun: return "not run";
    }
    return "?";
}

namespace {
constexpr const char* kLevelsSynopsis = "usage: kerbloom levels check [--levels 1-60] [--cars 0-4] [--jobs N] "
                                        "[--max-frames N] [--plans wait|paced] [--content DIR]\n";
} // namespace

std::string levelsUsage() {
    return std::string(kLevelsSynopsis) +
           "  Validates the chosen level files, then drives each chosen level with each chosen car, headless,\n"
           "  with the autopilot; exits 0 only when every file is valid and every run reached the clear screen.\n"
           "  --levels LIST     levels, such as 1-10,15 (default: 1-60)\n"
           "  --cars LIST       car indices, such as 0,2-4 (default: 0-4)\n"
           "  --jobs N          worker processes: 0 one per core (the default), 1 all in this process\n"
           "  --max-frames N    frames a run may take before it fails (default: 20000)\n"
           "  --plans wait|paced  frames wait for each autopilot plan (the default), or get it a share at a\n"
           "                    time as in the attract mode\n"
           "  --content DIR     the content folder (default: the build's)\n";
}

// Gives nothing and sets `error` for bad arguments, options with only `help` set when help was
// asked for, and otherwise options whose level and car lists are filled.
std::optional<LevelsCheckOptions> parseLevelsCheck(const std::vector<std::string>& args, std::string& error) {
    LevelsCheckOptions o;
    if (helpRequested(args, {"--levels", "--cars", "--jobs", "--max-frames", "--plans", "--content"})) {
        o.help = true;
        return o;
    }
    if (args.empty() || args[0] != "check") {
        error = args.empty() ? "levels needs a command: check" : "unknown levels command '" + args[0] + "'";
        return std::nullopt;
    }
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a != "--levels" && a != "--cars" && a != "--jobs" && a != "--max-frames" && a != "--plans" &&
            a != "--content") {
            error = "unknown argument '" + a + "'";
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return std::nullopt;
        }
        // Each option takes exactly one value, and this step uses it up. An option given twice
        // keeps the later value, lists included, as parseList() clears its output first.
        const std::string& v = args[++i];
        if (a == "--levels") {
            if (!parseList(v, 1, state::kLastLevel, o.levels)) {
                error = "--levels takes numbers and ranges from 1 to 60, such as 1-10,15; not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--cars") {
            if (!parseList(v, 0, state::kCarCount - 1, o.cars)) {
                error = "--cars takes car indices from 0 to 4, such as 0,2-4; not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--jobs") {
            // 0 is kept as it is here; runLevelsTool() turns it into a number of cores.
            if (!parseNumber(v, o.jobs) || o.jobs < 0 || o.jobs > 256) {
                error = "--jobs takes a whole number from 0 (one per core) to 256; not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--max-frames") {
            if (!parseNumber(v, o.maxFrames) || o.maxFrames < 1) {
                error = "--max-frames takes a whole number of at least 1; not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--plans") {
            if (v != "wait" && v != "paced") {
                error = "--plans takes wait or paced; not '" + v + "'";
                return std::nullopt;
            }
            o.pacedPlans = v == "paced";
        } else {
            o.contentDir = v;
        }
    }
    // Empty lists mean the option was not given. The defaults, 60 levels and 5 cars, make 300
    // runs.
    if (o.levels.empty())
        for (int n = 1; n <= state::kLastLevel; ++n) o.levels.push_back(n);
    if (o.cars.empty())
        for (int k = 0; k < state::kCarCount; ++k) o.cars.push_back(k);
    return o;
}

// Collects every problem instead of stopping at the first. A file that does not parse gives only
// its parse errors, since there is no usable map to validate; one that carries the wrong number is
// still validated.
std::vector<std::string> validateLevelFiles(const std::string& contentDir, const std::vector<int>& levels) {
    std::vector<std::string> problems;
    for (int n : levels) {
        const std::string file = levelFile(n);
        game::ParseResult parsed = game::LevelParser::parseFile(contentDir + "/" + file, file);
        for (auto& d : parsed.errors) problems.push_back(d.text());
        if (!parsed.ok()) continue;
        if (parsed.map.number != n)
            problems.push_back(file + ": says it is level " + std::to_string(parsed.map.number));
        for (auto& d : game::LevelValidator::validate(parsed.map)) problems.push_back(d.text());
    }
    return problems;
}

// Plays one level from a fresh engine: the splash scene for one step, then the level, stepped
// until a result screen shows or the frames run out. The outcome is read from the scene's
// finishscript after each step.
RunResult runLevel(int level, int car, const std::string& contentDir, int maxFrames, bool pacedPlans) {
    const auto started = std::chrono::steady_clock::now();
    RunResult r;
    r.level = level;
    r.car = car;
    game::registerGameplayTypes();
    std::string note;
    // Keeps the first log line that starts with one of these prefixes, as the likeliest cause;
    // later ones often follow from it. The sink refers to the local `note`, so it has to be
    // removed before this function returns.
    const int sink = addLogSink([&note](std::string_view line) {
        if (!note.empty()) return;
        for (std::string_view p : {"error: ", "autopilot: ", "finishscript: "})
            if (line.rfind(p, 0) == 0) note = line;
    });
    {
        // The engine lives only inside this block. It is torn down before the sink is removed, so
        // a message logged during shutdown can still become the note, and the run's time includes
        // the teardown.
        EngineConfig cfg;
        cfg.contentDir = contentDir;
        cfg.headless = true;
        Engine engine(cfg);
        installPhysics(engine);
        sdk::SdkConfig sc;
        sc.headless = true;
        sc.adFill = sdk::FillMode::None;
        sdk::installSdk(engine, sc);
        // The check must give the same answer, frame for frame, on a busy machine as on an idle
        // one: searches are bounded by their expansion count, never by the clock, and plans are
        // handed over at frames fixed by their work. By default its frames wait for each plan
        // (handed over in the frame after it was asked for), so no frame goes by with the car at
        // the brakes and the runs play as fast as the machine plans; paced, as the attract mode.
        game::autopilot::AutopilotOptions pilotOptions;
        if (!pacedPlans) pilotOptions.schedule.unitsPerFrame = game::autopilot::PlanSchedule::kWholePlan;
        game::AutopilotDriver& driver = game::installAutopilot(engine, pilotOptions);
        auto scene = state::SceneForLevel(level);
        // The splash's frame starts the persistent ad manager, as a real start does.
        if (!scene || !engine.loadSceneNow(std::string(state::kSplash))) {
            // A scene that cannot be found or loaded ends as NoPlan too, before any level frame is
            // counted.
            r.outcome = RunOutcome::NoPlan;
        } else {
            engine.step();
            // The choices are stored before the level scene loads, so they are in place for its
            // start-up.
            PrefStore& store = engine.prefs();
            store.setInt(state::kLevel, level);
            store.setInt(state::kCar, car);
            store.setInt(state::kRespawn, state::kRespawnPlaced);
            if (!engine.loadSceneNow(*scene)) {
                r.outcome = RunOutcome::NoPlan;
            } else {
                // Doubles as "still running": the loop goes on while the outcome is TimedOut, and
                // if the frames run out it is already the right answer.
                r.outcome = RunOutcome::TimedOut;
                game::finishscript* fs = nullptr;
                const std::string wanted = "Level " + std::to_string(level);
                for (int f = 1; f <= maxFrames; ++f) {
                    engine.step();
                    r.frames = f;
                    // Looked up again after each step, because a step may replace the scene and
                    // leave an earlier pointer dangling.
                    fs = engine.findObjectOfType<game::finishscript>();
                    if (!fs) {
                        r.outcome = RunOutcome::Died;
                        if (note.empty()) note = "the level scene went away";
                        break;
                    }
                    // The order matters. The level's name is checked first, so clearing some other
                    // level does not count as a pass, and a clear screen wins over a failed one.
                    // On the FailedBeforePanel, onetimecheck separates running out of fuel from a
                    // second chance. A driver with neither a plan nor one on the way is tolerated
                    // for the first two frames and ends the run from the third.
                    if (!fs->LevelObj || fs->LevelObj->name() != wanted) r.outcome = RunOutcome::WrongLevel;
                    else if (shown(fs->ClearCanvas)) r.outcome = RunOutcome::Cleared;
                    else if (shown(fs->FailedCanvas)) r.outcome = RunOutcome::Crashed;
                    else if (shown(fs->FailedBeforePanel))
                        r.outcome = fs->onetimecheck ? RunOutcome::FuelOut : RunOutcome::SecondChance;
                    else if (f > 2 && !driver.pilot() && !driver.planning()) r.outcome = RunOutcome::NoPlan;
                    if (r.outcome != RunOutcome::TimedOut) break;
                }
                if (fs) {
                    r.fuelLeft = fs->FeulImgFill ? fs->FeulImgFill->fillAmount() : 0;
                    r.coins = fs->coinsInLevelInt;
                }
                // There may be no pilot, as when no plan was found; replans and planning time then
                // keep their defaults.
                if (const auto* pilot = driver.pilot()) {
                    r.replans = pilot->replans();
                    r.planSeconds = pilot->report().seconds;
                }
                // The driver's own explanation is only a fallback for when the log gave none.
                if (r.outcome == RunOutcome::NoPlan && note.empty()) note = driver.problem();
            }
        }
    }
    removeLogSink(sink);
    r.note = note;
    r.seconds = secondsSince(started);
    return r;
}

// Returns 2 when the check could not start (bad arguments or no content), 1 when a file or a run
// failed, and 0 when all passed or help was printed.
int runLevelsTool(const std::vector<std::string>& args) {
    std::string error;
    auto options = parseLevelsCheck(args, error);
    if (!options) {
        std::fprintf(stderr, "kerbloom levels: %s\n%s", error.c_str(), kLevelsSynopsis);
        return 2;
    }
    if (options->help) {
        std::fputs(levelsUsage().c_str(), stdout);
        return 0;
    }
    // Only the content folder is carried over, so the tool searches the same places as the game.
    Options gameOptions;
    gameOptions.contentDir = options->contentDir;
    const ContentLookup found = findContent(gameOptions, executablePath());
    if (found.dir.empty()) {
        std::fprintf(stderr, "kerbloom: %s\n", found.error.c_str());
        return 2;
    }
    const std::string content = found.dir;
    const auto started = std::chrono::steady_clock::now();

    // Problems in the files do not stop the runs, but they do decide the exit code at the end.
    std::vector<std::string> problems = validateLevelFiles(content, options->levels);
    for (auto& p : problems) std::printf("%s\n", p.c_str());
    std::vector<std::string> badFiles;
    for (auto& p : problems) {
        // Groups problems by the text before the first colon, the file name, so three problems in
        // one file count as one bad file. With 2 bad files among 60 this prints 58 of 60.
        std::string f = p.substr(0, p.find(':'));
        if (std::find(badFiles.begin(), badFiles.end(), f) == badFiles.end()) badFiles.push_back(f);
    }
    const int files = static_cast<int>(options->levels.size());
    std::printf("level files: %d of %d valid\n", files - static_cast<int>(badFiles.size()), files);

    std::vector<RunResult> runs;
    // All cars of one level come before the next level. Results are stored by position, so the
    // table keeps this order whichever run finishes first.
    for (int level : options->levels)
        for (int car : options->cars) {
            RunResult r;
            r.level = level;
            r.car = car;
            runs.push_back(r);
        }
    // hardware_concurrency() may return 0 when the count is unknown, hence the floor of 1.
    int jobs = options->jobs > 0 ? options->jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // More workers than runs would find nothing to do: 8 jobs for 3 runs become 3.
    jobs = std::min<int>(jobs, static_cast<int>(runs.size()));
    // A single job runs without forking, which is easier to follow in a debugger, but a crash then
    // ends the whole tool.
    if (jobs <= 1) {
        for (auto& r : runs) r = runLevel(r.level, r.car, content, options->maxFrames, options->pacedPlans);
    } else {
        runInParallel(runs, *options, content, jobs);
    }

    std::printf("%5s %3s  %-28s %6s %6s %5s %7s %7s  %s\n", "level", "car", "result", "frames", "fuel", "coins",
                "replans", "plan ms", "note");
    int passed = 0;
    double slowest = 0, cpu = 0;
    for (const RunResult& r : runs) {
        passed += r.passed();
        slowest = std::max(slowest, r.seconds);
        // Adds up the wall time of the runs, not processor time. Eight runs of 2 s on four jobs
        // show 16 s here against about 4 s elapsed.
        cpu += r.seconds;
        std::printf("%5d %3d  %-28s %6d %6.3f %5d %7d %7.0f  %s\n", r.level, r.car, runOutcomeName(r.outcome), r.frames,
                    r.fuelLeft, r.coins, r.replans, r.planSeconds * 1000, r.note.c_str());
    }
    const int failed = static_cast<int>(runs.size()) - passed;
    std::printf("%d runs: %d cleared, %d failed; %d jobs, %.1f s (%.1f s of runs, the longest %.2f s)\n",
                static_cast<int>(runs.size()), passed, failed, jobs, secondsSince(started), cpu, slowest);
    // Failures are repeated below the totals, so they can be found without searching a table of
    // hundreds of rows.
    for (const RunResult& r : runs)
        if (!r.passed())
            std::printf("FAILED level %d car %d: %s after %d frames%s%s\n", r.level, r.car, runOutcomeName(r.outcome),
                        r.frames, r.note.empty() ? "" : ": ", r.note.c_str());
    std::fflush(stdout);
    return failed == 0 && problems.empty() ? 0 : 1;
}

} // namespace kb::app
