#pragma once
// A child process with its stdout and stderr on pipes, for tests that need a second
// process: one that writes while the test reads, or one the test kills mid-write.
#include <string>
#include <sys/types.h>
#include <vector>

namespace kb::test {

class ChildProcess {
public:
    // Starts argv[0] (a path) with the given arguments. started() is false, and
    // error() says why, when it could not be started.
    explicit ChildProcess(const std::vector<std::string>& argv);
    // Kills a child that is still running and reaps it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }
    const std::string& error() const { return m_error; }

    // Waits until stdout holds at least `lines` complete lines, the child closes it,
    // or `timeoutMs` passes. True when the lines are there.
    bool waitForLines(size_t lines, int timeoutMs);
    void kill(int signal);
    // SIGSTOP, and back only once the whole child has stopped; resume() lets it go on.
    bool stop();
    void resume();
    // Reads both pipes to their end and reaps the child; returns the raw wait status.
    int finish();
    // finish(), but a child still running after `timeoutMs` is killed first (a hang
    // fails the test instead of stalling the suite). False when it had to be killed.
    bool finishWithin(int timeoutMs);

    const std::string& out() const { return m_out; }
    const std::string& err() const { return m_err; }
    std::vector<std::string> outLines() const; // complete lines only

    struct Result {
        int status = -1; // raw wait status; -1 when it did not start
        std::string out, err;
        bool hung = false; // still running at the time limit, and killed
        bool exitedWith(int code) const;
    };
    // Runs to completion, or for at most `timeoutMs` when it is not negative.
    static Result run(const std::vector<std::string>& argv, int timeoutMs = -1);

private:
    // Moves what the pipes hold into m_out/m_err; waits up to `timeoutMs` for something.
    void pump(int timeoutMs);

    pid_t m_pid = -1;
    int m_outFd = -1, m_errFd = -1;
    int m_status = -1;
    bool m_reaped = false;
    std::string m_out, m_err, m_error;
};

} // namespace kb::test
