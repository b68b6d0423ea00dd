/*
 * Runs posted tasks one at a time in order, on its own thread through run() or on the fencing
 * thread through runHere(). post() queues a task and counts it under a ticket, and the runner
 * takes it off that count once it has run. m_mutex guards the queue and the counts but is released
 * while a task runs, so tasks can post.
 */
#include "SdkWorker.h"

#include "engine/core/Log.h"

#include <exception>
#include <limits>
#include <string>

namespace kb::sdk {

namespace {

// An exception stops here: past this point it would end the process on the worker's thread, or
// skip the ticket bookkeeping and leave fences waiting.
void runGuarded(const std::function<void()>& fn) {
    try {
        if (fn) fn();
    } catch (const std::exception& e) {
        logError(std::string("sdk: a worker task threw: ") + e.what());
    } catch (...) {
        logError("sdk: a worker task threw");
    }
}

} // namespace

const char* workerModeName(WorkerMode mode) { return mode == WorkerMode::OwnThread ? "own thread" : "main loop"; }

SdkWorker::SdkWorker(WorkerMode mode)
    : m_mode(mode), m_home(std::this_thread::get_id()),
      m_thread(mode == WorkerMode::OwnThread ? std::thread([this] { run(); }) : std::thread()) {}

SdkWorker::~SdkWorker() {
    if (m_mode == WorkerMode::MainLoop) {
        runHere(std::numeric_limits<uint64_t>::max());
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void SdkWorker::post(std::function<void()> task) {
    {
        std::lock_guard lock(m_mutex);
        // A task that posts more hands its own ticket on, so a fence waiting for it waits for those too.
        uint64_t ticket = onWorkerThread() ? m_runningTicket : ++m_lastTicket;
        m_tasks.push_back({std::move(task), ticket});
        // If task A has ticket 1 and posts B, m_outstanding[1] goes from 1 to 2, then to 1 when A
        // ends and to 0 when B does; a fence on ticket 1 returns only then.
        ++m_outstanding[ticket];
    }
    m_wake.notify_one();
}

void SdkWorker::fence() {
    if (onWorkerThread()) return;
    if (m_mode == WorkerMode::MainLoop) {
        uint64_t upTo = 0;
        {
            std::lock_guard lock(m_mutex);
            upTo = m_lastTicket;
        }
        runHere(upTo);
        return;
    }
    std::unique_lock lock(m_mutex);
    const uint64_t upTo = m_lastTicket;
    m_idle.wait(lock, [this, upTo] { return doneUpTo(upTo); });
}

bool SdkWorker::idle() {
    std::lock_guard lock(m_mutex);
    return m_outstanding.empty();
}

void SdkWorker::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
        if (m_tasks.empty()) break; // stopping, and nothing left to do
        Task task = std::move(m_tasks.front());
        m_tasks.pop_front();
        m_runningTicket = task.ticket;
        lock.unlock();
        runGuarded(task.fn);
        lock.lock();
        auto it = m_outstanding.find(task.ticket);
        if (it != m_outstanding.end() && --it->second == 0) {
            m_outstanding.erase(it);
            m_idle.notify_all();
        }
    }
    m_idle.notify_all();
}

void SdkWorker::runHere(uint64_t upTo) {
    std::unique_lock lock(m_mutex);
    while (!doneUpTo(upTo)) {
        // Tasks run one at a time in the order they were posted, whoever fences: while another
        // thread runs one (only tests fence from more than one thread), wait for it to finish.
        if (m_runner.load() != std::thread::id{} || m_tasks.empty()) {
            m_idle.wait(lock);
            continue;
        }
        Task task = std::move(m_tasks.front());
        m_tasks.pop_front();
        m_runningTicket = task.ticket;
        // Makes onWorkerThread() true for the task, so its posts inherit the ticket and a fence
        // inside it returns at once.
        m_runner.store(std::this_thread::get_id());
        lock.unlock();
        runGuarded(task.fn);
        lock.lock();
        m_runner.store(std::thread::id{});
        auto it = m_outstanding.find(task.ticket);
        if (it != m_outstanding.end() && --it->second == 0) m_outstanding.erase(it);
        // Notifies after each task, not just at a finished ticket, because a waiting caller also
        // needs m_runner cleared to take its turn.
        m_idle.notify_all();
    }
}

} // namespace kb::sdk
