/*
 * Collects functions from any thread under a mutex and runs them, in posting order, on the thread
 * that built the queue. Draining holds the lock only for a swap, so a running handler neither
 * blocks posters nor deadlocks when it posts itself.
 */
#include "MainThreadQueue.h"

#include "engine/core/Assert.h"
#include "engine/core/Log.h"

#include <exception>
#include <string>

namespace kb::sdk {

MainThreadQueue::MainThreadQueue() : m_main(std::this_thread::get_id()) {}

MainThreadQueue::~MainThreadQueue() = default;

void MainThreadQueue::post(std::function<void()> fn) {
    std::lock_guard lock(m_mutex);
    m_items.push_back(std::move(fn));
}

size_t MainThreadQueue::drain() {
    if (!onMainThread()) {
        logError("sdk: the event queue was drained off the main thread; nothing ran");
        KB_ASSERT(false, "SDK events are dispatched on the main thread only");
        return 0;
    }
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(m_mutex);
        // With A and B queued and A posting C, this drain runs A and B and returns 2; C lands in
        // the emptied m_items.
        batch.swap(m_items);
    }
    size_t ran = 0;
    for (auto& fn : batch) {
        if (!fn) continue;
        // A throwing handler must not take the other events of the frame with it.
        try {
            fn();
        } catch (const std::exception& e) {
            logError(std::string("sdk: an event handler threw: ") + e.what());
        } catch (...) {
            logError("sdk: an event handler threw");
        }
        // A handler that threw still counts; an empty function was skipped above and does not.
        ++ran;
    }
    return ran;
}

size_t MainThreadQueue::pending() const {
    std::lock_guard lock(m_mutex);
    return m_items.size();
}

bool detail::checkMainThread(std::thread::id main, const char* what) {
    // A default-constructed id belongs to no thread, so it stands for "no main thread" and passes.
    if (main == std::thread::id{} || main == std::this_thread::get_id()) return true;
    logError(std::string("sdk: ") + what + " reached game code off the main thread; dropped");
    KB_ASSERT(false, "SDK handlers run on the main thread only");
    return false;
}

} // namespace kb::sdk
