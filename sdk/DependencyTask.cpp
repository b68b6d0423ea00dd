/*
 * Holds a status that is set once, and releases both blocked waiters and stored continuations when
 * it arrives.
 */
#include "DependencyTask.h"

namespace kb::sdk {

bool DependencyTask::isCompleted() const {
    std::lock_guard lock(m_mutex);
    return m_status.has_value();
}

DependencyStatus DependencyTask::result() const {
    std::lock_guard lock(m_mutex);
    return m_status.value_or(DependencyStatus::Available);
}

void DependencyTask::continueWith(std::function<void(const DependencyTask&)> fn) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_status) {
            m_continuations.push_back(std::move(fn));
            return;
        }
    }
    if (fn) fn(*this);
}

bool DependencyTask::wait(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_done.wait_for(lock, timeout, [this] { return m_status.has_value(); });
}

void DependencyTask::complete(DependencyStatus status) {
    std::vector<std::function<void(const DependencyTask&)>> run;
    {
        std::lock_guard lock(m_mutex);
        if (m_status) return;
        m_status = status;
        // Swapped out under the same lock that sets the status, so a continuation is either in
        // this batch or finds the status and runs directly, never both or neither. The batch runs
        // unlocked because result() takes this mutex.
        run.swap(m_continuations);
    }
    m_done.notify_all();
    for (auto& fn : run)
        if (fn) fn(*this);
}

} // namespace kb::sdk
