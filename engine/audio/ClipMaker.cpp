/*
 * Makes sounds in the background: find() returns finished samples or queues the name, and run()
 * takes names off the queue one at a time and stores the results. One mutex guards queue, current
 * name and results, and is released during synthesis so that find() never waits for it.
 */
#include "ClipMaker.h"

#include "ClipSynth.h"

#include "engine/core/Parallel.h"

#include <algorithm>

namespace kb {

ClipMaker::ClipMaker(int sampleRate) : m_rate(sampleRate > 0 ? sampleRate : 44100) {
    if (threadsAvailable()) m_thread = std::thread([this] { run(); });
}

ClipMaker::~ClipMaker() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock, or the worker could miss the wake-up between testing its condition
        // and going to sleep, and join() would hang.
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

ClipMaker::Samples ClipMaker::make(const std::string& sound) {
    return std::make_shared<const std::vector<float>>(ClipSynth::synthesize(sound, m_rate, m_stop));
}

ClipMaker::Samples ClipMaker::find(const std::string& name) {
    const std::string sound = ClipSynth::canonicalName(name);
    if (sound.empty()) return nullptr;
    std::unique_lock lock(m_mutex);
    if (auto it = m_done.find(sound); it != m_done.end()) return it->second;
    if (!m_thread.joinable()) {
        // No thread: made here and now.
        lock.unlock();
        Samples s = make(sound);
        lock.lock();
        return m_done[sound] = std::move(s);
    }
    if (m_making != sound && std::find(m_queue.begin(), m_queue.end(), sound) == m_queue.end()) {
        m_queue.push_back(sound);
        m_wake.notify_one();
    }
    return nullptr;
}

void ClipMaker::waitForAsked() {
    std::unique_lock lock(m_mutex);
    // An empty queue is not enough: the last sound leaves it before it is made.
    m_made.wait(lock, [this] { return m_queue.empty() && m_making.empty(); });
}

void ClipMaker::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop) return;
        m_making = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        // Reading m_making unlocked is fine here, as only this thread changes it.
        Samples s = make(m_making);
        lock.lock();
        // A stopped synthesis returns no samples, so nothing is stored.
        if (m_stop) return;
        m_done[m_making] = std::move(s);
        m_making.clear();
        m_made.notify_all();
    }
}

} // namespace kb
