#pragma once
// Plans on a thread of their own, handed back to the frame that asked for them. In a build with no
// threads (the browser page) a job runs instead inside the first poll after start(), whole; it is
// handed over at the same poll as on a thread, so the same level and car get the same plan at the
// same frame either way.
//
//   PlanWorker worker({PlanWorker::Delivery::OnSchedule, 256});
//   auto result = std::make_shared<Result>();
//   auto job = worker.start([result](PlanWork& work) { result->report = planner.plan(..., &work); });
//   every frame: if (worker.poll(job)) use(*result);   // until then the car holds its brakes
//
// A job reads only what it holds (copies, or shared pointers to what does not change) and writes
// only to what it captured; it reports its work through the PlanWork it is given and stops early
// when that says it is cancelled.
//
// When a job is handed over:
//   OnSchedule  at the n-th poll after start(), n = ceil(units / unitsPerFrame) (at least 1), where
//               units is what the whole job counted. So a plan arrives at the same frame on an idle
//               machine and on a busy one. Each poll waits while the job is behind that schedule,
//               which is short: a frame's share of the work. For fixed-step frames (headless runs,
//               tests, the levels check), where frames must not depend on the machine.
//   WhenReady   at the first poll after the job is done. Never waits. For frames that follow the
//               clock anyway (a window).
#include "PlanWork.h"

#include "engine/core/Parallel.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kb::game::autopilot {

enum class PlanDelivery { OnSchedule, WhenReady };
// Where jobs run: on the worker's own thread, or in the frame's first poll (no threads to start).
enum class PlanRuns { OwnThread, InPoll };

inline constexpr PlanRuns kDefaultPlanRuns = threadsAvailable() ? PlanRuns::OwnThread : PlanRuns::InPoll;

struct PlanSchedule {
    // As unitsPerFrame: every plan is handed over at the first poll, which waits for all of it.
    static constexpr int64_t kWholePlan = int64_t{1} << 60;
    PlanDelivery delivery = PlanDelivery::OnSchedule;
    // 1.1-1.4 ms of planning on one core here (measured over the attract mode's plans): what a
    // headless frame that waits for its share takes. A smaller share keeps the car waiting longer
    // in game time: at 96 units, level 58 with the fifth car needs 20,593 frames to clear, past the
    // levels check's 20,000 (17,464 at 256).
    int64_t unitsPerFrame = 256;
    PlanRuns runs = kDefaultPlanRuns;
};

class PlanWorker {
public:
    using Delivery = PlanDelivery;
    using Schedule = PlanSchedule;
    using Job = std::function<void(PlanWork&)>;

    explicit PlanWorker(Schedule schedule = {});
    ~PlanWorker(); // cancels the job in hand and joins the thread (if it has one)
    PlanWorker(const PlanWorker&) = delete;
    PlanWorker& operator=(const PlanWorker&) = delete;

    // Starts `job` on the worker thread and returns its work, to poll with (and to cancel it by).
    // A job started before and not handed over is cancelled: it is never handed over.
    std::shared_ptr<PlanWork> start(Job job);
    // Once a frame until it is true: true in the frame the job of `which` is handed over. Always
    // false for a job that is not the one in hand (cancelled, replaced or handed over already).
    bool poll(const std::shared_ptr<PlanWork>& which);
    // Drops the job in hand.
    void cancel();
    const Schedule& schedule() const { return m_schedule; }
    // How long polls have waited for jobs to keep to the schedule: the longest wait and the sum, in
    // seconds of the clock. For benchmarks; nothing depends on them.
    double longestWait() const { return m_longestWait; }
    double totalWait() const { return m_totalWait; }
    void setDelivery(Delivery delivery) { m_schedule.delivery = delivery; }

private:
    struct Task {
        Job job;
        std::shared_ptr<PlanWork> work;
    };
    void run();
    static void runTask(Task& task);
    int64_t framesFor(int64_t units) const;

    Schedule m_schedule;
    std::shared_ptr<PlanWork> m_current; // of the job to hand over
    int64_t m_polls = 0;                 // since it started
    double m_longestWait = 0, m_totalWait = 0;
    bool m_spin = false; // this process may run on more than one core

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::shared_ptr<Task> m_next; // waiting for the thread
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace kb::game::autopilot
