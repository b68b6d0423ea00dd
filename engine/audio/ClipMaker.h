#pragma once
// The game's own sounds (ClipSynth), made on a thread of its own when they are first asked for, so
// that neither opening the sound device nor the frame that asks waits for them (the longest, the
// music, takes tens of milliseconds; a click a tenth of one). Until a sound is made the mixer holds
// what was asked of it and starts it as soon as it is there (MixerCore). A sound never asked for
// is never made. Where the build has no threads, a sound is made when it is first asked for, on
// the asking thread.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kb {

class ClipMaker {
public:
    using Samples = std::shared_ptr<const std::vector<float>>;
    explicit ClipMaker(int sampleRate = 44100);
    // Gives up the sound it is making (within a note) and makes no more.
    ~ClipMaker();
    ClipMaker(const ClipMaker&) = delete;
    ClipMaker& operator=(const ClipMaker&) = delete;

    int sampleRate() const { return m_rate; }
    // The samples of `name` (a ClipSynth name or alias) if they are made; null otherwise, and the
    // sound is then made after those asked for before it. Any thread.
    Samples find(const std::string& name);
    // Waits until every sound asked for so far is made (tests).
    void waitForAsked();

private:
    void run();
    Samples make(const std::string& sound);

    const int m_rate;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_made;
    std::deque<std::string> m_queue;       // asked for and not made yet, the next first
    std::string m_making;                  // the one being made now
    std::map<std::string, Samples> m_done; // by the sound's own name
    std::atomic<bool> m_stop{false};
    std::thread m_thread; // last: starts once the members above exist
};

} // namespace kb
