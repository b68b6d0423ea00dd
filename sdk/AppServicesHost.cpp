/*
 * Runs configured dependency checks in one of two ways, chosen by the worker mode at construction.
 * startCheck() either queues an entry with a due time, which pump() or waitForChecks() completes
 * on the calling thread, or starts a thread that sleeps, waits out a hold and completes the task
 * itself. One mutex guards the state that changes; tasks are completed after it is let go, because
 * continuations may call back into the host.
 */
#include "AppServicesHost.h"

#include "SdkConfig.h"
#include "SdkRuntime.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace kb::sdk {

AppServicesHost::AppServicesHost(const SdkConfig& config, SdkRuntime& owner)
    : m_owner(owner), m_mode(config.workerMode), m_status(config.dependencyStatus), m_millis(config.dependencyCheckMillis) {}

AppServicesHost::~AppServicesHost() { shutdown(); }

// The hold must go first: a check thread waiting on it would never end, and the join in
// waitForChecks() would block for good.
void AppServicesHost::shutdown() {
    hold(false);
    waitForChecks();
}

void AppServicesHost::hold(bool held) {
    {
        std::lock_guard lock(m_mutex);
        m_held = held;
    }
    if (!held) m_released.notify_all();
}

std::shared_ptr<DependencyTask> AppServicesHost::startCheck() {
    auto task = std::make_shared<DependencyTask>();
    std::lock_guard lock(m_mutex);
    ++m_started;
    // Status and delay are copied at the start, so a later setStatus() affects only checks started
    // after it.
    DependencyStatus status = m_status;
    int millis = m_millis;
    if (m_mode == WorkerMode::MainLoop) {
        m_pending.push_back({task, status, std::chrono::steady_clock::now() + std::chrono::milliseconds(millis)});
        return task;
    }
    m_threads.emplace_back([this, task, status, millis] {
        SdkRuntime::ThreadScope serving(m_owner);
        // The SDK looks at the device's services; here that takes a moment and gives the configured answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(millis));
        {
            std::unique_lock held(m_mutex);
            m_released.wait(held, [this] { return !m_held; });
        }
        task->complete(status);
    });
    return task;
}

void AppServicesHost::setStatus(DependencyStatus status) {
    std::lock_guard lock(m_mutex);
    m_status = status;
}

DependencyStatus AppServicesHost::status() const {
    std::lock_guard lock(m_mutex);
    return m_status;
}

int AppServicesHost::checksStarted() const {
    std::lock_guard lock(m_mutex);
    return m_started;
}

std::vector<AppServicesHost::Pending> AppServicesHost::takeDue(std::chrono::steady_clock::time_point now) {
    std::vector<Pending> due;
    std::lock_guard lock(m_mutex);
    if (m_held) return due;
    // With due times 5, 20 and 10 and now at 12, the list becomes 5, 10, 20 and firstLater points
    // at 20: the first two leave in the order they were started, and 20 stays.
    auto firstLater = std::stable_partition(m_pending.begin(), m_pending.end(), [now](const Pending& p) { return p.due <= now; });
    due.assign(std::make_move_iterator(m_pending.begin()), std::make_move_iterator(firstLater));
    m_pending.erase(m_pending.begin(), firstLater);
    return due;
}

void AppServicesHost::pump() {
    if (m_mode != WorkerMode::MainLoop) return;
    // Completed outside the lock: a continuation may ask for the default app, of this installation.
    SdkRuntime::ThreadScope serving(m_owner);
    for (Pending& p : takeDue(std::chrono::steady_clock::now())) p.task->complete(p.status);
}

void AppServicesHost::waitForChecks() {
    if (m_mode == WorkerMode::MainLoop) {
        SdkRuntime::ThreadScope serving(m_owner);
        for (Pending& p : takeDue(std::chrono::steady_clock::time_point::max())) p.task->complete(p.status);
        return;
    }
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        // Taken out so that the joins run unlocked: a finishing check needs m_mutex to look at the
        // hold, and joining under the lock would deadlock.
        threads.swap(m_threads);
    }
    for (auto& t : threads)
        if (t.joinable()) t.join();
}

AppServicesApp& AppServicesHost::defaultApp() {
    std::lock_guard lock(m_mutex);
    if (!m_defaultApp) m_defaultApp = std::make_unique<AppServicesApp>("[DEFAULT]");
    return *m_defaultApp;
}

bool AppServicesHost::defaultAppCreated() const {
    std::lock_guard lock(m_mutex);
    return m_defaultApp != nullptr;
}

} // namespace kb::sdk
