#pragma once
// The game's own sounds (ClipSynth), made on a thread of its own so that opening the sound device
// waits for none of them. Every known sound is made in turn, the ones asked for first; a sound
// asked for before it is made is made next, and the mixer starts what was asked of it as soon as
// it is there (MixerCore::update, once a frame). Where the build has no threads, a sound is made
// when it is first asked for, on the asking thread.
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
    // sound is then made next. Any thread.
    Samples find(const std::string& name);
    // Waits until every known sound is made (tests).
    void waitForAll();

private:
    void run();
    Samples make(const std::string& sound);

    const int m_rate;
    std::mutex m_mutex;
    std::condition_variable m_made;
    std::deque<std::string> m_queue;       // sounds still to make, the next first
    std::map<std::string, Samples> m_done; // by the sound's own name
    std::atomic<bool> m_stop{false};
    std::thread m_thread; // last: starts once the members above exist
};

} // namespace kb
