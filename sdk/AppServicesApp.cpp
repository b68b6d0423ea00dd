/*
 * Fetches the default app from the current installation's host, which owns it, so the pointer must
 * not outlive that installation.
 */
#include "AppServicesApp.h"

#include "AppServicesHost.h"
#include "SdkRuntime.h"

#include "engine/core/Log.h"

namespace kb::sdk {

AppServicesApp* AppServicesApp::defaultInstance() {
    if (auto* rt = SdkRuntime::current()) return &rt->appServices().defaultApp();
    logWarning("app services: no SDK is installed; there is no default app");
    return nullptr;
}

} // namespace kb::sdk
