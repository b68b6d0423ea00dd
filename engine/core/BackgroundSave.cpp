/*
 * Passes one save at a time between the frame's thread and a worker. endOfFrame() puts a job in
 * m_job, run() writes it and moves it to m_done, and takeBackIfDone() returns it to the store on a
 * later frame. The mutex covers these slots and the stop flag; m_inFlight belongs to the frame's
 * thread alone.
 */
#include "BackgroundSave.h"

#include "Log.h"
#include "Parallel.h"

#include <system_error>

namespace kb {

BackgroundSave::BackgroundSave(PrefStore& store) : m_store(store) {}

BackgroundSave::~BackgroundSave() {
    finish();
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
}

void BackgroundSave::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_job.has_value(); });
        if (m_job) {
            PrefStore::Handover job = std::move(*m_job);
            m_job.reset();
            // Unlocked during the write, so a frame checking for the result does not wait for the
            // disk.
            lock.unlock();
            std::vector<std::string> lines;
            {
                HeldLines held;
                m_store.write(job);
                lines = held.take();
            }
            lock.lock();
            m_done = std::move(job);
            m_doneLines = std::move(lines);
            m_wake.notify_all();
            continue;
        }
        // Checked after the job, so one already handed over is written before the thread ends.
        if (m_stop) return;
    }
}

void BackgroundSave::takeBackIfDone(bool wait) {
    // Without this, a waiting call with no job out would block forever, as nothing would fill
    // m_done.
    if (!m_inFlight) return;
    std::optional<PrefStore::Handover> done;
    std::vector<std::string> lines;
    {
        std::unique_lock lock(m_mutex);
        if (wait) m_wake.wait(lock, [this] { return m_done.has_value(); });
        if (!m_done) return;
        done = std::move(m_done);
        m_done.reset();
        lines = std::move(m_doneLines);
        m_doneLines.clear();
    }
    m_inFlight = false;
    writeLines(lines);
    m_store.takeBack(std::move(*done));
}

bool BackgroundSave::haveThread() {
    if constexpr (!threadsAvailable()) return false;
    if (m_thread.joinable()) return true;
    try {
        m_thread = std::thread([this] { run(); });
        return true;
    } catch (const std::system_error&) {
        return false; // the process is at its limit
    }
}

void BackgroundSave::endOfFrame() {
    takeBackIfDone(false);
    // One save at a time: newer changes stay in the store until a later frame.
    if (m_inFlight) return;
    auto job = m_store.handOver();
    if (!job) return;
    if (!haveThread()) {
        // No thread in this build, or none to be had: this save runs in the frame.
        m_store.write(*job);
        m_store.takeBack(std::move(*job));
        return;
    }
    ++m_started;
    m_inFlight = true;
    {
        std::lock_guard lock(m_mutex);
        m_job = std::move(job);
    }
    m_wake.notify_all();
}

void BackgroundSave::finish() { takeBackIfDone(true); }

} // namespace kb
