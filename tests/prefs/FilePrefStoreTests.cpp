// The store on disk inside one process: values, persistence, damaged files, failed saves.
#include "PrefTestFiles.h"

#include "engine/core/Engine.h"
#include "engine/prefs/DataDir.h"
#include "engine/prefs/FilePrefStore.h"
#include "tests/support/SceneFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace kb;
using namespace kb::test;
namespace fs = std::filesystem;

namespace {

// Returns 0 when the path cannot be read by stat. Comparing inode numbers shows whether a new file
// was put at the path, which comparing contents would miss when the same bytes are written again.
ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Every call of open() builds another store on the same folder, so a test can play a restart by
// dropping one store and opening the next, or two programs by keeping both. The log is captured
// from the start of the test, and many tests compare it whole, so an unexpected line fails them.
class FilePrefStoreTest : public ::testing::Test {
protected:
    // Not created here: the store makes its own folder.
    std::string dir() const { return m_scratch.file("data"); }
    std::string prefsPath() const { return dir() + "/prefs"; }
    std::string bakPath() const { return prefsPath() + ".bak"; }
    std::unique_ptr<FilePrefStore> open() const { return std::make_unique<FilePrefStore>(dir()); }

    // prefs holds `current`, prefs.bak holds `previous`, through two real saves.
    void saveTwice(const PrefValues& previous, const PrefValues& current) {
        // The first save writes `previous` to prefs; the second replaces it with `current`, and
        // the old file becomes prefs.bak. The two sets must differ, since setting equal values is
        // no change and the second save would then leave no backup. The ASSERT checks end this
        // helper on failure, not the test that called it.
        auto s = open();
        for (auto& [k, v] : previous) s->setInt(k, v);
        ASSERT_TRUE(s->save());
        for (auto& [k, v] : previous)
            if (!current.count(k)) FAIL() << "the store cannot delete keys; keep every key of `previous`";
        for (auto& [k, v] : current) s->setInt(k, v);
        ASSERT_TRUE(s->save());
        // The store is gone before the files are checked and before the test changes them, so it
        // cannot save over what the test sets up.
        s.reset();
        ASSERT_EQ(PrefFile::decode(readBytes(prefsPath())).values, current);
        ASSERT_EQ(PrefFile::decode(readBytes(bakPath())).values, previous);
        m_log.clear();
    }

