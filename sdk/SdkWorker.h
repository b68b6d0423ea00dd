#pragma once
// The SDK's own thread: where the stand-ins do their work and raise their events, as a vendor
// SDK does on its callback thread. Nothing posted here may touch game state.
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
    SdkWorker();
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
    bool onWorkerThread() const { return std::this_thread::get_id() == m_thread.get_id(); }
    std::thread::id threadId() const { return m_thread.get_id(); }

  private:
    void run();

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
    std::thread m_thread; // last: starts once the members above exist
};

} // namespace kb::sdk
