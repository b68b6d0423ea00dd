#include "PlanWorker.h"

#include <algorithm>

#include <chrono>
#include <limits>
#include <thread>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#endif

namespace kb::game::autopilot {

namespace {
// The cores this process may run on, not the machine's: a pinned run
// (taskset, a container's quota) must not spin on a core it shares.
unsigned usableCores() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) return static_cast<unsigned>(CPU_COUNT(&cpus));
#endif
    return std::thread::hardware_concurrency();
}
}  // namespace

PlanWorker::PlanWorker(Schedule schedule) : m_schedule(schedule) {
    m_schedule.unitsPerFrame = std::max<int64_t>(1, m_schedule.unitsPerFrame);
    if (m_schedule.runs == PlanRuns::InPoll) return;
    // Started here, not in the frame of the first job.
    m_thread = std::thread([this] { run(); });
    m_spin = usableCores() > 1;
}

PlanWorker::~PlanWorker() {
    cancel();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        if (m_next) m_next->work->cancel();
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

std::shared_ptr<PlanWork> PlanWorker::start(Job job) {
    cancel();
    auto task = std::make_shared<Task>();
    task->job = std::move(job);
    task->work = std::make_shared<PlanWork>();
    m_current = task->work;
    m_polls = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A job that never started is dropped: it is cancelled already.
        m_next = std::move(task);
    }
    if (m_thread.joinable()) m_wake.notify_all();
    return m_current;
}

void PlanWorker::cancel() {
    if (m_current) m_current->cancel();
    m_current.reset();
}

void PlanWorker::run() {
    for (;;) {
        std::shared_ptr<Task> task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || m_next; });
            if (m_stop) return;
            task = std::move(m_next);
        }
        runTask(*task);
    }
}

void PlanWorker::runTask(Task& task) {
    // A job that throws (out of memory) has failed: its result stays as it was, never found.
    try {
        if (!task.work->cancelled()) task.job(*task.work);
    } catch (...) {
    }
    task.work->finish();
}

int64_t PlanWorker::framesFor(int64_t units) const {
    return std::max<int64_t>(1, (units + m_schedule.unitsPerFrame - 1) / m_schedule.unitsPerFrame);
}

bool PlanWorker::poll(const std::shared_ptr<PlanWork>& which) {
    if (!m_current || which != m_current || which->cancelled()) return false;
    PlanWork& work = *m_current;
    ++m_polls;
    if (m_schedule.runs == PlanRuns::InPoll && m_next) {
        // No thread: the job runs here, whole. It is handed over below at the poll its work fixes,
        // as on a thread; only the frame that runs it takes longer.
        std::shared_ptr<Task> task = std::move(m_next);
        runTask(*task);
    }
    if (m_schedule.delivery == Delivery::OnSchedule && !work.finished()) {
        // The job is due to have done this much by now; while it has not, it may still end here.
        const int64_t perFrame = m_schedule.unitsPerFrame;
        const int64_t due = m_polls > std::numeric_limits<int64_t>::max() / perFrame ? std::numeric_limits<int64_t>::max() - 1
                                                                                       : m_polls * perFrame;
        if (work.done() <= due) {
            const auto t0 = std::chrono::steady_clock::now();
            work.waitBeyond(due, m_spin);
            const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            m_longestWait = std::max(m_longestWait, waited);
            m_totalWait += waited;
        }
    }
    if (!work.finished()) return false;
    if (m_schedule.delivery == Delivery::OnSchedule && m_polls < framesFor(work.done())) return false;
    m_current.reset();
    return true;
}

} // namespace kb::game::autopilot
