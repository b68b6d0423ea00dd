#pragma once
// How the SDK stand-ins behave in this run: the simulated ad network's fill and viewer, its
// latencies, where the push inbox lives and what the app-services check reports.
#include "DependencyStatus.h"
#include "WorkerMode.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kb::sdk {

// How the simulated ad network answers loads, and how its simulated viewer treats rewarded videos.
enum class FillMode {
    Watch, // every load fills; rewarded videos are watched to the end
    Skip,  // every load fills; rewarded videos are skipped before the end
    Fail,  // every load fails with an error message
    None,  // no fill: every load fails with the no-fill message
};

// "watch", "skip", "fail" or "none" (the --ads flag); nothing for anything else.
std::optional<FillMode> parseFillMode(std::string_view text);
const char* fillModeName(FillMode mode);

// A publisher's frequency cap on interstitials (the mobile interstitial and the video-ads
// placements that pay nothing): none in the first `firstAfterSeconds` of a session, then at most
// one every `everySeconds`. A load the cap rules out fails with a "No fill" message that says why;
// a placement fetches again once the cap allows. At most one filled interstitial waits to be shown
// at a time, so the shows, not only the fills, keep the cap. Rewarded videos are not capped.
struct InterstitialPacing {
    double firstAfterSeconds = 60;
    double everySeconds = 90;
};

struct VideoPlacementConfig {
    std::string name;
    bool rewarded = false;
};

struct SdkConfig {
    // Where the push inbox lives (<dataDir>/push-inbox); empty: no inbox.
    std::string dataDir;

    FillMode adFill = FillMode::Watch;
    // Applies to loads the fill mode fills (not to scripted outcomes); none: every such load fills.
    std::optional<InterstitialPacing> interstitialPacing;
    // Headless runs count latencies in frames of 1/60 s so tests are exact; windowed runs in seconds.
    bool headless = true;
    int loadLatencyFrames = 18;
    double loadLatencySeconds = 0.3;
    // A simulated viewer closes, watches or skips full-screen ads by itself. Off, an ad stays up
    // until the UI calls close() or skip() on the network.
    bool simulatedViewer = true;
    double interstitialSeconds = 1.0;  // how long the viewer looks at an interstitial
    double rewardedVideoSeconds = 3.0; // length of a rewarded video
    double skipAfterSeconds = 1.0;     // when a skipping viewer gives up
    std::string rewardType = "coins";
    double rewardAmount = 10;
    std::vector<VideoPlacementConfig> videoPlacements = {{"video", false}, {"rewardedVideo", true}};

    // Push inbox: the directory's mtime is looked at every frame; the folder is read again when it
    // changed, and this many frames after the last reading ended (coarse mtimes on some file systems).
    int pushListEveryFrames = 30;

    // Where the stand-ins' work runs: a worker thread, or the main loop where there are no threads.
    WorkerMode workerMode = kDefaultWorkerMode;

    // What the app-services dependency check completes with, after this much work on its thread.
    DependencyStatus dependencyStatus = DependencyStatus::Available;
    int dependencyCheckMillis = 20;

    // Frames of latency as seconds on the network's clock.
    double loadLatency() const { return headless ? loadLatencyFrames / 60.0 : loadLatencySeconds; }

    // A configuration for unit tests: short latencies, nobody watching unless the test says so.
    static SdkConfig forTests(std::string dataDir = {});
};

} // namespace kb::sdk
