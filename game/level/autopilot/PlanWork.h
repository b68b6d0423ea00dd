#pragma once
// What a plan has cost so far, counted so that the count is the same on every machine, and a flag
// that asks it to stop. The planner adds to the count as it goes; the thread that waits for the plan
// reads it. A unit is about one search expansion's worth of work, some 2 us here (the weights below
// come from bench/autopilot: kb_autopilot_bench's BM_CollisionMap, BM_GoalDistance and
// BM_LayOutLevel against BM_PlanCourse's time per unit); the count depends only on the course, the
// car and where the plan starts, never on the clock.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>

namespace kb::game::autopilot {

namespace work {
constexpr int64_t kExpansion = 1;
constexpr int64_t kTailTry = 5;          // the Reeds-Shepp words from one node, and the first of them driven
constexpr int64_t kGuideScanCells = 512; // cells of a goal-distance map looked over, per unit
constexpr int64_t kGuideSettled = 32;    // cells settled by its search, per unit
constexpr int64_t kMapCells = 320;       // distance-field cells of a collision map, per unit and pass
constexpr int64_t kLayout = 100;         // reading and laying out a level map
} // namespace work

class PlanWork {
public:
    PlanWork() = default;
    PlanWork(const PlanWork&) = delete;
    PlanWork& operator=(const PlanWork&) = delete;

    // From the planning thread.
    void add(int64_t units) {
        const int64_t now = m_done.fetch_add(units) + units;
        if (now > m_wakeAbove.load()) wake();
    }
    // The plan is over (found, failed or cancelled); whatever it wrote is there for the waiter.
    void finish() {
        m_finished.store(true);
        wake();
    }
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

    // From the waiting thread.
    int64_t done() const { return m_done.load(); }
    bool finished() const { return m_finished.load(); }
    void cancel() { m_cancelled.store(true); }
    // Blocks until more than `units` are done or the plan is over. With `spin`, it first spins for
    // up to half a millisecond (a frame's share of the work is less): a thread put to sleep on a
    // busy machine can take several milliseconds to get a core back. Only worth it when the
    // planning thread has a core of its own.
    void waitBeyond(int64_t units, bool spin = false) {
        const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(500);
        while (spin && m_done.load() <= units && !m_finished.load())
            if (std::chrono::steady_clock::now() > spinUntil) break;
        if (m_done.load() > units || m_finished.load()) return;
        m_wakeAbove.store(units);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_done.load() > units || m_finished.load(); });
        m_wakeAbove.store(std::numeric_limits<int64_t>::max());
    }

private:
    void wake() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_changed.notify_all();
    }

    std::atomic<int64_t> m_done{0};
    std::atomic<int64_t> m_wakeAbove{std::numeric_limits<int64_t>::max()};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// Adds to an optional count.
inline void addWork(PlanWork* work, int64_t units) {
    if (work) work->add(units);
}
inline bool cancelled(const PlanWork* work) { return work && work->cancelled(); }

// The steps of a long pass (cells of a raster, say), handed on as units while the pass runs, `per`
// steps a unit. A frame that waits for its share of the work then waits for a row or two, never
// for a whole pass counted at its end.
class WorkMeter {
public:
    WorkMeter(PlanWork* work, int64_t per) : m_work(work), m_per(per) {}
    // False once the plan is cancelled.
    bool step(int64_t steps) {
        m_steps += steps;
        if (m_steps >= m_per) {
            addWork(m_work, m_steps / m_per);
            m_steps %= m_per;
        }
        return !cancelled(m_work);
    }

private:
    PlanWork* m_work;
    int64_t m_per;
    int64_t m_steps = 0;
};

} // namespace kb::game::autopilot
