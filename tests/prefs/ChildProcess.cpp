/*
 * Runs a child process and gathers its stdout and stderr from two pipes. The constructor spawns it
 * and keeps the read ends; pump() does all the reading and sets a descriptor to -1 at end of
 * stream, which the waiting loops test for. The wait status is stored once with m_reaped, so that
 * a pid the system may have reused is neither signalled nor waited for.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kb::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    int outPipe[2], errPipe[2];
    // Close-on-exec keeps the original pipe ends out of the child; the copies made by dup2 lose
    // the flag. A stray write end there would hold back end of file.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        m_error = std::strerror(errno);
        return;
    }
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        m_error = std::strerror(errno);
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // posix_spawn returns its error number, so rc is used below and not errno.
    int rc = posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    m_outFd = outPipe[0];
    m_errFd = errPipe[0];
    if (rc != 0) {
        m_pid = -1;
        m_error = std::string("cannot start ") + args[0] + ": " + std::strerror(rc);
    }
}

ChildProcess::~ChildProcess() {
    // The kill comes first because finish() waits without a limit.
    if (started() && !m_reaped) {
        ::kill(m_pid, SIGKILL);
        finish();
    }
    if (m_outFd >= 0) ::close(m_outFd);
    if (m_errFd >= 0) ::close(m_errFd);
}

// Polls both pipes together, so a child blocked on a full stderr pipe cannot stall a wait for
// stdout.
void ChildProcess::pump(int timeoutMs) {
    pollfd fds[2];
    nfds_t n = 0;
    int* owners[2];
    std::string* sinks[2];
    if (m_outFd >= 0) {
        fds[n] = {m_outFd, POLLIN, 0};
        owners[n] = &m_outFd;
        sinks[n++] = &m_out;
    }
    if (m_errFd >= 0) {
        fds[n] = {m_errFd, POLLIN, 0};
        owners[n] = &m_errFd;
        sinks[n++] = &m_err;
    }
    if (n == 0) return;
    if (::poll(fds, n, timeoutMs) <= 0) return;
    for (nfds_t i = 0; i < n; ++i) {
        // POLLHUP may come without POLLIN; the read then returns 0 and closes the descriptor.
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[4096];
        ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
        if (got > 0) {
            sinks[i]->append(buf, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            ::close(*owners[i]);
            *owners[i] = -1;
        }
    }
}

bool ChildProcess::waitForLines(size_t lines, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (outLines().size() >= lines) return true;
        if (m_outFd < 0) return false;
        // The cast drops fractions: 0.7 ms left counts as 0 and ends the wait.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pump(static_cast<int>(left.count()));
    }
}

void ChildProcess::kill(int signal) {
    if (started() && !m_reaped) ::kill(m_pid, signal);
}

bool ChildProcess::stop() {
    if (!started() || m_reaped || ::kill(m_pid, SIGSTOP) != 0) return false;
    int status = 0;
    for (;;) {
        // WUNTRACED makes waitpid report a stop as well as an end. A stop does not reap the child,
        // so m_reaped stays false.
        pid_t r = ::waitpid(m_pid, &status, WUNTRACED);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (WIFSTOPPED(status)) return true;
        m_status = status; // it ended instead
        m_reaped = true;
        return false;
    }
}

void ChildProcess::resume() {
    if (started() && !m_reaped) ::kill(m_pid, SIGCONT);
}

bool ChildProcess::finishWithin(int timeoutMs) {
    if (!started()) return true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool killed = false;
    while (m_outFd >= 0 || m_errFd >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(SIGKILL);
            killed = true;
            break;
        }
        pump(static_cast<int>(left.count()));
    }
    // After a kill this still collects the output left in the pipes.
    finish();
    return !killed;
}

int ChildProcess::finish() {
    if (!started()) return -1;
    while (m_outFd >= 0 || m_errFd >= 0) pump(-1);
    if (!m_reaped) {
        while (::waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
        }
        m_reaped = true;
    }
    return m_status;
}

std::vector<std::string> ChildProcess::outLines() const {
    std::vector<std::string> lines;
    size_t start = 0;
    // "a\nb\nc" gives "a" and "b"; the unfinished "c" is left out.
    for (size_t nl; (nl = m_out.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(m_out.substr(start, nl - start));
    return lines;
}

bool ChildProcess::Result::exitedWith(int code) const {
    // The -1 of a child that did not start is ruled out before the wait macros decode it.
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == code;
}

ChildProcess::Result ChildProcess::run(const std::vector<std::string>& argv, int timeoutMs) {
    ChildProcess child(argv);
    Result r;
    if (!child.started()) {
        r.err = child.error();
        return r;
    }
    if (timeoutMs >= 0) r.hung = !child.finishWithin(timeoutMs);
    // After finishWithin() this just returns the stored status.
    r.status = child.finish();
    r.out = child.out();
    r.err = child.err();
    return r;
}

} // namespace kb::test