    ScratchDir m_scratch;
    LogCapture m_log;
};

// The two sets differ in every value and in the key Sound, so the values a store loads show which
// file they came from: coins 100 means the backup, 250 the main file. The damage table also looks
// for the text "250" in the file.
const PrefValues kPrevious = {{"coins", 100}, {"level", 3}};
const PrefValues kCurrent = {{"coins", 250}, {"level", 4}, {"Sound", 2}};

TEST_F(FilePrefStoreTest, FirstRunIsEmptySilentAndMakesItsFolder) {
    auto s = open();
    // FirstRun means that neither file was there and is no error. A store that starts empty
    // because its files were unusable reports Nothing instead, as tests further down expect.
    EXPECT_EQ(s->origin(), FilePrefStore::Origin::FirstRun);
    EXPECT_TRUE(fs::is_directory(dir()));
    EXPECT_EQ(s->getInt("level"), 0);
    EXPECT_FALSE(s->hasKey("level"));
    EXPECT_TRUE(s->all().empty());
    EXPECT_FALSE(s->dirty());
    EXPECT_TRUE(m_log.lines().empty());
}

TEST_F(FilePrefStoreTest, WritesAreReadBackAndMakeKeysPresent) {
    auto s = open();
    const std::pair<const char*, int32_t> writes[] = {
        {"level", 1}, {"coins", 0}, {"car", INT32_MAX}, {"Respawn", INT32_MIN}, {"CurrentIndex", -1}};
    for (auto& [k, v] : writes) {
        SCOPED_TRACE(k);
        s->setInt(k, v);
        EXPECT_TRUE(s->hasKey(k)); // even when the value is the 0 a missing key reads
        EXPECT_EQ(s->getInt(k), v);
    }
    EXPECT_TRUE(s->dirty());
    s->setInt("level", 7);
    EXPECT_EQ(s->getInt("level"), 7);
    EXPECT_FALSE(s->hasKey("clear"));
}

TEST_F(FilePrefStoreTest, KeysAreCaseSensitive) {
    auto s = open();
    s->setInt("level", 1);
    s->setInt("Level", 2);
    s->setInt("LEVEL", 3);
    ASSERT_TRUE(s->save());
    s = open();
    EXPECT_EQ(s->getInt("level"), 1);
    EXPECT_EQ(s->getInt("Level"), 2);
    EXPECT_EQ(s->getInt("LEVEL"), 3);
    EXPECT_FALSE(s->hasKey("lEvEl"));
}

TEST_F(FilePrefStoreTest, ValuesPersistAcrossInstances) {
    // The file is text with a key and a value per line, so keys holding a space, a newline or a
    // percent sign must not break it up. The others cover a byte that is not valid UTF-8, the
    // empty key and an embedded NUL, which needs the explicit length 10 (3 + 1 + 6) because a
    // plain literal would end at "nul".
    PrefValues written = {{"level", 60},
                          {"min", INT32_MIN},
                          {"max", INT32_MAX},
                          {"zero", 0},
                          {"with space", 5},
                          {"new\nline", 6},
                          {"100%", 7},
                          {"\xFF\x01", 8},
                          {"", 9},
                          {std::string("nul\0inside", 10), 10}};
    {
        auto s = open();
        for (auto& [k, v] : written) s->setInt(k, v);
        ASSERT_TRUE(s->save());
        EXPECT_FALSE(s->dirty());
    }
    auto s = open();
    EXPECT_EQ(s->origin(), FilePrefStore::Origin::MainFile);
    EXPECT_EQ(s->all(), written);
    EXPECT_FALSE(s->dirty());
    EXPECT_TRUE(m_log.lines().empty());
}

TEST_F(FilePrefStoreTest, UnsavedValuesAreSavedWhenTheStoreGoes) {
    // The temporary store is destroyed at the end of this statement, and its destructor has to do
    // the save. The next line then reads the value through a new store.
    open()->setInt("coins", 42);
    EXPECT_EQ(open()->getInt("coins"), 42);
}

TEST_F(FilePrefStoreTest, SaveWithNothingChangedLeavesTheFileAlone) {
    auto s = open();
    s->setInt("level", 2);
    ASSERT_TRUE(s->save());
    ino_t before = inodeOf(prefsPath());
    s->setInt("level", 2); // same value: not a change
    EXPECT_FALSE(s->dirty());
    EXPECT_TRUE(s->save());
    EXPECT_EQ(inodeOf(prefsPath()), before);
}

// Follows one key through three saves: after the second, prefs.bak holds level 1; after the third
// it holds level 2 and the file with level 1 is gone. One older generation is kept, not a history.
TEST_F(FilePrefStoreTest, EachSaveKeepsTheFileItReplacesAsTheLastGoodCopy) {
    auto s = open();
    s->setInt("level", 1);
    ASSERT_TRUE(s->save());
    EXPECT_FALSE(fs::exists(bakPath())); // nothing to keep yet
    std::string first = readBytes(prefsPath());
    s->setInt("level", 2);
    ASSERT_TRUE(s->save());
    EXPECT_EQ(readBytes(bakPath()), first);
    std::string second = readBytes(prefsPath());
    s->setInt("level", 3);
    ASSERT_TRUE(s->save());
    EXPECT_EQ(readBytes(bakPath()), second);
    EXPECT_EQ(PrefFile::decode(readBytes(prefsPath())).values, (PrefValues{{"level", 3}}));
    // Only the two files and the lock stay behind.
    EXPECT_EQ(namesStartingWith(dir(), "prefs"), (std::vector<std::string>{"prefs", "prefs.bak", "prefs.lock"}));
}

TEST_F(FilePrefStoreTest, LeftoversOfAKilledSaveAreHarmless) {
    saveTwice(kPrevious, kCurrent);
    // What a save killed half way leaves: a partial temporary file and a second name
    // of the backup.
    writeBytes(prefsPath() + ".tmp", "kerbloom-prefs 1\ncoi");
    // With this link the name prefs.bak.new is already taken when the next save stages its backup.
    // That save must still get through and leave neither leftover behind.
    ASSERT_EQ(::link(bakPath().c_str(), (bakPath() + ".new").c_str()), 0);
    auto s = open();
    EXPECT_EQ(s->origin(), FilePrefStore::Origin::MainFile);
    EXPECT_EQ(s->all(), kCurrent);
    s->setInt("coins", 1);
    ASSERT_TRUE(s->save());
    EXPECT_EQ(PrefFile::decode(readBytes(bakPath())).values, kCurrent);
    EXPECT_EQ(namesStartingWith(dir(), "prefs"), (std::vector<std::string>{"prefs", "prefs.bak", "prefs.lock"}));
    EXPECT_TRUE(m_log.lines().empty());
}

// ---- more than one store on the folder (the game and the tool) ----

TEST_F(FilePrefStoreTest, EachSaveKeepsWhatOthersSavedUnderOtherKeysAndShowsIt) {
    saveTwice(kPrevious, kCurrent);
    // Both stores load coins 250, level 4 and Sound 2 before either saves, so from here each can
    // hold values older than the file.
    auto game = open();
    auto tool = open();
    tool->setInt("mykey", 42);
    ASSERT_TRUE(tool->save());
    EXPECT_EQ(game->getInt("mykey"), 0); // not read again until its next save
    game->setInt("coins", 300);
    ASSERT_TRUE(game->save());
    EXPECT_EQ(game->getInt("mykey"), 42);
    // The game's save starts from what is on disk, which by now includes mykey, and lays its one
    // changed key over it. Writing its whole memory instead would have lost the tool's key.
    EXPECT_EQ(game->all(), (PrefValues{{"Sound", 2}, {"coins", 300}, {"level", 4}, {"mykey", 42}}));
    EXPECT_EQ(PrefFile::decode(readBytes(prefsPath())).values, game->all());
    // The tool's next save keeps the game's coins, as the game kept its key.
    tool->setInt("level", 5);
    ASSERT_TRUE(tool->save());
    EXPECT_EQ(open()->all(), (PrefValues{{"Sound", 2}, {"coins", 300}, {"level", 5}, {"mykey", 42}}));
    EXPECT_TRUE(m_log.lines().empty());
}

TEST_F(FilePrefStoreTest, OfTwoWritesOfOneKeyTheLaterSaveWinsAndOnlyChangesAreWritten) {
    saveTwice(kPrevious, kCurrent);
    auto first = open();
    auto second = open();
    first->setInt("coins", 5);
    ASSERT_TRUE(first->save());
    // This store loaded coins as 250 and has not seen the 5. Its own change still wins, because
    // the order of the saves decides and not what a store had read.
    second->setInt("coins", 9);
    ASSERT_TRUE(second->save());
    EXPECT_EQ(open()->getInt("coins"), 9);
    // `first` still holds its 5, but did not write coins again: its next save brings
    // the 9 in instead of putting the 5 back.
    EXPECT_EQ(first->getInt("coins"), 5);
    first->setInt("level", 6);
    ASSERT_TRUE(first->save());
    EXPECT_EQ(first->getInt("coins"), 9);
    EXPECT_EQ(open()->all(), (PrefValues{{"Sound", 2}, {"coins", 9}, {"level", 6}}));
}

TEST_F(FilePrefStoreTest, AFailedSaveKeepsItsChangesForTheNextMerge) {
    saveTwice(kPrevious, kCurrent);
    auto game = open();
    // Putting a file where the folder was makes the save fail for any user, while taking away
    // write permission would not stop root.
    fs::rename(dir(), dir() + ".away");
    writeBytes(dir(), "a file");
    game->setInt("coins", 700);
    EXPECT_FALSE(game->save());
    fs::remove(dir());
    fs::rename(dir() + ".away", dir());
    auto tool = open();
    tool->setInt("mykey", 42);
    // This save comes between the game's failed one and its retry, so the file now has coins 250
    // and mykey 42. The retry must add coins 700 to that and not write back the state from when it
    // first failed.
    ASSERT_TRUE(tool->save());
    ASSERT_TRUE(game->save());
    EXPECT_EQ(open()->all(), (PrefValues{{"Sound", 2}, {"coins", 700}, {"level", 4}, {"mykey", 42}}));
}

TEST_F(FilePrefStoreTest, FileDamagedWhileRunningGivesWayToEverythingThisProcessHolds) {
    saveTwice(kPrevious, kCurrent);
    auto game = open();
    writeBytes(prefsPath(), "damaged while the game ran");
    // The store needs a change here: with nothing changed, save() leaves the file alone and the
    // damage would not be noticed.
    game->setInt("level", 9);
    ASSERT_TRUE(game->save());
    // The game's coins (250), not the older copy's (100): it held newer values than that.
    EXPECT_EQ(open()->all(), (PrefValues{{"Sound", 2}, {"coins", 250}, {"level", 9}}));
    EXPECT_EQ(m_log.lines(), (std::vector<std::string>{
                                 "error: preference file " + prefsPath() +
                                 " is corrupt (it is not a preference file (unknown header)); kept aside as " +
                                 prefsPath() + ".corrupt-1; the values in memory are saved in its place"}));
    EXPECT_EQ(readBytes(prefsPath() + ".corrupt-1"), "damaged while the game ran");
}

TEST_F(FilePrefStoreTest, FileRemovedWhileRunningKeepsTheCopysOtherKeys) {
    saveTwice(kPrevious, kCurrent);
    auto game = open();
    {
        // The tool's first save writes mykey beside level 4; the second moves that file to
        // prefs.bak and writes level 5. Once prefs is removed, level 5 is lost, and the result
        // takes level 4 and mykey from the copy and coins 1 from the game. The game was opened
        // before mykey existed, so that key can come from nowhere but the copy.
        auto tool = open();
        tool->setInt("mykey", 42);
        ASSERT_TRUE(tool->save());
        tool->setInt("level", 5);
        ASSERT_TRUE(tool->save()); // prefs.bak now holds mykey too
    }
    fs::remove(prefsPath());
    game->setInt("coins", 1);
    ASSERT_TRUE(game->save());
    EXPECT_EQ(open()->all(), (PrefValues{{"Sound", 2}, {"coins", 1}, {"level", 4}, {"mykey", 42}}));
    EXPECT_TRUE(m_log.lines().empty());
}

// ---- a damaged or unreadable file ----

struct Damage {
    // Used as the test name too, so it must be unique and made of letters, digits or underscores.
    const char* name;
    // Gets the path of prefs and must leave the damaged thing at that path. An ASSERT inside it
    // returns from the lambda, not from the test.
    std::function<void(const std::string& path)> apply;
    const char* what; // "is corrupt (" or "cannot be read ("
    const char* whyContains;
};

// The header is 17 bytes, so the first line is "key17 1"; taking the current size as the number
// makes every key different. The loop ends with the first line that passes the limit. The file has
// no checksum, yet "too large" is the expected reason, so size has to be judged before content.
std::string hugeFile() {
    std::string bytes = "kerbloom-prefs 1\n";
    while (bytes.size() <= PrefFile::kMaxBytes) bytes += "key" + std::to_string(bytes.size()) + " 1\n";
    return bytes;
}

void editFile(const std::string& path, const std::function<void(std::string&)>& edit) {
    std::string bytes = readBytes(path);
    edit(bytes);
    writeBytes(path, bytes);
}

// Each row damages the file that holds kCurrent, whose text "250" must be there for the value
// flip. That flip turns '2' (0x32) into '6' (0x36), so coins reads 650: still a well-formed
// number, which the checksum alone gives away. Flipping the first header byte turns 'k' into 'K',
// and that is reported as an unknown header and not as a checksum mismatch.
const Damage kDamages[] = {
    {"TruncatedToHalf", [](auto& p) { editFile(p, [](auto& b) { b.resize(b.size() / 2); }); }, "is corrupt (",
     "truncated"},
    {"LastByteCut", [](auto& p) { editFile(p, [](auto& b) { b.pop_back(); }); }, "is corrupt (", "truncated"},
    {"FlippedByteInAValue", [](auto& p) { editFile(p, [](auto& b) { b[b.find("250")] ^= 0x04; }); },
     "is corrupt (", "checksum mismatch"},
    {"FlippedByteInTheHeader", [](auto& p) { editFile(p, [](auto& b) { b[0] ^= 0x20; }); }, "is corrupt (",
     "not a preference file"},
    {"Garbage", [](auto& p) { writeBytes(p, "\x1f\x8b\x08 compressed? no, garbage \x01\x02\x03"); },
     "is corrupt (", "not a preference file"},
    {"ZeroedBlock", [](auto& p) { editFile(p, [](auto& b) { b.assign(b.size(), '\0'); }); }, "is corrupt (",
     "not a preference file"},
    {"EmptyFile", [](auto& p) { writeBytes(p, ""); }, "is corrupt (", "the file is empty"},
    {"WrongVersion", [](auto& p) { writeBytes(p, sealedFile("coins 999\n", 7)); }, "is corrupt (",
     "format version 7"},
    {"HugeFile", [](auto& p) { writeBytes(p, hugeFile()); }, "is corrupt (", "too large"},
    {"FolderInItsPlace",
     [](auto& p) {
         // The file has to go first, as a folder cannot be made under a name in use. The inner
         // folder makes this one non-empty, so the test can tell that it was moved whole and not
         // replaced by an empty one.
         fs::remove(p);
         fs::create_directories(p + "/inside");
     },
     "cannot be read (", "not a regular file but a folder"},
    // Opened without blocking, so refused at once rather than waited on for ever.
    {"FifoInItsPlace",
     [](auto& p) {
         fs::remove(p);
         ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
     },
     "cannot be read (", "not a regular file but a FIFO"},
    {"LinkToAFifo",
     [](auto& p) {
         // The FIFO sits beside prefs under its own name, and prefs becomes a link to it.
         // fs::is_fifo follows links, so the test treats this row like the plain FIFO, before and
         // after the move.
         fs::remove(p);
         ASSERT_EQ(::mkfifo((p + "-fifo").c_str(), 0644), 0);
         fs::create_symlink(p + "-fifo", p);
     },
     "cannot be read (", "not a regular file but a FIFO"},
};

// GoogleTest finds this by argument lookup and prints the name in failure messages; without it,
// the struct would be shown as raw bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedFileTest : public FilePrefStoreTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFileTest, IsLoggedOnceKeptAsideAndTheLastGoodCopyLoaded) {
    saveTwice(kPrevious, kCurrent);
    GetParam().apply(prefsPath());
    // Asked before the store opens, because opening moves the thing away from this path.
    bool wasFolder = fs::is_directory(prefsPath());
    bool wasFifo = fs::is_fifo(prefsPath());
    // A folder has no bytes to compare, and reading a FIFO that has no writer could block the test
    // for ever.
    std::string damaged = wasFolder || wasFifo ? "" : readBytes(prefsPath());

