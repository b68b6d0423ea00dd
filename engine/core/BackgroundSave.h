#pragma once
// Saves a preference store beside the frames. A save of the file store writes a file, flushes it
// and the folder to the disk and merges what other processes wrote: a millisecond or two on a fast
// disk, far more on a phone's flash, and the game saves at the end of every frame that changed a
// value (a coin, a cleared level). Here the frame only hands over what changed; one worker thread
// writes it, and a later frame takes the result back.
//
// What the store reads meanwhile is unchanged: its own values, written at once. What a save logs
// is written when the result is taken back, on the frame's thread. Dropping the saver waits for the
// save in flight and takes it back; the engine then saves what is left as before. Without threads
// (the browser page) every save runs in the frame, as it always did.
#include "engine/prefs/PrefStore.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kb {

class BackgroundSave {
public:
    explicit BackgroundSave(PrefStore& store);
    ~BackgroundSave();
    BackgroundSave(const BackgroundSave&) = delete;
    BackgroundSave& operator=(const BackgroundSave&) = delete;

    // At the end of a frame: takes back a save that has finished, then hands over the store's
    // changes if there are any and no save is in flight.
    void endOfFrame();
    // Waits for the save in flight, if any, and takes it back.
    void finish();
    bool inFlight() const { return m_inFlight; }
    int64_t savesStarted() const { return m_started; }

private:
    void run();
    // Starts the thread if it is not running; false where there is none to be had.
    bool haveThread();
    void takeBackIfDone(bool wait);

    PrefStore& m_store;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<PrefStore::Handover> m_job;  // handed to the worker
    std::optional<PrefStore::Handover> m_done; // back from it
    std::vector<std::string> m_doneLines;
    bool m_inFlight = false;
    bool m_stop = false;
    int64_t m_started = 0;
    std::thread m_thread;
};

} // namespace kb
