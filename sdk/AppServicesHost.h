#pragma once
// The app-services stand-in inside an SDK installation: runs each dependency check on a thread of
// its own for a configured time and completes it with the configured status (the scripted side:
// setStatus()). Owns the default app object. Any thread.
#include "AppServicesApp.h"
#include "DependencyStatus.h"
#include "DependencyTask.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kb::sdk {

struct SdkConfig;
class SdkRuntime;

class AppServicesHost {
  public:
    // Part of `owner`: its check threads work for that installation (SdkRuntime::ThreadScope).
    AppServicesHost(const SdkConfig& config, SdkRuntime& owner);
    // Waits for every check (and its continuations) to end.
    ~AppServicesHost();
    AppServicesHost(const AppServicesHost&) = delete;
    AppServicesHost& operator=(const AppServicesHost&) = delete;

    std::shared_ptr<DependencyTask> startCheck();
    void setStatus(DependencyStatus status);
    // While held, checks (started before or after) do not complete; for tests that need a check
    // still running. The host's end releases them.
    void hold(bool held);
    DependencyStatus status() const;
    int checksStarted() const;
    // Returns once every check started so far has completed and run its continuations.
    void waitForChecks();
    // Releases a hold and waits for every check: the end of the installation.
    void shutdown();

    AppServicesApp& defaultApp();
    bool defaultAppCreated() const;

  private:
    SdkRuntime& m_owner;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_held = false;
    DependencyStatus m_status;
    int m_millis;
    int m_started = 0;
    std::vector<std::thread> m_threads;
    std::unique_ptr<AppServicesApp> m_defaultApp;
};

} // namespace kb::sdk