    auto s = open();
    const std::string aside = prefsPath() + ".corrupt-1";
    auto lines = m_log.lines();
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    // The start and end of the line are fixed for every row; the reason between them differs, so
    // it is checked by a fragment.
    const std::string head = "error: preference file " + prefsPath() + " " + GetParam().what;
    const std::string tail = "; kept aside as " + aside + "; using the last good copy " + bakPath();
    EXPECT_EQ(lines[0].substr(0, head.size()), head) << lines[0];
    EXPECT_NE(lines[0].find(GetParam().whyContains), std::string::npos) << lines[0];
    // Without this check, a line shorter than the tail would make the unsigned subtraction below
    // wrap round, and substr would throw.
    ASSERT_GE(lines[0].size(), tail.size());
    EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail) << lines[0];

    EXPECT_EQ(s->origin(), FilePrefStore::Origin::LastGoodCopy);
    EXPECT_EQ(s->all(), kPrevious);
    // The damaged thing was moved, not copied, which leaves the name free for the next save to
    // write a good file.
    EXPECT_FALSE(fs::exists(prefsPath()));
    if (wasFolder) {
        EXPECT_TRUE(fs::is_directory(aside + "/inside"));
    } else if (wasFifo) {
        EXPECT_TRUE(fs::is_fifo(aside));
    } else {
        EXPECT_EQ(readBytes(aside), damaged);
    }

    // The recovered values are written back as a good file at the next save.
    EXPECT_TRUE(s->dirty());
    // No setInt came before this: recovery alone leaves the store dirty. The next store must then
    // find a good main file and log nothing, so the damage is reported in one run and not again at
    // every start.
    ASSERT_TRUE(s->save());
    s.reset();
    m_log.clear();
    auto again = open();
    EXPECT_EQ(again->origin(), FilePrefStore::Origin::MainFile);
    EXPECT_EQ(again->all(), kPrevious);
    EXPECT_TRUE(m_log.lines().empty());
    EXPECT_TRUE(fs::exists(aside)); // kept, not cleaned up
}

