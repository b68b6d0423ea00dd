#include "AppServicesHost.h"

#include "SdkConfig.h"
#include "SdkRuntime.h"

#include <chrono>

namespace kb::sdk {

AppServicesHost::AppServicesHost(const SdkConfig& config, SdkRuntime& owner)
    : m_owner(owner), m_status(config.dependencyStatus), m_millis(config.dependencyCheckMillis) {}

AppServicesHost::~AppServicesHost() { shutdown(); }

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
    DependencyStatus status = m_status;
    int millis = m_millis;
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

void AppServicesHost::waitForChecks() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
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
