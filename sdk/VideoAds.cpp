/*
 * Forwards each video-ads call to the ad network of the current SdkRuntime, looked up afresh every
 * time, so no state lives here.
 */
#include "VideoAds.h"

#include "SdkRuntime.h"
#include "SimulatedAdNetwork.h"

#include "engine/core/Log.h"

namespace kb::sdk {

void VideoAds::initialize(const std::string& gameId, bool testMode) {
    if (auto* rt = SdkRuntime::current())
        rt->ads().initializeVideo(gameId, testMode);
    else
        logWarning("video ads: no SDK is installed; no placement will be ready");
}

bool VideoAds::isInitialized() {
    auto* rt = SdkRuntime::current();
    return rt && rt->ads().videoInitialized();
}

bool VideoAds::isReady(const std::string& placement) {
    auto* rt = SdkRuntime::current();
    // Without a runtime the null test short-circuits to false.
    return rt && rt->ads().isReady(placement);
}

void VideoAds::show(const std::string& placement, ShowOptions options) {
    // The by-value options own the callback, so it moves on without a copy.
    if (auto* rt = SdkRuntime::current()) rt->ads().showVideo(placement, std::move(options.resultCallback));
}

} // namespace kb::sdk
