#include "ClipMaker.h"

#include "ClipSynth.h"

#include "engine/core/Parallel.h"

#include <algorithm>

namespace kb {

ClipMaker::ClipMaker(int sampleRate) : m_rate(sampleRate > 0 ? sampleRate : 44100) {
    for (const auto& n : ClipSynth::names()) m_queue.push_back(n);
    if (threadsAvailable()) m_thread = std::thread([this] { run(); });
}

ClipMaker::~ClipMaker() {
    m_stop = true;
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
        std::erase(m_queue, sound);
        lock.unlock();
        Samples s = make(sound);
        lock.lock();
        return m_done[sound] = std::move(s);
    }
    // Next in line (unless it is being made now).
    if (auto it = std::find(m_queue.begin(), m_queue.end(), sound); it != m_queue.end()) {
        m_queue.erase(it);
        m_queue.push_front(sound);
    }
    return nullptr;
}

void ClipMaker::waitForAll() {
    if (!m_thread.joinable()) {
        for (const auto& n : ClipSynth::names()) find(n);
        return;
    }
    std::unique_lock lock(m_mutex);
    m_made.wait(lock, [this] { return m_queue.empty() && m_done.size() == ClipSynth::names().size(); });
}

void ClipMaker::run() {
    std::unique_lock lock(m_mutex);
    while (!m_stop && !m_queue.empty()) {
        std::string sound = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        Samples s = make(sound);
        lock.lock();
        if (m_stop) break;
        m_done[sound] = std::move(s);
        m_made.notify_all();
    }
}

} // namespace kb
