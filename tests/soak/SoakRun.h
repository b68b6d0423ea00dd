#pragma once
// A long headless run of the attract mode: the game as `kerbloom --headless --autopilot` builds it,
// level after level, pass after pass. Between passes the simulated player leaves the last level's
// clear screen through its main-menu button and the level grid opens at the first level again, so
// one process plays every pass and its memory can be compared from pass to pass.
//
// What the harness does to the game, and nothing else: it writes "clear" (the highest open level)
// before each pass so the level grid offers the pass's first level; it sets the simulated ad
// network's fill mode at each level start; on some levels it empties the fuel tank once, so the
// second-chance panel and its rewarded video come up; and it presses the main-menu button at the end
// of a pass. The buttons and the driving are the attract mode's and the autopilot's.
#include "sdk/SdkConfig.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kb::soak {

struct SoakOptions {
    std::string dataDir; // must not hold a store yet: the run starts as a new player
    int firstLevel = 1;
    int lastLevel = 60;
    int passes = 2;
    // The fill mode of level L is fills[(L - firstLevel) % size], the same level in every pass.
    std::vector<sdk::FillMode> fills = {sdk::FillMode::Watch, sdk::FillMode::None, sdk::FillMode::Fail};
    // Every n-th level of a pass (counted from its first) runs out of fuel once, 4 s in; 0: never.
    int secondChanceEvery = 0;
    // A level not cleared this many frames after its first start fails the run.
    int64_t maxFramesPerLevel = 30000;
    std::string logFile; // the whole debug log; empty: none
    bool progress = false; // one line a level on stderr
};

struct LevelRecord {
    int pass = 0; // from 1
    int level = 0;
    std::string scene;
    sdk::FillMode fill = sdk::FillMode::Watch;
    int64_t startFrame = 0;
    int64_t clearFrame = -1; // -1: not cleared
    int starts = 0;          // loads of its scene: 1, more after a video's reload or a restart
    bool ranOutOfFuel = false;
    long rssKb = 0;          // VmRSS when its scene first loaded
    long heapKb = 0;         // bytes the allocator has handed out and not had back, then
    long peakRssKb = 0;      // VmHWM then: the most the process has held so far
    size_t sceneObjects = 0; // objects in the hierarchy two frames after that, active or not
};

struct SoakResult {
    bool completed = false;
    std::string failure; // why the run stopped early
    std::vector<LevelRecord> levels;
    std::vector<std::string> unexpectedErrors;   // lines with "error:" no rule below allows
    std::map<std::string, int> allowedErrors;    // line -> count
    std::map<std::string, int> warnings;         // "warning: " lines -> count
    std::map<std::string, int> counters;         // lines of interest -> count (rewards, toasts, ...)
    int64_t frames = 0;
    long rssBootKb = 0, heapBootKb = 0; // after the splash's first frame
    long rssEndKb = 0, heapEndKb = 0;   // after the last frame, before the engine goes
    // The simulated network's journals at the end (they grow with every ad object and call).
    size_t adObjects = 0, adLoads = 0, adCalls = 0;
};

SoakResult runSoak(const SoakOptions& options);

// Why an "error:" line is expected, or null when it is not: the fail fill mode makes the network
// answer loads with its fail message, and the ad manager's handlers log it.
const char* allowedErrorReason(const std::string& line);

// The resident set of this process in KiB (VmRSS of /proc/self/status), and its high-water mark
// (VmHWM); 0 when unreadable.
long residentKb();
long peakResidentKb();

// The heap in use (malloc's allocated bytes, all arenas) in KiB; 0 where the allocator cannot say
// (the sanitizer's allocator). Unlike the resident set it does not move with what the allocator
// keeps or hands back to the system, so it shows growth a page at a time would hide.
long heapInUseKb();

// The highest VmRSS (or heap in use) at a level start of `pass`.
long passPeakKb(const SoakResult& result, int pass);
long passHeapPeakKb(const SoakResult& result, int pass);

// A text report: one row a level, then the pass-to-pass comparison and the log findings.
std::string formatReport(const SoakOptions& options, const SoakResult& result);

} // namespace kb::soak
