#pragma once
// The game's window, from the command line: its size, the frame to shoot and the frame limit; a
// hidden one with fixed frames for a headless screenshot; and, in a window a player plays in, the
// full-screen ads holding the game as an ad's own activity takes a phone's screen.
#include "Options.h"

#include "engine/platform/DesktopPlatform.h"

namespace kb::sdk {
class SdkRuntime;
}

namespace kb::app {

DesktopOptions windowOptions(const Options& options);

// While the simulated network shows a full-screen ad (an interstitial or a video), the game's
// frames stop, with the sound held, as when the window is away; the network's clock goes on at the
// loop's rate, so the ad plays and ends, and what it raised meanwhile reaches the game in its next
// frame. `sdk` must outlive the platform's loop.
void holdGameUnderFullScreenAds(DesktopOptions& window, sdk::SdkRuntime& sdk);

} // namespace kb::app
