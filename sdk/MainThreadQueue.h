#pragma once
// The hand-over from SDK threads to the engine's main thread. SDK threads post; the SDK system
// drains once a frame, in the platform-events phase, and only there do game handlers run.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kb::sdk {

class MainThreadQueue {
  public:
    // The thread that creates the queue is the main thread from then on.
    MainThreadQueue();
    ~MainThreadQueue();
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    // Any thread.
    void post(std::function<void()> fn);
    // Main thread only: runs what was queued when the drain began (work posted meanwhile waits for
    // the next drain, so a handler that posts cannot keep the frame from ending). Off the main
    // thread it logs an error, asserts, and runs nothing. Returns how many ran.
    size_t drain();
    size_t pending() const;

    bool onMainThread() const { return std::this_thread::get_id() == m_main; }
    std::thread::id mainThread() const { return m_main; }

  private:
    mutable std::mutex m_mutex;
    std::deque<std::function<void()>> m_items;
    std::thread::id m_main;
};

namespace detail {
// True on `mainThread` (and when there is none). Otherwise logs an error naming `what`, asserts,
// and returns false: the caller must then not run game code.
bool checkMainThread(std::thread::id mainThread, const char* what);
} // namespace detail

} // namespace kb::sdk
