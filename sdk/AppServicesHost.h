#pragma once
// The app-services stand-in inside an SDK installation: runs each dependency check on a thread of
// its own for a configured time and completes it with the configured status (the scripted side:
// setStatus()). Owns the default app object. Any thread.
// In WorkerMode::MainLoop there are no threads: a check is due once its time has passed, and the
// SDK's pump completes it (pump()), so its continuations run in the main loop.
#include "AppServicesApp.h"
#include "DependencyStatus.h"
#include "DependencyTask.h"
#include "WorkerMode.h"

#include <chrono>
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
    // Returns once every check started so far has completed and run its continuations. In the main
    // loop, nobody else could complete them: it completes those not held at once, as if their time
    // had passed.
    void waitForChecks();
    // Main loop, once a frame: completes the checks whose time has passed, unless held. Nothing
    // to do with threads.
    void pump();
    // Releases a hold and waits for every check: the end of the installation.
    void shutdown();

    AppServicesApp& defaultApp();
    bool defaultAppCreated() const;

  private:
    SdkRuntime& m_owner;
    struct Pending {
        std::shared_ptr<DependencyTask> task;
        DependencyStatus status;
        std::chrono::steady_clock::time_point due;
    };
    // Main loop: the checks due by `now` (all of them with time_point::max()), taken off the list.
    std::vector<Pending> takeDue(std::chrono::steady_clock::time_point now);

    const WorkerMode m_mode;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_held = false;
    DependencyStatus m_status;
    int m_millis;
    int m_started = 0;
    std::vector<std::thread> m_threads;
    std::vector<Pending> m_pending; // main loop
    std::unique_ptr<AppServicesApp> m_defaultApp;
};

} // namespace kb::sdk
