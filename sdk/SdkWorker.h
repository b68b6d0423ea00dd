#pragma once
// The SDK's own thread: where the stand-ins do their work and raise their events, as a vendor
// SDK does on its callback thread. Nothing posted here may touch game state.
// In WorkerMode::MainLoop there is no thread: the thread that calls fence() runs the work, with
// the same guarantees (tasks run one at a time in the order they were posted; a fence returns once
// the work posted before it, and what that work posted in turn, has run).
#include "WorkerMode.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace kb::sdk {

class SdkWorker {
  public:
    explicit SdkWorker(WorkerMode mode = kDefaultWorkerMode);
    // Runs what is still queued, then joins.
    ~SdkWorker();
    SdkWorker(const SdkWorker&) = delete;
    SdkWorker& operator=(const SdkWorker&) = delete;

    void post(std::function<void()> task);
    // Returns once everything posted before the call has run, with whatever those tasks posted in
    // turn; work posted by other threads after the call does not hold it up. On the worker itself
    // it returns at once (waiting there would never end).
    void fence();
    // Nothing posted is waiting or running: a fence now would return at once.
    bool idle();
    // True inside a task: on the worker's thread, or in the main loop while it runs one.
    bool onWorkerThread() const {
        return m_mode == WorkerMode::OwnThread ? std::this_thread::get_id() == m_thread.get_id()
                                               : m_runner.load() == std::this_thread::get_id();
    }
    // The thread tasks run on: the worker's, or in the main loop the thread that made the worker.
    std::thread::id threadId() const { return m_mode == WorkerMode::OwnThread ? m_thread.get_id() : m_home; }
    WorkerMode mode() const { return m_mode; }

  private:
    void run();
    // Main loop: runs tasks on the calling thread until no ticket up to `upTo` is left (all of
    // them when `upTo` is the largest ticket), one caller at a time.
    void runHere(uint64_t upTo);
    bool doneUpTo(uint64_t upTo) const { return m_outstanding.empty() || m_outstanding.begin()->first > upTo; }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    struct Task {
        std::function<void()> fn;
        uint64_t ticket; // of the post from outside the worker it descends from
    };
    std::deque<Task> m_tasks;
    // Tasks queued or running, by ticket. A fence waits for the tickets handed out before it, not
    // for an empty queue: threads that keep posting would otherwise hold it (and the frame waiting
    // in it) up for as long as they go on.
    std::map<uint64_t, int> m_outstanding;
    uint64_t m_lastTicket = 0;
    uint64_t m_runningTicket = 0;
    bool m_stop = false;
    const WorkerMode m_mode;
    const std::thread::id m_home;
    std::atomic<std::thread::id> m_runner{}; // main loop: the thread running a task now
    std::thread m_thread; // last: starts once the members above exist
};

} // namespace kb::sdk
