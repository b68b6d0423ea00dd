// The store seen by more than one process: values handed from one to the next,
// folders and files this process may not touch, and a writer killed at random moments.
#include "ChildProcess.h"
#include "PrefTestFiles.h"

#include "engine/core/Log.h"
#include "engine/prefs/FilePrefStore.h"
#include "tests/support/SceneFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using namespace kb;
using namespace kb::test;
namespace fs = std::filesystem;

namespace {

const std::string kWriter = KB_PREFS_WRITER;
constexpr int kCannotDropRoot = 5;

class PrefsProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Readable and enterable by the unprivileged user the writer may become.
        ::chmod(m_scratch.path().c_str(), 0755);
    }
    void TearDown() override {
        // Let the scratch folder be removed whatever a test did to the modes.
        std::error_code ec;
        if (fs::exists(dir(), ec)) ::chmod(dir().c_str(), 0755);
    }
    std::string dir() const { return m_scratch.file("data"); }
    std::string prefsPath() const { return dir() + "/prefs"; }
    std::string bakPath() const { return prefsPath() + ".bak"; }

    // prefs holds coins = 2, prefs.bak holds coins = 1.
    void saveTwice() {
        FilePrefStore s(dir());
        s.setInt("coins", 1);
        ASSERT_TRUE(s.save());
        s.setInt("coins", 2);
        ASSERT_TRUE(s.save());
    }

    ScratchDir m_scratch;
    LogCapture m_log;
};

TEST_F(PrefsProcessTest, ValuesPassFromOneProcessToTheNext) {
    const std::string oddKey = "shared key\n100%\xC3\xBC";
    auto set = ChildProcess::run({kWriter, "set", dir(), oddKey, "42"});
    ASSERT_TRUE(set.exitedWith(0)) << set.err;
    {
        FilePrefStore s(dir());
        EXPECT_EQ(s.getInt(oddKey), 42);
        s.setInt("from the test", INT32_MIN);
        s.setInt("max", INT32_MAX);
        ASSERT_TRUE(s.save());
    }
    const std::pair<const char*, const char*> reads[] = {
        {"from the test", "1 -2147483648\n"}, {"max", "1 2147483647\n"}, {"never written", "0 0\n"}};
    for (auto& [key, expected] : reads) {
        SCOPED_TRACE(key);
        auto get = ChildProcess::run({kWriter, "get", dir(), key});
        ASSERT_TRUE(get.exitedWith(0)) << get.err;
        EXPECT_EQ(get.out, expected);
        EXPECT_EQ(get.err, "");
    }
}

TEST_F(PrefsProcessTest, ReadOnlyFolderFailsTheSaveAndKeepsTheValueInMemory) {
    saveTwice();
    const std::string before = readBytes(prefsPath());
    ::chmod(dir().c_str(), 0555);
    auto r = ChildProcess::run({kWriter, "--as-nobody", "set", dir(), "coins", "3"});
    ::chmod(dir().c_str(), 0755);
    if (r.exitedWith(kCannotDropRoot)) GTEST_SKIP() << r.err;
    EXPECT_TRUE(r.exitedWith(3)) << "status " << r.status << ": " << r.err;
    // One line, although the writer saves twice (once asked, once as it closes).
    EXPECT_EQ(splitLines(r.err), (std::vector<std::string>{"error: cannot save preferences to " + prefsPath() +
                                                           " (cannot create " + prefsPath() +
                                                           ".tmp: Permission denied); the values stay in memory "
                                                           "and the next save tries again"}));
    EXPECT_EQ(readBytes(prefsPath()), before);
    EXPECT_FALSE(fs::exists(prefsPath() + ".tmp"));
}

TEST_F(PrefsProcessTest, UnreadableFileIsKeptAsideAndTheLastGoodCopyLoaded) {
    saveTwice();
    const std::string before = readBytes(prefsPath());
    ::chmod(prefsPath().c_str(), 0);
    ::chmod(dir().c_str(), 0777); // the writer may move it aside and save
    auto r = ChildProcess::run({kWriter, "--as-nobody", "get", dir(), "coins"});
    if (r.exitedWith(kCannotDropRoot)) GTEST_SKIP() << r.err;
    ASSERT_TRUE(r.exitedWith(0)) << r.err;
    EXPECT_EQ(r.out, "1 1\n");
    EXPECT_EQ(splitLines(r.err), (std::vector<std::string>{"error: preference file " + prefsPath() +
                                                           " cannot be read (Permission denied); kept aside as " +
                                                           prefsPath() + ".corrupt-1; using the last good copy " +
                                                           bakPath()}));
    ::chmod((prefsPath() + ".corrupt-1").c_str(), 0644);
    EXPECT_EQ(readBytes(prefsPath() + ".corrupt-1"), before);
    // The writer put the recovered values back as it closed.
    FilePrefStore s(dir());
    EXPECT_EQ(s.origin(), FilePrefStore::Origin::MainFile);
    EXPECT_EQ(s.getInt("coins"), 1);
    EXPECT_TRUE(m_log.lines().empty());
}

