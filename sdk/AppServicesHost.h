#pragma once
// The app-services stand-in inside an SDK installation: runs each dependency check on a thread of
// its own for a configured time and completes it with the configured status (the scripted side:
// setStatus()). Owns the default app object. Any thread.
#include "AppServicesApp.h"
#include "DependencyStatus.h"
#include "DependencyTask.h"

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kb::sdk {

struct SdkConfig;

class AppServicesHost {
public:
    explicit AppServicesHost(const SdkConfig& config);
    // Waits for every check (and its continuations) to end.
    ~AppServicesHost();
    AppServicesHost(const AppServicesHost&) = delete;
    AppServicesHost& operator=(const AppServicesHost&) = delete;

    std::shared_ptr<DependencyTask> startCheck();
    void setStatus(DependencyStatus status);
    DependencyStatus status() const;
    int checksStarted() const;
    // Returns once every check started so far has completed and run its continuations.
    void waitForChecks();

    AppServicesApp& defaultApp();
    bool defaultAppCreated() const;

private:
    mutable std::mutex m_mutex;
    DependencyStatus m_status;
    int m_millis;
    int m_started = 0;
    std::vector<std::thread> m_threads;
    std::unique_ptr<AppServicesApp> m_defaultApp;
};

} // namespace kb::sdk
