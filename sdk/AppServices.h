#pragma once
// The app-services SDK: an asynchronous check that its dependencies are present and, where it
// can, repairs them. The check runs on a thread of its own and completes with a status.
#include "DependencyTask.h"

#include <memory>

namespace kb::sdk {

class AppServices {
  public:
    // Without an installed SDK the task is already complete, with UnavailableOther.
    static std::shared_ptr<DependencyTask> checkAndFixDependenciesAsync();
};

} // namespace kb::sdk
