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
        // A task that posts more hands its own ticket on, so a fence waiting for it waits for those too.
        uint64_t ticket = onWorkerThread() ? m_runningTicket : ++m_lastTicket;
        m_tasks.push_back({std::move(task), ticket});
        ++m_outstanding[ticket];
    }
    m_wake.notify_one();
}

void SdkWorker::fence() {
    if (onWorkerThread()) return;
    std::unique_lock lock(m_mutex);
    const uint64_t upTo = m_lastTicket;
    m_idle.wait(lock, [this, upTo] { return m_outstanding.empty() || m_outstanding.begin()->first > upTo; });
}

bool SdkWorker::idle() {
    std::lock_guard lock(m_mutex);
    return m_outstanding.empty();
}

void SdkWorker::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
        if (m_tasks.empty()) break; // stopping, and nothing left to do
        Task task = std::move(m_tasks.front());
        m_tasks.pop_front();
        m_runningTicket = task.ticket;
        lock.unlock();
        try {
            if (task.fn) task.fn();
        } catch (const std::exception& e) {
            logError(std::string("sdk: a worker task threw: ") + e.what());
        } catch (...) {
            logError("sdk: a worker task threw");
        }
        lock.lock();
        auto it = m_outstanding.find(task.ticket);
        if (it != m_outstanding.end() && --it->second == 0) {
            m_outstanding.erase(it);
            m_idle.notify_all();
        }
    }
    m_idle.notify_all();
}

} // namespace kb::sdk
