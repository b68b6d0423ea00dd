#pragma once
// The task the app-services dependency check returns: completes once, with a status, on the
// check's own thread.
#include "DependencyStatus.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace kb::sdk {

class DependencyTask {
  public:
    bool isCompleted() const;
    // Available until the task completes; look at isCompleted() first.
    DependencyStatus result() const;
    // Runs `fn` once the task has completed: at once, on this thread, when it already has; otherwise
    // on the thread that completes it (not the main thread: touch no game state there).
    void continueWith(std::function<void(const DependencyTask&)> fn);
    // For tests and shutdown: false if the task did not complete in time.
    bool wait(std::chrono::milliseconds timeout) const;

    // The SDK's side; a second completion is ignored.
    void complete(DependencyStatus status);

  private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_done;
    std::optional<DependencyStatus> m_status;
    std::vector<std::function<void(const DependencyTask&)>> m_continuations;
};

} // namespace kb::sdk
