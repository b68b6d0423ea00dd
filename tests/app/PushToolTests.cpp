// `kerbloom push` and the game's inbox, through the executable: what a player's machine runs.
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/SceneFixture.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kb;
using namespace kb::test;
namespace fs = std::filesystem;

namespace {

// Runs the executable on a scratch data folder, with the push command filling the inbox and short
// headless games emptying it. The tests compare exit codes, the game's debug log and the files
// left in the inbox. Messages the command would not or could not write are placed in the inbox by
// hand. Each game run logs to a file of its own, so a later start can be checked for what it no
// longer reports. A status of -1 means that the run never began.
struct Ran {
    int status = -1;    // the exit code, or 128 + the signal that ended it
    std::string output; // stdout and stderr
};

// Runs the executable with these arguments exactly (no shell in between); a run that has not
// ended after two minutes is stopped and reported as hung.
Ran runKerbloom(const std::vector<std::string>& args) {
    Ran r;
    // execv takes pointers to non-const char but does not write through them. They point into
    // `args`, which outlives the call.
    std::vector<char*> argv{const_cast<char*>(KERBLOOM_EXE)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeFd[2];
    if (::pipe(pipeFd) != 0) return r;
    // The argument array is complete before the fork, so the child only has to redirect its output
    // and exec; if that fails, it exits with 127.
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFd[1], 1);
        ::dup2(pipeFd[1], 2);
        ::close(pipeFd[0]);
        ::close(pipeFd[1]);
        ::execv(KERBLOOM_EXE, argv.data());
        ::_exit(127);
    }
    ::close(pipeFd[1]);
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    // Killing a hung child closes its end of the pipe, which is what lets the read loop below
    // finish.
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        // Testing `done` covers a child that ends before this thread starts to wait, when the
        // notify would be missed.
        if (!cv.wait_for(lock, std::chrono::minutes(2), [&] { return done; })) ::kill(pid, SIGKILL);
    });
    char buf[4096];
    ssize_t n;
    // Reads until all write ends are closed, which is why the parent closed its own copy first.
    while ((n = ::read(pipeFd[0], buf, sizeof buf)) > 0)
        r.output.append(buf, static_cast<size_t>(n));
    ::close(pipeFd[0]);
    {
        std::lock_guard lock(m);
        done = true;
    }
    cv.notify_one();
    // Joined before waitpid: until the child is reaped its pid cannot be given to another process,
    // so the kill cannot hit a stranger.
    watchdog.join();
    int st = 0;
    ::waitpid(pid, &st, 0);
    // A run killed by the watchdog gives 128 + 9 = 137.
    r.status = WIFSIGNALED(st) ? 128 + WTERMSIG(st) : WEXITSTATUS(st);
    return r;
}

// A file that cannot be opened reads as an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Splits at '\n' only, so a stray '\r' stays in its line and is caught as a control byte.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

class PushTool : public ::testing::Test {
protected:
    Ran push(std::vector<std::string> args) {
        args.insert(args.begin(), "push");
        args.push_back("--data-dir");
        args.push_back(data.path());
        return runKerbloom(args);
    }
    // A short headless run of the game over the data dir; its debug log.
    std::string play() {
        // The number grows with each start, so the text returned belongs to this run alone.
        std::string logFile = data.path() + "/log-" + std::to_string(++m_runs) + ".txt";
        Ran r = runKerbloom({"--headless", "--frames", "5", "--data-dir", data.path(), "--log", logFile});
        EXPECT_EQ(r.status, 0) << r.output;
        return readAll(logFile);
    }
    std::string inbox() const { return data.path() + "/push-inbox"; }

    ScratchDir data;
    int m_runs = 0;
};

