// `kerbloom prefs` and the game on one store, through the real executable: writers that
// run at the same time, odd files in the store's folder, and what the tool tells.
#include "engine/prefs/FilePrefStore.h"
#include "tests/prefs/ChildProcess.h"
#include "tests/prefs/PrefTestFiles.h"
#include "tests/support/SceneFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kb;
using namespace kb::test;
namespace fs = std::filesystem;

namespace {

// Starts the executable as child processes on a data folder under a scratch directory, then judges
// it by exit status, exact output and the files it leaves. The fixture's helpers each run commands
// to their end, while tests that need overlap drive child processes directly and read the outcome
// back through the store class. Three tables feed the parameterised tests: odd files met by the
// tool, obstacles met by the game, and causes of a failed save. Messages in the tables hold DIR,
// which is swapped for the real folder before comparing.
const std::string kExe = KERBLOOM_EXE;
// Only a hang gets anywhere near this: every run here takes well under a second.
constexpr int kHangLimitMs = 120000;

// The full path of a program on $PATH, or empty.
std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // For "/usr/bin:/bin" the entries are cut at 0 to 8 and 9 to 13; start then becomes 14, past
    // the size of 13, and the loop ends.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        // An empty entry is skipped, since it would turn into "/name" and look in the root folder.
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// Waits until some process opens `name` in `dir`, watched from before it could.
class OpenWatch {
public:
    // The watch is on the folder, so `name` need not exist yet, but the folder must. Opens queue
    // up from here on, so one that happens before waitForOpen is called is still found.
    OpenWatch(const std::string& dir, std::string name) : m_name(std::move(name)) {
        // Non-blocking, so that only poll waits and its limit holds; close-on-exec, so children
        // started later do not inherit the descriptor.
        m_fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (m_fd >= 0) ::inotify_add_watch(m_fd, dir.c_str(), IN_OPEN);
    }
    ~OpenWatch() {
        if (m_fd >= 0) ::close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // Returns false when inotify could not be set up or nothing arrives in time. The limit is for
    // each poll, so an open of some other file in the folder starts it anew.
    bool waitForOpen(int timeoutMs) {
        pollfd p{m_fd, POLLIN, 0};
        while (m_fd >= 0 && ::poll(&p, 1, timeoutMs) > 0) {
            // One read can bring several events, which are looked at in place as inotify_event and
            // so need its alignment.
            alignas(inotify_event) char buf[4096];
            ssize_t n = ::read(m_fd, buf, sizeof buf);
            for (ssize_t at = 0; n > 0 && at < n;) {
                auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                // An event about the folder itself has len 0 and carries no name.
                if (e->len > 0 && m_name == e->name) return true;
                // Records differ in size: len counts the name with its zero padding, so the next
                // header starts right after it.
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return false;
    }

private:
    int m_fd = -1;
    std::string m_name;
};

class PrefsToolTest : public ::testing::Test {
protected:
    // One refusal case runs the tool as another user when the tests run as root, and that user has
    // to get through the scratch folder to reach the data folder in it.
    void SetUp() override { ::chmod(m_scratch.path().c_str(), 0755); }
    std::string dir() const { return m_scratch.file("data"); }
    std::string prefsPath() const { return dir() + "/prefs"; }

    // A hang is recorded here without ending the test, and the exit status is left to the caller,
    // because some commands are meant to fail.
    ChildProcess::Result prefs(std::vector<std::string> args) const {
        std::vector<std::string> argv = {kExe, "prefs"};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back("--data-dir");
        argv.push_back(dir());
        auto r = ChildProcess::run(argv, kHangLimitMs);
        EXPECT_FALSE(r.hung) << "kerbloom prefs " << ::testing::PrintToString(args) << " hung";
        return r;
    }
    // Demands silence as well as success: a warning on stderr fails it too. An ASSERT here returns
    // from this helper only, so the calling test goes on with the failure recorded.
    void set(const std::string& key, int value) const {
        auto r = prefs({"set", key, std::to_string(value)});
        ASSERT_TRUE(r.exitedWith(0)) << r.err;
        ASSERT_EQ(r.err, "");
    }
    // Leaves stderr unchecked; tests that care about warnings call prefs({"list"}) themselves.
    std::string list() const {
        auto r = prefs({"list"});
        EXPECT_TRUE(r.exitedWith(0)) << r.err;
        return r.out;
    }
    // The game itself, headless, for as many frames as it takes to write its defaults.
    ChildProcess::Result game() const {
        auto r = ChildProcess::run({kExe, "--headless", "--frames", "400", "--data-dir", dir()}, kHangLimitMs);
        EXPECT_FALSE(r.hung) << "the game hung";
        EXPECT_TRUE(r.exitedWith(0)) << r.err;
        return r;
    }
    // prefs holds coins 999, prefs.bak holds coins 504.
    void twoSaves() const {
        set("coins", 504);
        set("coins", 999);
    }
    // With the folder /tmp/a/data, "DIR/prefs.tmp" becomes "/tmp/a/data/prefs.tmp". The search
    // starts from the front after each replacement, so the folder's own path must not contain
    // "DIR".
    std::string withDir(std::string text) const {
        for (size_t at; (at = text.find("DIR")) != std::string::npos;) text.replace(at, 3, dir());
        return text;
    }

    ScratchDir m_scratch;
};

// ---- two writers at once ----

TEST_F(PrefsToolTest, SetsMadeWhileTheGameRunsSurviveItsNextSave) {
    // Held by the test before the game starts, the store's lock keeps the game from
    // saving, so its first save surely comes after the sets below, from values it read
    // before them.
    fs::create_directories(dir());
    // Close-on-exec matters here: a flock belongs to the open file, so a child that inherited the
    // descriptor would keep the lock held after the test closes its own.
    int lock = ::open((dir() + "/prefs.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    // Made after the test's own open of the lock, which would otherwise be taken for the game's.
    OpenWatch lockOpened(dir(), "prefs.lock");
    ChildProcess running({kExe, "--headless", "--frames", "400", "--data-dir", dir()});
    ASSERT_TRUE(running.started()) << running.error();
    // The game opens the lock for its first save, after it has loaded the store.
    ASSERT_TRUE(lockOpened.waitForOpen(kHangLimitMs)) << "the game never tried to save";
    // Stopped, it cannot take the lock as soon as the test lets go of it.
    ASSERT_TRUE(running.stop());
    ::close(lock);

    constexpr int kSets = 20;
    // All the children are started before the first is waited for, so they compete for the lock
    // with each other.
    std::vector<std::unique_ptr<ChildProcess>> sets;
    for (int i = 0; i < kSets; ++i)
        sets.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{
            kExe, "prefs", "set", "mykey" + std::to_string(i), std::to_string(42 + i), "--data-dir", dir()}));
    // The game stays stopped until each set has reported success; only then does its save count as
    // coming after them.
    for (auto& s : sets) {
        ASSERT_TRUE(s->finishWithin(kHangLimitMs));
        ASSERT_TRUE(WIFEXITED(s->finish()) && WEXITSTATUS(s->finish()) == 0) << s->err();
    }
    // From here the game can take the lock. Were it to write just the values it loaded at its
    // start, mykey0 to mykey19 would vanish.
    running.resume();
    ASSERT_TRUE(running.finishWithin(kHangLimitMs));
    ASSERT_TRUE(WIFEXITED(running.finish()) && WEXITSTATUS(running.finish()) == 0) << running.err();

    FilePrefStore store(dir());
    // The game's defaults are there, so it saved after the sets...
    EXPECT_EQ(store.getInt("level"), 1);
    EXPECT_EQ(store.getInt("Respawn"), 4);
    // ...and every acknowledged set outlived that save.
    int lost = 0;
    // Key i has to hold 42 + i, so mykey3 must be 45. Losses are summed first so that a failure
    // tells how many there were.
    for (int i = 0; i < kSets; ++i) lost += store.getInt("mykey" + std::to_string(i)) != 42 + i;
    EXPECT_EQ(lost, 0) << lost << " of " << kSets << " sets lost";
}

TEST_F(PrefsToolTest, ConcurrentSetsLoseNoValue) {
    constexpr int kWriters = 60;
    std::vector<std::unique_ptr<ChildProcess>> writers;
    for (int i = 0; i < kWriters; ++i)
        writers.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{
            kExe, "prefs", "set", "key" + std::to_string(i), std::to_string(i), "--data-dir", dir()}));
    for (auto& w : writers) {
        ASSERT_TRUE(w->finishWithin(kHangLimitMs));
        ASSERT_TRUE(WIFEXITED(w->finish()) && WEXITSTATUS(w->finish()) == 0) << w->err();
    }
    FilePrefStore store(dir());
    int lost = 0;
    // Only presence is checked here; the size check below adds that no other key got in.
    for (int i = 0; i < kWriters; ++i) lost += !store.hasKey("key" + std::to_string(i));
    EXPECT_EQ(lost, 0) << lost << " of " << kWriters << " values lost";
    EXPECT_EQ(store.all().size(), static_cast<size_t>(kWriters));
}

// ---- odd files in the folder ----

struct OddFile {
    const char* name;
    // Runs after twoSaves(), so the store, its copy and the lock may already exist under the names
    // it wants.
    std::function<void(const std::string& dir)> put;
    const char* listOut;
    const char* listErr; // DIR for the folder
    // What the set that follows the list prints, so it depends on what the list already put right.
    const char* setErr;
};

// An odd store is moved aside by the list, which then answers 504 from the copy, and the later set
// has nothing left to report. An odd lock is the other way round: listing does not mention it and
// still reads 999, while the set warns.
const OddFile kOddFiles[] = {
    {"FifoAtTheStore",
     [](auto& d) {
         // mkfifo fails on a name that exists, so the regular file has to go first.
         fs::remove(d + "/prefs");
         ASSERT_EQ(::mkfifo((d + "/prefs").c_str(), 0644), 0);
     },
     "coins=504\n",
     "error: preference file DIR/prefs cannot be read (it is not a regular file but a FIFO); kept aside as "
     "DIR/prefs.corrupt-1; using the last good copy DIR/prefs.bak\n",
     ""},
    {"LinkToAFifoAtTheStore",
     [](auto& d) {
         fs::remove(d + "/prefs");
         // Opening a FIFO for reading normally blocks until a writer comes. Reached through a
         // link, it must be recognised by what the link leads to, as the expected message says
         // FIFO and not link.
         ASSERT_EQ(::mkfifo((d + "/elsewhere").c_str(), 0644), 0);
         fs::create_symlink(d + "/elsewhere", d + "/prefs");
     },
     "coins=504\n",
     "error: preference file DIR/prefs cannot be read (it is not a regular file but a FIFO); kept aside as "
     "DIR/prefs.corrupt-1; using the last good copy DIR/prefs.bak\n",
     ""},
    {"FifoAtTheLock",
     [](auto& d) {
         fs::remove(d + "/prefs.lock");
         ASSERT_EQ(::mkfifo((d + "/prefs.lock").c_str(), 0644), 0);
     },
     "coins=999\n", "",
     "warning: DIR/prefs.lock is not a regular file but a FIFO; saves lock the folder DIR instead\n"},
};

// googletest picks this up when it prints a parameter, so a failure names the row instead of
// dumping the struct's bytes.
void PrintTo(const OddFile& o, std::ostream* os) { *os << o.name; }

class OddFileTest : public PrefsToolTest, public ::testing::WithParamInterface<OddFile> {};

TEST_P(OddFileTest, IsRefusedAtOnceWithOneLineAndTheStoreStillSaves) {
    twoSaves();
    GetParam().put(dir());
    // The list has to come before the set: it is the command expected to meet the odd store and
    // report it.
    auto listed = prefs({"list"});
    ASSERT_FALSE(listed.hung);
    EXPECT_TRUE(listed.exitedWith(0)) << listed.err;
    EXPECT_EQ(listed.out, GetParam().listOut);
    EXPECT_EQ(listed.err, withDir(GetParam().listErr));

    auto r = prefs({"set", "level", "7"});
    ASSERT_FALSE(r.hung);
    EXPECT_TRUE(r.exitedWith(0)) << r.err;
    EXPECT_EQ(r.err, withDir(GetParam().setErr));
    auto got = prefs({"get", "level"});
    EXPECT_EQ(got.out, "7\n");
    // Nothing is said any more, even in the lock row, where the FIFO is still in place: only
    // saving speaks of the lock.
    EXPECT_EQ(got.err, "");
}

INSTANTIATE_TEST_SUITE_P(Odd, OddFileTest, ::testing::ValuesIn(kOddFiles),
                         [](const auto& row) { return std::string(row.param.name); });

struct InTheWay {
    const char* name;
    const char* at;
    bool fifo; // else a folder
    const char* line;
};

// Two outcomes are expected. A folder on a name the save writes to is moved aside with its
// contents, whereas anything odd at the lock's name is left there and the data folder is locked in
// its stead.
const InTheWay kInTheWay[] = {
    {"FolderAtTheTemporaryName", "prefs.tmp", false,
     "warning: a folder was in the way at DIR/prefs.tmp; kept aside as DIR/prefs.tmp.corrupt-1"},
    {"FolderAtTheStagedCopy", "prefs.bak.new", false,
     "warning: a folder was in the way at DIR/prefs.bak.new; kept aside as DIR/prefs.bak.new.corrupt-1"},
    {"FolderAtTheCopy", "prefs.bak", false,
     "warning: a folder was in the way at DIR/prefs.bak; kept aside as DIR/prefs.bak.corrupt-1"},
    {"FolderAtTheLock", "prefs.lock", false,
     "warning: DIR/prefs.lock is not a regular file but a folder; saves lock the folder DIR instead"},
    {"FifoAtTheLock", "prefs.lock", true,
     "warning: DIR/prefs.lock is not a regular file but a FIFO; saves lock the folder DIR instead"},
};

void PrintTo(const InTheWay& w, std::ostream* os) { *os << w.name; }

class InTheWayOfTheGameTest : public PrefsToolTest, public ::testing::WithParamInterface<InTheWay> {};

TEST_P(InTheWayOfTheGameTest, TheGameStillSavesAndSaysSoOnce) {
    set("x", 1);
    set("x", 2);
    const std::string at = dir() + "/" + GetParam().at;
    // Removes the file if the two sets left one there; a name that does not exist is no error.
    fs::remove(at);
    if (GetParam().fifo) {
        ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
    } else {
        // The inner folder keeps the obstacle from being empty, so a plain remove cannot clear it
        // away.
        fs::create_directories(at + "/inside");
    }
    auto run = game();
    ASSERT_FALSE(run.hung);
    int mentions = 0;
    // Counts lines, not occurrences: the "kept aside as" message holds the path twice but adds
    // one. The game tells this on stdout, unlike the tool, which uses stderr.
    for (auto& line : splitLines(run.out)) mentions += line.find(at) != std::string::npos;
    EXPECT_EQ(mentions, 1) << run.out;
    EXPECT_NE(run.out.find(withDir(GetParam().line) + "\n"), std::string::npos) << run.out;
    // x=2 shows that the earlier value was kept, and the other four are the game's defaults, so
    // the save did happen.
    EXPECT_EQ(list(), "Music=2\nRespawn=4\nSound=2\nlevel=1\nx=2\n");
}

INSTANTIATE_TEST_SUITE_P(Obstacles, InTheWayOfTheGameTest, ::testing::ValuesIn(kInTheWay),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- what the tool tells ----

TEST_F(PrefsToolTest, ListAndGetSayWhenTheyReadTheLastGoodCopy) {
    const std::vector<std::string> verbs[] = {{"list"}, {"get", "coins"}};
    const char* outs[] = {"coins=504\n", "504\n"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(verbs[i][0]);
        // Each round needs a fresh folder: the first one moves the store aside, and a leftover
        // prefs.corrupt-1 would clash with the name expected again.
        fs::remove_all(dir());
        twoSaves();
        // The added "x" has no newline after it, which makes the last line incomplete. The whole
        // file is then refused, so the answer is 504 and not the 999 still in it.
        writeBytes(prefsPath(), readBytes(prefsPath()) + "x");
        auto r = prefs(verbs[i]);
        EXPECT_TRUE(r.exitedWith(0)) << r.err;
        EXPECT_EQ(r.out, outs[i]);
        EXPECT_EQ(r.err, withDir("error: preference file DIR/prefs is corrupt (it is truncated (its last line is "
                                 "incomplete)); kept aside as DIR/prefs.corrupt-1; using the last good copy "
                                 "DIR/prefs.bak\n"));
        EXPECT_TRUE(fs::exists(prefsPath() + ".corrupt-1"));
    }
}

struct Refusal {
    const char* name;
    // The command in front of `kerbloom prefs set`, and a check of what it needs (empty: ready).
    std::function<std::vector<std::string>(const std::string& dir)> wrap;
    // A text returned here becomes the reason the test is skipped.
    std::function<std::string()> unavailable;
    const char* reason; // DIR for the folder
};

const Refusal kRefusals[] = {
    {"FileSizeLimit",
     [](auto&) {
         // With SIGXFSZ ignored, which lasts across exec, a write over the limit fails with an
         // error instead of killing the tool. The final "sh" fills $0, so the arguments appended
         // later become "$@".
         return std::vector<std::string>{"/bin/sh", "-c", "ulimit -f 0 && trap '' XFSZ && exec \"$@\"", "sh"};
     },
     [] { return std::string(); }, "cannot write DIR/prefs.tmp: File too large"},
    {"ReadOnlyFolder",
     [](auto& d) {
         ::chmod(d.c_str(), 0555);
         // Root is not held back by the folder's mode, so only then is the tool run as another
         // user; otherwise no prefix is needed.
         if (::geteuid() != 0) return std::vector<std::string>{};
         return std::vector<std::string>{findProgram("setpriv"), "--reuid=65534", "--regid=65534", "--clear-groups"};
     },
     [] {
         return ::geteuid() == 0 && findProgram("setpriv").empty()
                    ? std::string("running as root, and setpriv is missing to run the tool as another user")
                    : std::string();
     },
     "cannot create DIR/prefs.tmp: Permission denied"},
    // A 16 KiB filesystem of its own, filled before the tool runs. Mounting needs a mount
    // namespace, which some containers do not give.
    {"FullDisk",
     [](auto& d) {
         // The folder's path becomes $0 and the tool's command "$@". The mount hides the real
         // store inside this namespace only, and exit 77 keeps a failed mount apart from the
         // status 1 the test expects.
         return std::vector<std::string>{
             findProgram("unshare"), "--map-root-user", "--mount", "/bin/sh", "-c",
             "mount -t tmpfs -o size=16k tmpfs \"$0\" || exit 77; cat /dev/zero > \"$0/fill\" 2>/dev/null; "
             "exec \"$@\"",
             d};
     },
     [] {
         if (findProgram("unshare").empty()) return std::string("unshare is missing");
         // Tries the same kind of mount on a throwaway folder. Its status is saved in r before the
         // clean-up commands can overwrite it.
         int r = std::system("unshare --map-root-user --mount /bin/sh -c "
                             "'d=$(mktemp -d) && mount -t tmpfs -o size=16k tmpfs \"$d\"; r=$?; umount \"$d\"; "
                             "rmdir \"$d\"; exit $r' >/dev/null 2>&1");
         return r == 0 ? std::string() : std::string("this machine gives no mount namespace to make a full disk in");
     },
     "cannot write DIR/prefs.tmp: No space left on device"},
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class FailedSetTest : public PrefsToolTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(FailedSetTest, SaysWhyInOneLine) {
    std::string missing = GetParam().unavailable();
    if (!missing.empty()) GTEST_SKIP() << missing;
    set("coins", 5);
    const std::string before = fs::exists(prefsPath()) ? readBytes(prefsPath()) : "";
    // Called only after the set above has worked, since the read-only row takes away write
    // permission at this point.
    std::vector<std::string> argv = GetParam().wrap(dir());
    for (const std::string& a : {kExe, std::string("prefs"), std::string("set"), std::string("coins"),
                                 std::string("6"), std::string("--data-dir"), dir()})
        argv.push_back(a);
    auto r = ChildProcess::run(argv, kHangLimitMs);
    ::chmod(dir().c_str(), 0755);
    EXPECT_FALSE(r.hung);
    EXPECT_TRUE(r.exitedWith(1)) << "status " << r.status << ": " << r.err;
    EXPECT_EQ(r.out, "");
    // Compares the whole of stderr, so a second line would fail as well.
    EXPECT_EQ(r.err, withDir("kerbloom prefs: could not save the store in DIR: " + std::string(GetParam().reason) + "\n"));
    EXPECT_EQ(fs::exists(prefsPath()) ? readBytes(prefsPath()) : "", before);
}

INSTANTIATE_TEST_SUITE_P(Refusals, FailedSetTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(PrefsToolTest, SetRefusesKeysThatWouldBreakALine) {
    set("coins", 3);
    // Written raw, the first key would put "coins=99999" on a line of its own and so replace the
    // value 3 checked at the end.
    for (const std::string key : {"evil\ncoins", "a=b", "=", "tab\there", "cr\r", "\x1b[31mred", "del\x7f"}) {
        SCOPED_TRACE(::testing::PrintToString(key));
        auto r = prefs({"set", key, "99999"});
        EXPECT_TRUE(r.exitedWith(2)) << r.err;
        EXPECT_NE(r.err.find("KEY must not hold control characters or '='"), std::string::npos) << r.err;
        EXPECT_EQ(splitLines(r.err).size(), 2u) << r.err; // the reason and the usage
    }
    EXPECT_EQ(list(), "coins=3\n");
    // Spaces and text beyond ASCII are keys like any other.
    set("with space", 1);
    set("\xC3\xBC", 2);
    EXPECT_EQ(prefs({"get", "\xC3\xBC"}).out, "2\n");
}

TEST_F(PrefsToolTest, ListPrintsEachStoredKeyOnOneLine) {
    {
        // Goes through the store class because `prefs set` refuses several of these keys.
        FilePrefStore store(dir());
        // The last key is given its length, 3, since a plain literal would end at the zero byte.
        const std::pair<std::string, int> keys[] = {{"evil\ncoins", 99999}, {"a=b", 1},   {"back\\slash", 2},
                                                    {"\x1b[31mred", 3},     {"\xC3\xBC", 4}, {"plain", 5},
                                                    {"with space", 6},      {std::string("n\0l", 3), 7}};
        for (auto& [k, v] : keys) store.setInt(k, v);
        ASSERT_TRUE(store.save());
    }
    // Control bytes, '=', backslash and bytes beyond ASCII come out as \x and two capital hex
    // digits, so the first '=' on a line ends the key. The order is that of the raw bytes: 0x1B is
    // first and 0xC3 last.
    EXPECT_EQ(list(), "\\x1B[31mred=3\n"
                      "a\\x3Db=1\n"
                      "back\\x5Cslash=2\n"
                      "evil\\x0Acoins=99999\n"
                      "n\\x00l=7\n"
                      "plain=5\n"
                      "with space=6\n"
                      "\\xC3\\xBC=4\n");
}

} // namespace