// Names each case after its row, for example
// Damages/DamagedFileTest.IsLoggedOnceKeptAsideAndTheLastGoodCopyLoaded/EmptyFile, in place of a
// row number.
INSTANTIATE_TEST_SUITE_P(Damages, DamagedFileTest, ::testing::ValuesIn(kDamages),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(FilePrefStoreTest, DamagedFileWithNoGoodCopyStartsEmptyAndSaysSo) {
    auto s = open();
    s->setInt("coins", 5);
    ASSERT_TRUE(s->save()); // the first save leaves no backup
    s.reset();
    writeBytes(prefsPath(), "not prefs");
    s = open();
    EXPECT_EQ(m_log.lines(), (std::vector<std::string>{
                                 "error: preference file " + prefsPath() +
                                 " is corrupt (it is not a preference file (unknown header)); kept aside as " +
                                 prefsPath() + ".corrupt-1; there is no good copy, so the preferences start empty"}));
    // Not FirstRun, although the store is just as empty: a file was there and its values were
    // lost.
    EXPECT_EQ(s->origin(), FilePrefStore::Origin::Nothing);
    EXPECT_TRUE(s->all().empty());
    EXPECT_EQ(readBytes(prefsPath() + ".corrupt-1"), "not prefs");
}

TEST_F(FilePrefStoreTest, DamagedFileAndDamagedCopyAreBothKeptAside) {
    saveTwice(kPrevious, kCurrent);
    writeBytes(prefsPath(), "bad main");
    writeBytes(bakPath(), "bad copy");
    // The copy is tried after the main file fails, and both failures go into one log line. The
    // aside numbers count separately for each file name, so both get -1.
    auto s = open();
    EXPECT_EQ(m_log.lines(),
              (std::vector<std::string>{"error: preference file " + prefsPath() +
                                        " is corrupt (it is not a preference file (unknown header)); kept aside as " +
                                        prefsPath() + ".corrupt-1; the last good copy " + bakPath() +
                                        " is unusable too (it is not a preference file (unknown header); kept aside as " +
                                        bakPath() + ".corrupt-1), so the preferences start empty"}));
    EXPECT_EQ(s->origin(), FilePrefStore::Origin::Nothing);
    EXPECT_TRUE(s->all().empty());
    EXPECT_EQ(readBytes(prefsPath() + ".corrupt-1"), "bad main");
    EXPECT_EQ(readBytes(bakPath() + ".corrupt-1"), "bad copy");
}

TEST_F(FilePrefStoreTest, MissingFileWithACopyLoadsTheCopy) {
    saveTwice(kPrevious, kCurrent);
    // A missing main file beside a copy is no first run, so it is logged as an error. There is
    // nothing to keep aside, and the line says nothing of it.
    fs::remove(prefsPath());
    auto s = open();
    EXPECT_EQ(m_log.lines(), (std::vector<std::string>{"error: preference file " + prefsPath() +
                                                       " is missing; using the last good copy " + bakPath()}));
    EXPECT_EQ(s->origin(), FilePrefStore::Origin::LastGoodCopy);
    EXPECT_EQ(s->all(), kPrevious);
}

TEST_F(FilePrefStoreTest, EachDamagedFileGetsItsOwnAsideName) {
    saveTwice(kPrevious, kCurrent);
    // The aside files of earlier rounds stay in the folder, so the number goes up: round 1 takes
    // -1, round 2 takes -2, round 3 takes -3. Reusing a name would overwrite the evidence of
    // earlier damage, which the check of "damage 2" would show.
    for (int round = 1; round <= 3; ++round) {
        writeBytes(prefsPath(), "damage " + std::to_string(round));
        auto s = open();
        ASSERT_TRUE(s->save());
    }
    EXPECT_EQ(namesStartingWith(dir(), "prefs.corrupt-"),
              (std::vector<std::string>{"prefs.corrupt-1", "prefs.corrupt-2", "prefs.corrupt-3"}));
    EXPECT_EQ(readBytes(prefsPath() + ".corrupt-2"), "damage 2");
    EXPECT_EQ(m_log.countStartingWith("error: preference file "), 3);
}

// ---- saves that cannot be done ----

struct Obstacle {
    const char* name;
    // put and remove work as a pair: remove must undo all that put did, since the test then reads
    // the old file and expects the next save to succeed.
    std::function<void(const std::string& dir)> put;
    std::function<void(const std::string& dir)> remove;
    // DIR stands for the data folder, whose path is not known until the test runs.
    const char* whyContains; // relative to the data folder
};

// A full disk, as far as this process can tell: no file may grow past 0 bytes.
struct rlimit g_fileSizeLimit {};

const Obstacle kObstacles[] = {
    {"NoRoomForTheTemporaryFile",
     [](auto&) {
         // Kept in a global because the matching remove lambda, which captures nothing, needs it
         // to restore the limit.
         ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &g_fileSizeLimit), 0);
         // Writing past the limit raises SIGXFSZ, which by default ends the process. With the
         // signal ignored, the write fails with EFBIG instead, and that gives "File too large".
         std::signal(SIGXFSZ, SIG_IGN);
         struct rlimit none = g_fileSizeLimit;
         // The soft limit alone is lowered; a process without privileges could not raise the hard
         // one again. Empty files can still be made under a limit of 0, so the failure comes when
         // bytes go into prefs.tmp.
         none.rlim_cur = 0;
         ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
     },
     [](auto&) {
         ::setrlimit(RLIMIT_FSIZE, &g_fileSizeLimit);
         std::signal(SIGXFSZ, SIG_DFL);
     },
     "cannot write DIR/prefs.tmp: File too large"},
    {"DataFolderBecameAFile",
     [](auto& d) {
         // The saved files move away with the folder and come back unchanged afterwards, so the
         // comparison with the earlier bytes holds for this row too.
         fs::rename(d, d + ".away");
         writeBytes(d, "a file");
     },
     [](auto& d) {
         fs::remove(d);
         fs::rename(d + ".away", d);
     },
     "cannot create DIR/prefs.lock: Not a directory"},
};

