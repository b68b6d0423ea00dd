#pragma once
// Waiting for a worker thread to report, with a generous ceiling so that a broken worker fails the test
// instead of hanging it. Nothing asserts how long the wait took.
#include <chrono>
#include <functional>
#include <thread>

namespace kb::test {

inline constexpr std::chrono::seconds kWorkerCeiling{20};

// Calls `poll` (which may step an engine frame) until `done` holds; false if the ceiling came first.
inline bool pollUntil(const std::function<bool()>& done, const std::function<void()>& poll = [] {}) {
    auto until = std::chrono::steady_clock::now() + kWorkerCeiling;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace kb::test
