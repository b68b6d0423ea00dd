#pragma once
// The SDK's own thread: where the stand-ins do their work and raise their events, as a vendor
// SDK does on its callback thread. Nothing posted here may touch game state.
#include <condition_variable>
#include <deque>
#include <functional>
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
    // Returns once everything posted before the call has run. On the worker itself it returns at
    // once (waiting there would never end).
    void fence();
    bool onWorkerThread() const { return std::this_thread::get_id() == m_thread.get_id(); }
    std::thread::id threadId() const { return m_thread.get_id(); }

  private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    std::deque<std::function<void()>> m_tasks;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread; // last: starts once the members above exist
};

} // namespace kb::sdk
