#pragma once
// `kerbloom levels check`: the chosen levels' files (by default all 60) are validated, then every chosen level is driven with
// every chosen car through the real gameplay scene, the real level controller and the autopilot,
// headless: a fresh engine per run, the store set to the level, the car and "Respawn" 4, the ad
// network answering with no fill. A run passes when the level asked for is shown and the clear screen
// comes up; another level shown (the scene lacks the level's object), the fail screen, the
// second-chance panel (a barrier after a checkpoint, or an empty tank), no plan, or too long a run
// fail it. Prints one line per run and a summary; exits 0 only when every file is valid and every
// run passed.
//
// Runs in parallel go to worker processes (fork), one engine at a time in each; workers take the
// next run from a counter in shared memory and write their results beside it. A worker that dies
// fails its run, and another worker takes over the rest. Engines share no state, so threads of one
// process could run the pairs too; measured side by side they were no faster (docs/BENCHMARKS.md),
// and a process keeps a run that crashes from taking the others with it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kb::app {

struct LevelsCheckOptions {
    std::vector<int> levels;   // default 1..60
    std::vector<int> cars;     // default 0..4
    int jobs = 0;              // 0: one per core; 1: in this process
    std::string contentDir;    // empty: the build's content folder
    int maxFrames = 20000;     // about 5.5 minutes of game time
    // How the autopilot's plans arrive: false, the frames wait for each plan (the fastest check);
    // true, paced as in the headless attract mode, a frame's share of the work at a time while the
    // car stands at the brakes. Either way the same frames on any machine.
    bool pacedPlans = false;
    bool help = false;         // --help or -h: print levelsUsage() and run nothing
};

enum class RunOutcome : int32_t { Cleared, Crashed, SecondChance, FuelOut, NoPlan, TimedOut, WrongLevel, Died, NotRun };
const char* runOutcomeName(RunOutcome o);

struct RunResult {
    int level = 0;
    int car = 0;
    RunOutcome outcome = RunOutcome::NotRun;
    int frames = 0;       // from the scene's start to the clear (or fail) screen
    float fuelLeft = 0;   // the gauge then
    int coins = 0;        // picked up on the way
    int replans = 0;
    double planSeconds = 0;
    double seconds = 0;   // wall time of the run
    std::string note;     // the first problem the game or the autopilot wrote, if any
    bool passed() const { return outcome == RunOutcome::Cleared; }
};

// "check" and its options (or --help); nullopt (and `error`) for anything else.
std::optional<LevelsCheckOptions> parseLevelsCheck(const std::vector<std::string>& args, std::string& error);
std::string levelsUsage();

// One run, in this process.
RunResult runLevel(int level, int car, const std::string& contentDir, int maxFrames, bool pacedPlans = false);

// Problems of the files of `levels`, one line each; empty when all are valid.
std::vector<std::string> validateLevelFiles(const std::string& contentDir, const std::vector<int>& levels);

// `kerbloom levels ...`; returns the exit code.
int runLevelsTool(const std::vector<std::string>& args);

} // namespace kb::app
