/*
 * Starts the dependency check on the installed SDK's host; without one it still returns a non-null
 * task, so a continuation added afterwards runs at once on the caller's thread.
 */
#include "AppServices.h"

#include "AppServicesHost.h"
#include "SdkRuntime.h"

#include "engine/core/Log.h"

namespace kb::sdk {

std::shared_ptr<DependencyTask> AppServices::checkAndFixDependenciesAsync() {
    if (auto* rt = SdkRuntime::current()) return rt->appServices().startCheck();
    logWarning("app services: no SDK is installed; the dependency check reports UnavailableOther");
    auto task = std::make_shared<DependencyTask>();
    task->complete(DependencyStatus::UnavailableOther);
    return task;
}

} // namespace kb::sdk
