/*
 * Passes the application id to the installed SDK's ads; without an installation it only logs a
 * warning.
 */
#include "MobileAds.h"

#include "SdkRuntime.h"
#include "SimulatedAdNetwork.h"

#include "engine/core/Log.h"

namespace kb::sdk {

void MobileAds::initialize(const std::string& appId) {
    if (auto* rt = SdkRuntime::current())
        rt->ads().initialize(appId);
    else
        logWarning("mobile ads: no SDK is installed; ads will not load");
}

} // namespace kb::sdk
