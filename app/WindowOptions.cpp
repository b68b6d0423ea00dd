#include "WindowOptions.h"

#include "sdk/SdkRuntime.h"
#include "sdk/SdkWorker.h"
#include "sdk/SimulatedAdNetwork.h"

#include <memory>

namespace kb::app {

DesktopOptions windowOptions(const Options& options) {
    DesktopOptions d;
    d.width = options.width;
    d.height = options.height;
    d.screenshotPath = options.screenshot;
    d.screenshotFrame = options.screenshotFrame;
    d.maxFrames = options.frames;
    if (options.headless) {
        d.hidden = true;
        d.audio = false;
        d.vsync = false;
        d.paced = false;
        // Headless frames are exactly 1/60 s, drawn or not, and come as fast as they are drawn.
        auto ticks = std::make_shared<int64_t>(0);
        d.clock = [ticks] { return static_cast<double>((*ticks)++) / 60.0; };
    }
    return d;
}

void holdGameUnderFullScreenAds(DesktopOptions& window, sdk::SdkRuntime& sdk) {
    sdk::SdkRuntime* rt = &sdk;
    window.gameHeld = [rt] { return rt->ads().overlay().fullScreen.has_value(); };
    window.whileHeld = [rt](double seconds) {
        rt->ads().advance(seconds);
        // Where the SDK's work runs in the main loop (no threads), this is where it runs.
        rt->worker().fence();
    };
}

} // namespace kb::app