TEST_F(PrefsProcessTest, DamagedFileThatCannotBeMovedAsideIsNeverOverwritten) {
    saveTwice();
    const std::string bakBefore = readBytes(bakPath());
    writeBytes(prefsPath(), "damaged");
    ::chmod(dir().c_str(), 0555);
    auto r = ChildProcess::run({kWriter, "--as-nobody", "set", dir(), "coins", "9"});
    ::chmod(dir().c_str(), 0755);
    if (r.exitedWith(kCannotDropRoot)) GTEST_SKIP() << r.err;
    EXPECT_TRUE(r.exitedWith(3)) << "status " << r.status << ": " << r.err;
    EXPECT_EQ(splitLines(r.err),
              (std::vector<std::string>{
                  "error: preference file " + prefsPath() +
                      " is corrupt (it is not a preference file (unknown header)); it could not be moved aside "
                      "(Permission denied) and is left untouched; using the last good copy " +
                      bakPath(),
                  "error: cannot save preferences to " + prefsPath() + " (the damaged " + prefsPath() +
                      " still cannot be moved aside: Permission denied); the values stay in memory and the next "
                      "save tries again"}));
    EXPECT_EQ(readBytes(prefsPath()), "damaged");
    EXPECT_EQ(readBytes(bakPath()), bakBefore);

    // Once the folder can be written, the next start keeps it aside as usual.
    FilePrefStore s(dir());
    EXPECT_EQ(s.origin(), FilePrefStore::Origin::LastGoodCopy);
    EXPECT_EQ(readBytes(prefsPath() + ".corrupt-1"), "damaged");
}

// ---- the kill test ----

struct KillStats {
    int rounds = 0;
    int killedBeforeAnyAck = 0;
    int unackedSaveLanded = 0; // killed after a save finished but before its acknowledgement
    int tempLeftBehind = 0;    // killed inside a save, while prefs.tmp existed
};

// Starts a writer at `start`, kills it at a random moment, and checks that the store
// then loads cleanly with every acknowledged value. Returns the counter it loaded.
int32_t killOnce(const std::string& dir, int32_t start, int acksFirst, std::chrono::microseconds delay,
                 KillStats& stats) {
    ChildProcess child({kWriter, "loop", dir, std::to_string(start)});
    EXPECT_TRUE(child.started()) << child.error();
    if (acksFirst > 0) {
        EXPECT_TRUE(child.waitForLines(static_cast<size_t>(acksFirst), 10000)) << "writer stalled: " << child.err();
    }
    std::this_thread::sleep_for(delay);
    child.kill(SIGKILL);
    int status = child.finish();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer ended by itself (status " << status << "): " << child.err();

    // Acknowledgements are consecutive values from `start`; the last one counts.
    int32_t acked = start - 1;
    for (auto& line : child.outLines()) {
        EXPECT_EQ(line, std::to_string(acked + 1)) << "acknowledgements out of sequence";
        ++acked;
    }
    if (acked == start - 1) ++stats.killedBeforeAnyAck;
    if (fs::exists(dir + "/prefs.tmp")) ++stats.tempLeftBehind;

    LogCapture log;
    FilePrefStore store(dir);
    EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.lines());
    EXPECT_NE(store.origin(), FilePrefStore::Origin::LastGoodCopy);
    EXPECT_NE(store.origin(), FilePrefStore::Origin::Nothing);
    int32_t counter = store.getInt("counter");
    // Every acknowledged save is there; at most the one save in flight beyond it.
    EXPECT_GE(counter, acked);
    EXPECT_LE(counter, acked + 1);
    if (counter == acked + 1) ++stats.unackedSaveLanded;
    // And what is there comes from one save, not a mix of two.
    if (counter > 0) {
        EXPECT_EQ(store.getInt("mirror"), -counter);
        EXPECT_EQ(store.getInt("slot" + std::to_string(counter % 20)), counter);
    }
    ++stats.rounds;
    return counter;
}

TEST_F(PrefsProcessTest, KilledWriterNeverLosesAnAcknowledgedSave) {
    std::random_device device;
    const unsigned seedValue = device();
    SCOPED_TRACE("random kill moments from " + std::to_string(seedValue));
    std::mt19937 rng(seedValue);
    fs::create_directories(dir());

    // How long one save takes here, so the kills spread over whole saves.
    KillStats stats;
    auto t0 = std::chrono::steady_clock::now();
    int32_t counter = killOnce(dir(), 1, 20, std::chrono::microseconds(0), stats);
    auto perSave = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0) / 20;
    perSave = std::max(perSave, std::chrono::microseconds(50));

    constexpr int kRounds = 300;
    std::uniform_int_distribution<int> acks(0, 3);
    std::uniform_int_distribution<long> delayUs(0, 3 * perSave.count());
    for (int i = 1; i < kRounds && !HasFailure(); ++i) {
        int a = acks(rng);
        counter = killOnce(dir(), counter + 1, a, std::chrono::microseconds(delayUs(rng)), stats);
    }
    EXPECT_EQ(stats.rounds, kRounds);
    EXPECT_GT(counter, kRounds); // the writers made progress
    EXPECT_TRUE(namesStartingWith(dir(), "prefs.corrupt").empty());
    RecordProperty("save_us", static_cast<int>(perSave.count()));
    RecordProperty("killed_before_any_ack", stats.killedBeforeAnyAck);
    RecordProperty("unacked_save_landed", stats.unackedSaveLanded);
    RecordProperty("temp_left_behind", stats.tempLeftBehind);
    std::printf("%d kills, about %lld us a save: %d before any acknowledgement, %d inside a save, "
                "%d after a save but before its acknowledgement\n",
                stats.rounds, static_cast<long long>(perSave.count()), stats.killedBeforeAnyAck,
                stats.tempLeftBehind, stats.unackedSaveLanded);
}

} // namespace