void PrintTo(const Obstacle& o, std::ostream* os) { *os << o.name; }

class SaveFailureTest : public FilePrefStoreTest, public ::testing::WithParamInterface<Obstacle> {};

TEST_P(SaveFailureTest, KeepsValuesUnsavedLogsOnceAndRecovers) {
    saveTwice(kPrevious, kCurrent);
    // Taken before the obstacle is put up, as one of the rows moves the whole folder away.
    const std::string before = readBytes(prefsPath());
    auto s = open();
    GetParam().put(dir());

    s->setInt("coins", 999);
    EXPECT_FALSE(s->save());
    EXPECT_FALSE(s->save()); // the engine retries every frame; the log says it once
    EXPECT_TRUE(s->dirty());
    EXPECT_EQ(s->getInt("coins"), 999);
    auto lines = m_log.lines();
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    // The loop below puts the real folder in for DIR and ends when no DIR is left, so the folder's
    // own path must not contain those letters.
    std::string why = GetParam().whyContains;
    while (why.find("DIR") != std::string::npos) why.replace(why.find("DIR"), 3, dir());
    // rfind with position 0 can match at the start of the line and nowhere else, so a result of 0
    // means the line begins with this text.
    EXPECT_EQ(lines[0].rfind("error: cannot save preferences to " + prefsPath() + " (", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(why), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("the values stay in memory"), std::string::npos) << lines[0];
    EXPECT_NE(s->lastSaveError().find(why), std::string::npos) << s->lastSaveError();

    // The obstacle goes before the files are checked, because the old file cannot be reached under
    // its name while the folder is away.
    GetParam().remove(dir());
    // Nothing on disk changed and no temporary file was left behind.
    EXPECT_EQ(readBytes(prefsPath()), before);
    EXPECT_FALSE(fs::exists(prefsPath() + ".tmp"));

    m_log.clear();
    EXPECT_TRUE(s->save());
    EXPECT_FALSE(s->dirty());
    EXPECT_TRUE(s->lastSaveError().empty());
    // The two failed calls above are the 2 in this line. A save that works after failures is
    // logged, so the log shows that the trouble ended; an ordinary save logs nothing.
    EXPECT_EQ(m_log.lines(), (std::vector<std::string>{"warning: preferences saved to " + prefsPath() +
                                                       " after 2 failed attempts"}));
    EXPECT_EQ(open()->getInt("coins"), 999);
}

INSTANTIATE_TEST_SUITE_P(Obstacles, SaveFailureTest, ::testing::ValuesIn(kObstacles),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- things in the way of a save, which still goes through ----

struct InTheWay {
    const char* name;
    const char* at;       // relative to the data folder
    const char* what;     // "folder", "fifo" or "link" (to a name outside the store, free)
    const char* line;     // the one log line, DIR for the folder; empty: none
    const char* keptAs;   // where the thing is afterwards, relative to the folder; empty: removed
};

// What happens depends on the thing and on the name. A folder may hold someone's files, so at the
// temporary, staged or backup name it is moved aside with a warning. A FIFO or link at the
// temporary name is replaced without a word. At the lock name, things are not moved aside, and the
// store locks the data folder itself instead.
const InTheWay kInTheWay[] = {
    {"FolderAtTheTemporaryName", "prefs.tmp", "folder",
     "warning: a folder was in the way at DIR/prefs.tmp; kept aside as DIR/prefs.tmp.corrupt-1", "prefs.tmp.corrupt-1"},
    {"FolderAtTheStagedCopy", "prefs.bak.new", "folder",
     "warning: a folder was in the way at DIR/prefs.bak.new; kept aside as DIR/prefs.bak.new.corrupt-1",
     "prefs.bak.new.corrupt-1"},
    {"FolderAtTheCopy", "prefs.bak", "folder",
     "warning: a folder was in the way at DIR/prefs.bak; kept aside as DIR/prefs.bak.corrupt-1", "prefs.bak.corrupt-1"},
    {"FolderAtTheLock", "prefs.lock", "folder",
     "warning: DIR/prefs.lock is not a regular file but a folder; saves lock the folder DIR instead", "prefs.lock"},
    {"FifoAtTheLock", "prefs.lock", "fifo",
     "warning: DIR/prefs.lock is not a regular file but a FIFO; saves lock the folder DIR instead", "prefs.lock"},
    // Followed, the link would have made the lock file wherever it points.
    {"LinkAtTheLock", "prefs.lock", "link",
     "warning: DIR/prefs.lock is not a regular file but a link; saves lock the folder DIR instead", ""},
    {"FifoAtTheTemporaryName", "prefs.tmp", "fifo", "", ""},
    // Written through, the link would have put the store's bytes wherever it points.
    {"LinkAtTheTemporaryName", "prefs.tmp", "link", "", ""},
};

void PrintTo(const InTheWay& w, std::ostream* os) { *os << w.name; }

class InTheWayTest : public FilePrefStoreTest, public ::testing::WithParamInterface<InTheWay> {};

TEST_P(InTheWayTest, IsKeptAsideOrStepsAroundAndEverySaveGoesThrough) {
    saveTwice(kPrevious, kCurrent);
    const InTheWay& w = GetParam();
    const std::string at = dir() + "/" + w.at;
    // Nothing is created under this name, so a link to it dangles. A save that opened the link for
    // writing would make the file, and the test looks for exactly that at the end.
    const std::string outside = m_scratch.file("outside");
    // The two saves above left real files at prefs.bak and prefs.lock, which must go before
    // something else can take the name. For a name that is not there, fs::remove does nothing.
    fs::remove(at);
    if (std::string(w.what) == "folder") fs::create_directories(at + "/inside");
    if (std::string(w.what) == "fifo") {
        ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
    }
    if (std::string(w.what) == "link") fs::create_symlink(outside, at);

    auto s = open();
    // Two saves are needed: the first meets the obstacle and writes 999, and the second writes
    // 1000 and turns the 999 into the backup. That proves the backup works again after the
    // obstacle, and that the warning is not repeated.
    s->setInt("coins", 999);
    EXPECT_TRUE(s->save()) << s->lastSaveError();
    s->setInt("coins", 1000);
    EXPECT_TRUE(s->save()) << s->lastSaveError();
    s.reset();

    std::vector<std::string> expected;
    // An empty text in the table means that no log line at all is expected.
    if (*w.line) {
        std::string line = w.line;
        while (line.find("DIR") != std::string::npos) line.replace(line.find("DIR"), 3, dir());
        expected.push_back(line);
    }
    EXPECT_EQ(m_log.lines(), expected); // once, not once a save
    auto again = open();
    EXPECT_EQ(again->origin(), FilePrefStore::Origin::MainFile);
    EXPECT_EQ(again->getInt("coins"), 1000);
    EXPECT_EQ(PrefFile::decode(readBytes(bakPath())).values.at("coins"), 999);
    EXPECT_FALSE(fs::exists(outside)); // nothing was made or written through a link
    if (*w.keptAs) {
        const std::string kept = dir() + "/" + w.keptAs;
        // The rows with a kept thing are folders and one FIFO, so whatever is not a folder is
        // checked as a FIFO.
        if (std::string(w.what) == "folder") EXPECT_TRUE(fs::is_directory(kept + "/inside"));
        else EXPECT_TRUE(fs::is_fifo(kept));
    }
    EXPECT_FALSE(fs::exists(prefsPath() + ".tmp"));
    // Renaming moves a link itself and not its target, so a link left at prefs.tmp would have
    // ended up as prefs.
    EXPECT_FALSE(fs::is_symlink(prefsPath()));
}

INSTANTIATE_TEST_SUITE_P(Obstacles, InTheWayTest, ::testing::ValuesIn(kInTheWay),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(FilePrefStoreTest, DataFolderRemovedWhileRunningIsMadeAgain) {
    auto s = open();
    s->setInt("level", 5);
    ASSERT_TRUE(s->save());
    // Takes the backup and the lock file away as well, so the next save has to make the folder and
    // all it needs from nothing. The new value 6 gives it something to write.
    fs::remove_all(dir());
    s->setInt("level", 6);
    EXPECT_TRUE(s->save());
    EXPECT_EQ(open()->getInt("level"), 6);
    EXPECT_TRUE(m_log.lines().empty());
}

TEST_F(FilePrefStoreTest, UnusableDataFolderKeepsValuesInMemoryAndSaysSo) {
    writeBytes(m_scratch.file("blocker"), "a file, not a folder");
    const std::string bad = m_scratch.file("blocker") + "/data";
    FilePrefStore s(bad);
    // The constructor does not throw when the folder cannot be made: the store goes on in memory,
    // and setInt and getInt work as usual. Values are lost at exit, which is why the log says so
    // at once.
    EXPECT_EQ(s.origin(), FilePrefStore::Origin::Nothing);
    EXPECT_EQ(m_log.lines(), (std::vector<std::string>{
                                 "error: cannot create the preference folder " + bad +
                                 " (Not a directory); the preferences start empty and are kept in memory only"}));
    s.setInt("coins", 3);
    EXPECT_FALSE(s.save());
    EXPECT_EQ(s.getInt("coins"), 3);
    EXPECT_EQ(m_log.countStartingWith("error: cannot save preferences to " + bad + "/prefs ("), 1);
}

TEST_F(FilePrefStoreTest, RefusesToWriteAFileItCouldNotLoadAgain) {
    saveTwice(kPrevious, kCurrent);
    const std::string before = readBytes(prefsPath());
    auto s = open();
    const std::string longKey(4000, 'k');
    // The keys alone pass the limit: with i running from 0 up to kMaxBytes / 4000, there is one
    // key more than could fit at 4000 bytes each. The number at the end keeps the keys apart. A
    // file of that size would be refused as too large when loaded, so save() must fail before it
    // replaces the good one.
    for (int i = 0; i * 4000 <= static_cast<int>(PrefFile::kMaxBytes); ++i) s->setInt(longKey + std::to_string(i), i);
    EXPECT_FALSE(s->save());
    EXPECT_EQ(m_log.countStartingWith("error: cannot save preferences to " + prefsPath() +
                                      " (the preferences would take "),
              1);
    EXPECT_EQ(readBytes(prefsPath()), before);
    EXPECT_TRUE(s->dirty());
}

// ---- how the engine and the app use it ----

TEST_F(FilePrefStoreTest, EngineSavesAtTheEndOfAChangingFrameAndAtQuit) {
    ScratchDir content;
    {
        EngineConfig cfg;
        cfg.contentDir = content.path();
        Engine engine(cfg);
        // The engine takes ownership of the store, so the store ends with the engine at the close
        // of this block.
        engine.setPrefs(open());
        engine.prefs().setInt("level", 1);
        engine.step();
        // Read straight from disk while the engine still runs, which shows that the save was done
        // by the time step() returned and did not wait for the end.
        EXPECT_EQ(PrefFile::decode(readBytes(prefsPath())).values, (PrefValues{{"level", 1}}));
        ino_t written = inodeOf(prefsPath());
        engine.step(); // nothing changed: nothing written
        EXPECT_EQ(inodeOf(prefsPath()), written);
        engine.prefs().setInt("coins", 50); // changed after the last frame: saved at quit
    }
    EXPECT_EQ(open()->all(), (PrefValues{{"coins", 50}, {"level", 1}}));
}

TEST_F(FilePrefStoreTest, OpenPrefStoreUsesTheGivenFolderOrTheDefaultOne) {
    {
        // Each store is closed before its folder is read through a second one, so the values
        // checked come from disk and not from memory.
        auto s = openPrefStore(dir());
        s->setInt("car", 2);
        ASSERT_TRUE(s->save());
    }
    EXPECT_EQ(FilePrefStore(dir()).getInt("car"), 2);

    // The text is copied because the setenv below may invalidate the pointer. After that, `old` is
    // tested for null but not read, which tells an unset variable from an empty one when it is
    // restored.
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", m_scratch.file("xdg").c_str(), 1);
    {
        // An empty name selects the default folder, which is "kerbloom" under XDG_DATA_HOME; the
        // variable points into the scratch folder so that the real data folder is left alone.
        auto s = openPrefStore("");
        s->setInt("car", 4);
        ASSERT_TRUE(s->save());
    }
    if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(FilePrefStore(m_scratch.file("xdg") + "/kerbloom").getInt("car"), 4);
}

} // namespace
