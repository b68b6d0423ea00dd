// Saves beside the frames: the store's values while a save is out, what comes back, failures, the end.
#include "engine/core/BackgroundSave.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/FilePrefStore.h"
#include "tests/support/SceneFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

using namespace kb;
using namespace kb::test;

namespace {

// A backend whose writes wait until the test lets them through, so a save can be held "on the
// disk" while the frames go on. `disk` is what another process would see; `othersWrite` is put
// there by "another process" during the next write.
class GatedStore final : public PrefStore {
public:
    void letThrough() {
        std::lock_guard l(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    void waitForWrites(int n) {
        std::unique_lock l(m_mutex);
        m_cv.wait(l, [&] { return m_writes >= n; });
    }
    std::thread::id writerThread() {
        std::lock_guard l(m_mutex);
        return m_writer;
    }
    PrefValues disk() {
        std::lock_guard l(m_mutex);
        return m_disk;
    }
    void failNextWrite() { m_fail = true; }
    void othersWrite(std::string key, int32_t value) { m_others.emplace(std::move(key), value); }

protected:
    bool persist(const PrefValues& values, const PrefKeys& changed, PrefValues& stored) override {
        std::unique_lock l(m_mutex);
        m_writer = std::this_thread::get_id();
        ++m_writes;
        m_cv.notify_all();
        m_cv.wait(l, [&] { return m_open; });
        m_open = false;
        if (m_fail) {
            m_fail = false;
            logError("gated: the disk said no");
            return false;
        }
        for (auto& [k, v] : m_others) m_disk[k] = v;
        m_others.clear();
        for (const auto& k : changed) m_disk[k] = values.at(k);
        stored = m_disk;
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
    bool m_fail = false;
    int m_writes = 0;
    std::thread::id m_writer;
    PrefValues m_disk;
    PrefValues m_others;
};

TEST(BackgroundSave, TheFrameGoesOnWhileTheWriteIsOutAndKeepsWhatChangedMeanwhile) {
    GatedStore store;
    BackgroundSave saver(store);
    store.setInt("coins", 100);
    store.othersWrite("mykey", 42);
    saver.endOfFrame();
    store.waitForWrites(1);
    EXPECT_NE(store.writerThread(), std::this_thread::get_id());
    EXPECT_TRUE(saver.inFlight());
    EXPECT_FALSE(store.dirty());

    // Frames go on while the write is held: the store reads and writes as usual, and a frame
    // that changed something does not start a second save beside the first.
    store.setInt("coins", 150);
    store.setInt("level", 3);
    EXPECT_EQ(store.getInt("coins"), 150);
    saver.endOfFrame();
    saver.endOfFrame();
    EXPECT_EQ(saver.savesStarted(), 1);

    store.letThrough();
    saver.finish();
    EXPECT_FALSE(saver.inFlight());
    // What the other process wrote is seen; what changed meanwhile is kept over the saved 100.
    EXPECT_EQ(store.all(), (PrefValues{{"coins", 150}, {"level", 3}, {"mykey", 42}}));
    EXPECT_EQ(store.disk(), (PrefValues{{"coins", 100}, {"mykey", 42}}));
    EXPECT_TRUE(store.dirty());
    EXPECT_EQ(store.changed(), (PrefKeys{"coins", "level"}));

    // The next frame's end hands those over.
    saver.endOfFrame();
    store.waitForWrites(2);
    store.letThrough();
    saver.finish();
    EXPECT_EQ(store.disk(), (PrefValues{{"coins", 150}, {"level", 3}, {"mykey", 42}}));
    EXPECT_FALSE(store.dirty());
}

TEST(BackgroundSave, AFailedWriteIsLoggedInTheFrameThatTakesItBackAndItsKeysGoAgain) {
    GatedStore store;
    LogCapture log;
    BackgroundSave saver(store);
    store.failNextWrite();
    store.setInt("coins", 7);
    saver.endOfFrame();
    store.waitForWrites(1);
    store.setInt("level", 2);
    store.letThrough();
    // The write has failed on its thread, but its line waits for the frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(log.lines().empty());
    std::vector<std::thread::id> loggedOn;
    const int sink = addLogSink([&](std::string_view) { loggedOn.push_back(std::this_thread::get_id()); });
    saver.finish();
    removeLogSink(sink);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"error: gated: the disk said no"}));
    EXPECT_EQ(loggedOn, (std::vector<std::thread::id>{std::this_thread::get_id()}));
    EXPECT_TRUE(store.dirty());
    EXPECT_EQ(store.changed(), (PrefKeys{"coins", "level"}));
    EXPECT_TRUE(store.disk().empty());

    saver.endOfFrame();
    store.waitForWrites(2);
    store.letThrough();
    saver.finish();
    EXPECT_EQ(store.disk(), (PrefValues{{"coins", 7}, {"level", 2}}));
    EXPECT_FALSE(store.dirty());
}

TEST(BackgroundSave, AnEngineThatEndsWithASaveOutLeavesEveryValueOnDisk) {
    ScratchDir scratch;
    const std::string dir = scratch.file("data");
    {
        Engine engine;
        engine.setPrefs(std::make_unique<FilePrefStore>(dir));
        engine.setSavesInBackground(true);
        // Each frame changes a value; a frame here is far shorter than a save, so most of them end
        // with a save still out.
        for (int i = 1; i <= 60; ++i) {
            engine.prefs().setInt("coins", i * 10);
            engine.prefs().setInt("frame" + std::to_string(i % 7), i);
            engine.step();
        }
        engine.prefs().setInt("last", 1); // changed after the last frame's end
        ASSERT_NE(engine.backgroundSave(), nullptr);
        EXPECT_GE(engine.backgroundSave()->savesStarted(), 1);
    }
    FilePrefStore reopened(dir);
    EXPECT_EQ(reopened.getInt("coins"), 600);
    EXPECT_EQ(reopened.getInt("last"), 1);
    // frame<k> was last written by the last frame i with i % 7 == k: 56 to 60, then 54 and 55.
    const std::map<std::string, int32_t> lastWrites = {{"frame0", 56}, {"frame1", 57}, {"frame2", 58}, {"frame3", 59},
                                                       {"frame4", 60}, {"frame5", 54}, {"frame6", 55}};
    for (const auto& [key, value] : lastWrites) EXPECT_EQ(reopened.getInt(key), value) << key;
}

} // namespace