TEST_F(PushTool, DeepDataIsRefusedInsteadOfCrashingTheTool) {
    // The object and its 50,000 arrays make 50,001 levels against the 15 allowed.
    std::string deep = "{\"a\":" + std::string(50'000, '[') + std::string(50'000, ']') + "}";
    Ran r = push({"receive", "--body", "x", "--data", deep});
    EXPECT_EQ(r.status, 2) << "139 was a stack overflow";
    EXPECT_EQ(r.output, "push: --data is nested deeper than 15 levels; the game would reject the message\n");
    // The refusal has to come before the tool creates anything.
    EXPECT_FALSE(fs::exists(inbox()));
}

TEST_F(PushTool, TextFromAMessageCannotForgeALogLine) {
    ASSERT_EQ(push({"receive", "--body", "hello\nerror: forged line", "--data", R"({"level":1})"}).status, 0);
    // The literal is split because a hex escape takes as many hex digits as follow, and the 'e' of
    // "el" is one.
    ASSERT_EQ(push({"inapp", "--click", "lev\x01" "el"}).status, 0);
    // Written straight into the inbox, as a command-line argument cannot hold a zero byte.
    data.write("push-inbox/nul.json", R"({"kind":"inapp","click":"x\u0000y"})");
    data.write("push-inbox/z\x1b[31mred.json", R"({"kind":"receive","body":"b"})");
    data.write("push-inbox/y\x1b[2J.json", "not json");
    std::string log = play();
    for (const std::string& line : linesOf(log)) {
        // rfind with position 0 matches only at the start of the line, so the escaped text inside
        // a longer line is allowed.
        EXPECT_NE(line.rfind("error: forged", 0), 0u) << "a forged line";
        for (char c : line)
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << "a control byte in: " << line;
    }
    for (const char* expected : {
             "HandleNotificationReceived body: hello\\nerror: forged line",
             "[HandleNotificationReceived] message hello\\nerror: forged line, additionalData: {\"level\":1}",
             "In-App Message opened with action.clickName lev\\x01el",
             "In-App Message opened with action.clickName x\\x00y",
             "push: delivering receive message z\\x1b[31mred",
         }) {
        auto lines = linesOf(log);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), expected), 1) << expected << "\n" << log;
    }
    EXPECT_NE(log.find("error: push inbox: rejected y\\x1b[2J.json: not valid JSON"), std::string::npos) << log;
}

TEST_F(PushTool, NothingInTheInboxIsFollowedOutOfItOrWaitedOn) {
    ScratchDir outside;
    outside.write("message.json", R"({"kind":"receive","body":"from outside"})");
    outside.write("plain.txt", "top secret text");
    fs::create_directories(outside.file("rejected"));
    fs::create_directories(inbox());
    fs::create_symlink(outside.file("message.json"), inbox() + "/link.json");
    fs::create_symlink(outside.file("plain.txt"), inbox() + "/text.json");
    fs::create_directory_symlink(outside.file("rejected"), inbox() + "/rejected");
    // A plain open of this would wait for a writer and hang the game.
    ASSERT_EQ(::mkfifo((inbox() + "/fifo.json").c_str(), 0644), 0);
    // An ordinary broken message, so that a regular file also has to go to rejected/, whose name
    // is taken by a link out of the inbox.
    data.write("push-inbox/bad.json", "{broken");

    std::string log = play();
    EXPECT_EQ(log.find("from outside"), std::string::npos) << log;
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
    EXPECT_EQ(log.find("'to'"), std::string::npos) << "the parser's quote of the target: " << log;
    for (const char* line : {"error: push inbox: rejected link.json: a symbolic link, not a regular file (moved to rejected/)",
                             "error: push inbox: rejected text.json: a symbolic link, not a regular file (moved to rejected/)",
                             "error: push inbox: rejected fifo.json: a FIFO, not a regular file (moved to rejected/)",
                             "warning: push inbox: rejected is a symbolic link, not a folder; moved it aside as rejected.displaced"})
        EXPECT_NE(log.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << log;
    EXPECT_TRUE(fs::is_empty(outside.file("rejected"))) << "nothing was moved out of the data dir";
    // symlink_status does not follow links, so this holds only if a real folder has replaced the
    // link.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(inbox() + "/rejected")));
    for (const char* name : {"bad.json", "fifo.json", "link.json", "text.json"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(inbox() + "/rejected/" + name))) << name;
    EXPECT_EQ(readAll(outside.file("plain.txt")), "top secret text");

    std::string again = play();
    EXPECT_EQ(again.find("push inbox"), std::string::npos) << "each was set aside once: " << again;
}

TEST_F(PushTool, AMessageThatCannotBeRemovedIsDeliveredAtOneStartOnly) {
    ASSERT_EQ(push({"inapp", "--click", "level"}).status, 0);
    // Made after the push, which still had to write its message into the folder.
    ReadOnlyFolder readOnly(inbox());
    if (!readOnly.ok()) GTEST_SKIP() << "no way to make a folder read-only here";
    int clicks = 0, complaints = 0;
    // Three starts, with both counts summed over all of them: one click in total means that the
    // second and third start stayed quiet.
    for (int start = 0; start < 3; ++start) {
        auto lines = linesOf(play());
        clicks += static_cast<int>(
            std::count(lines.begin(), lines.end(), "In-App Message opened with action.clickName level"));
        for (const std::string& l : lines)
            complaints += l.rfind("error: push inbox: cannot remove ", 0) == 0;
    }
    EXPECT_EQ(clicks, 1) << "the deep link fires once, not at every start";
    EXPECT_EQ(complaints, 1);
    // The record of what was delivered lies beside the inbox, which cannot be written to here.
    EXPECT_TRUE(fs::exists(data.path() + "/push-inbox.delivered"));
}

} // namespace
