#include "SdkWorker.h"

#include "engine/core/Log.h"

#include <exception>
#include <string>

namespace kb::sdk {

SdkWorker::SdkWorker() : m_thread([this] { run(); }) {}

SdkWorker::~SdkWorker() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void SdkWorker::post(std::function<void()> task) {
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void SdkWorker::fence() {
    if (onWorkerThread()) return;
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_tasks.empty() && !m_busy; });
}

void SdkWorker::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
        if (m_tasks.empty()) break; // stopping, and nothing left to do
        auto task = std::move(m_tasks.front());
        m_tasks.pop_front();
        m_busy = true;
        lock.unlock();
        try {
            if (task) task();
        } catch (const std::exception& e) {
            logError(std::string("sdk: a worker task threw: ") + e.what());
        } catch (...) {
            logError("sdk: a worker task threw");
        }
        lock.lock();
        m_busy = false;
        if (m_tasks.empty()) m_idle.notify_all();
    }
    m_idle.notify_all();
}

} // namespace kb::sdk
