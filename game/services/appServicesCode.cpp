#include "appServicesCode.h"

#include "sdk/AppServices.h"
#include "sdk/AppServicesApp.h"

#include <string>

namespace kb::game {

void appServicesCode::start() {
    auto task = sdk::AppServices::checkAndFixDependenciesAsync();
    task->continueWith([](const sdk::DependencyTask& t) {
        sdk::DependencyStatus status = t.result();
        if (status == sdk::DependencyStatus::Available) {
            // Asking for it is what creates it; nothing else is done with it.
            (void)sdk::AppServicesApp::defaultInstance();
        } else {
            logError(std::string("Could not resolve all app-services dependencies: ") +
                     sdk::dependencyStatusName(status));
        }
    });
}

void appServicesCode::describe(ClassBuilder<appServicesCode>&) {}

} // namespace kb::game
