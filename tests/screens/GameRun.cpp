/*
 * Runs the game as child processes through the shell and answers questions about frames from the
 * log files they leave. The frame searches go through logsAt, which starts the runs it lacks side
 * by side and keeps good logs in m_cache by frame count; shoot makes one separate run that the
 * cache never sees. The cache key holds neither preferences nor arguments, so presetPrefs has to
 * come before the first query. Failures are reported to gtest where they occur, and callers get an
 * empty result.
 */
#include "GameRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace kb::test {

namespace {

// Single quotes keep the shell from expanding anything inside; a quote in the text closes the
// string, adds an escaped quote and opens it again, so it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Runs `cmd` through the shell; its output (stdout and stderr) and exit status.
std::string runCommand(const std::string& cmd, int& status) {
    std::string out;
    std::FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) {
        status = -1;
        return "popen failed";
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int raw = pclose(p);
    // pclose gives a raw wait status: an exit with 3 becomes 3, and a death by signal 9 becomes
    // 137, as shells report it.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
    return out;
}

LogLines readLines(const std::string& path) {
    LogLines lines;
    std::ifstream in(path);
    // A file that cannot be opened yields no lines rather than an error, so a run that died before
    // logging still gets its failure message.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

bool hasInOrder(const LogLines& log, const std::vector<std::string>& prefixes) {
    // Taking the earliest line for each prefix leaves the most lines for the rest, so one pass is
    // enough. A line serves one prefix at most: the same prefix twice needs two lines. An empty
    // list holds at once.
    size_t next = 0;
    for (const std::string& line : log) {
        if (next == prefixes.size()) break;
        if (startsWith(line, prefixes[next])) ++next;
    }
    return next == prefixes.size();
}

int countLines(const LogLines& log, const std::string& prefix) {
    return static_cast<int>(
        std::count_if(log.begin(), log.end(), [&](const std::string& l) { return startsWith(l, prefix); }));
}

std::string tail(const LogLines& log, size_t n) {
    std::string out;
    // The sizes are unsigned, so a log shorter than n must start at 0; 10 - 25 would wrap to a
    // huge index.
    for (size_t i = log.size() > n ? log.size() - n : 0; i < log.size(); ++i)
        out += "  " + log[i] + "\n";
    return out;
}

GameRun::GameRun(std::string workDir, std::vector<std::string> args, std::string script)
    : m_dir(std::move(workDir)), m_args(std::move(args)) {
    std::filesystem::create_directories(m_dir);
    if (!script.empty()) {
        m_scriptFile = m_dir + "/input.txt";
        // The temporary stream closes at the end of this statement, so the script is on disk
        // before a run can read it.
        std::ofstream(m_scriptFile) << script;
    }
}

std::string GameRun::command(int frames, const std::string& dataDir, const std::string& logFile,
                             const std::string& png) const {
    std::string cmd = quoted(KERBLOOM_EXE);
    auto add = [&cmd](const std::string& word) {
        cmd += ' ';
        cmd += word;
    };
    add("--headless --frames " + std::to_string(frames));
    add("--data-dir");
    add(quoted(dataDir));
    add("--log");
    add(quoted(logFile));
    if (!m_scriptFile.empty()) {
        add("--script");
        add(quoted(m_scriptFile));
    }
    for (const std::string& a : m_args)
        add(quoted(a));
    if (!png.empty()) {
        add("--screenshot");
        add(quoted(png));
        add("--at-frame " + std::to_string(frames));
    }
    return cmd;
}

bool GameRun::preset(const std::string& dataDir) const {
    for (const auto& [key, value] : m_prefs) {
        int status = 0;
        std::string out = runCommand(quoted(KERBLOOM_EXE) + " prefs set " + quoted(key) + " " + std::to_string(value) +
                                         " --data-dir " + quoted(dataDir),
                                     status);
        if (status != 0) {
            ADD_FAILURE() << "kerbloom prefs set " << key << " " << value << " failed:\n" << out;
            return false;
        }
    }
    return true;
}

const LogLines* GameRun::cached(int frames) const {
    // The pointer goes into m_cache and is good only until the next log is added; logsAt copies
    // from it after its last insertion.
    for (const auto& [f, log] : m_cache)
        if (f == frames) return &log;
    return nullptr;
}

std::optional<LogLines> GameRun::logAt(int frames) { return logsAt({frames}).front(); }

std::vector<std::optional<LogLines>> GameRun::logsAt(const std::vector<int>& frames) {
    struct Pending {
        int frames;
        std::string data, logFile;
        std::FILE* pipe;
    };
    std::vector<Pending> pending;
    for (int f : frames) {
        // A frame asked for twice starts one run: {50, 50, 80} with an empty cache launches two,
        // and the last loop still answers all three.
        if (cached(f) ||
            std::any_of(pending.begin(), pending.end(), [f](const Pending& p) { return p.frames == f; }))
            continue;
        // The number gives each run its own data dir and log, which runs going on at the same time
        // need.
        const std::string tag = std::to_string(m_runs++);
        Pending p{f, m_dir + "/data-" + tag, m_dir + "/log-" + tag + ".txt", nullptr};
        std::filesystem::create_directories(p.data);
        if (!preset(p.data)) continue;
        // popen returns without waiting for the game, so this loop starts the whole batch before
        // the next one collects it.
        p.pipe = popen((command(f, p.data, p.logFile, {}) + " 2>&1").c_str(), "r");
        pending.push_back(p);
    }
    bool failed = false;
    // Pipes are drained one after another; a later game that fills its pipe just waits for its
    // turn.
    for (Pending& p : pending) {
        std::string out;
        int status = -1;
        if (p.pipe) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, p.pipe)) > 0)
                out.append(buf, n);
            int raw = pclose(p.pipe);
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
        }
        LogLines log = readLines(p.logFile);
        std::error_code ec;
        std::filesystem::remove_all(p.data, ec);
        std::filesystem::remove(p.logFile, ec);
        if (status != 0) {
            ADD_FAILURE() << "the game did not exit cleanly after " << p.frames << " frames (status "
                          << status << "):\n"
                          << out << tail(log);
            failed = true;
            continue;
        }
        m_cache.emplace_back(p.frames, std::move(log));
    }
    std::vector<std::optional<LogLines>> out;
    for (int f : frames) {
        // One unclean run empties the whole answer, even for frames already cached, but the good
        // logs stay cached for a later call.
        const LogLines* log = failed ? nullptr : cached(f);
        out.push_back(log ? std::optional<LogLines>(*log) : std::nullopt);
    }
    return out;
}

std::optional<int> GameRun::firstFrame(const std::function<bool(const LogLines&)>& holds, int lo, int hi) {
    // Probes side by side: first ever further from `lo` (most screens come soon after the click
    // that leads to them, and a run replays every frame from the first), then splitting the
    // interval found into eighths until it is one frame.
    constexpr int kProbes = 8;
    // For lo 1 and hi 1501 this gives 17, 33, 65, 129, 257, 513, 1025 and 1501, which is exactly
    // one round of eight.
    std::vector<int> far;
    for (int step = 16; lo + step < hi; step *= 2)
        far.push_back(lo + step);
    far.push_back(hi);
    int known = -1;     // a frame known to hold
    int below = lo - 1; // a frame known not to hold (lo - 1: none asked yet)
    for (size_t i = 0; i < far.size() && known < 0; i += kProbes) {
        std::vector<int> round(far.begin() + static_cast<long>(i),
                               far.begin() + static_cast<long>(std::min(far.size(), i + kProbes)));
        auto logs = logsAt(round);
        for (size_t k = 0; k < round.size(); ++k) {
            // A failed run ends the search, since counting it as not holding would move the lower
            // bound wrongly.
            if (!logs[k]) return std::nullopt;
            if (holds(*logs[k])) {
                known = round[k];
                // Probes rise and holds stays true once it is, so the first hit leaves below at
                // the last miss and the later logs add nothing.
                break;
            }
            below = round[k];
        }
    }
    if (known < 0) return std::nullopt;
    while (known - below > 1) {
        std::vector<int> round;
        const int span = known - below;
        for (int k = 1; k < kProbes; ++k) {
            // With below 129 and known 257 the probes are 145, 161 and so on to 241; the span
            // shrinks from 128 to 16, then 2, then 1.
            int f = below + static_cast<int>(static_cast<long>(span) * k / kProbes);
            // On short spans several k round to the same frame or to below itself, and those are
            // dropped: a span of 2 leaves one probe.
            if (f > below && f < known && (round.empty() || f > round.back())) round.push_back(f);
        }
        if (round.empty()) break;
        auto logs = logsAt(round);
        int newBelow = below, newKnown = known;
        for (size_t k = 0; k < round.size(); ++k) {
            if (!logs[k]) return std::nullopt;
            if (holds(*logs[k])) {
                newKnown = round[k];
                break;
            }
            newBelow = round[k];
        }
        below = newBelow;
        known = newKnown;
    }
    // `below` may still be lo - 1, never run: frame lo itself can hold.
    return known;
}

std::optional<int> GameRun::firstFrameWith(const std::vector<std::string>& prefixes, int lo, int hi) {
    return firstFrame([&](const LogLines& log) { return hasInOrder(log, prefixes); }, lo, hi);
}

std::optional<int> GameRun::firstFrameWithoutInterstitial(int from, int limit) {
    auto log = logAt(from);
    if (!log) return std::nullopt;
    // The count is fixed at from: with 3 opened and 2 closed there, the search wants the third
    // closing, and openings after from do not raise the target.
    const int opened = countLines(*log, "HandleInterstitialOpened");
    if (countLines(*log, "HandleInterstitialClosed") >= opened) return from;
    // Closings only add up: the first frame by which they match the openings found so far.
    return firstFrame(
        [opened](const LogLines& l) { return countLines(l, "HandleInterstitialClosed") >= opened; }, from + 1,
        limit);
}

GameRun::Shot GameRun::shoot(int frame, const std::string& png, const std::vector<int>& layoutAt) {
    Shot shot;
    shot.png = png;
    const std::string stem = png.substr(0, png.rfind('.'));
    const std::string data = m_dir + "/shot-data", logFile = stem + ".log", layoutFile = stem + ".layout";
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    // An old picture has to go first, because shot.ok takes the file's existence as proof that
    // this run wrote it.
    std::filesystem::remove(png, ec);
    std::filesystem::remove(layoutFile, ec);
    std::filesystem::create_directories(data);
    if (!preset(data)) return shot;
    std::string cmd = command(frame, data, logFile, png);
    if (!layoutAt.empty()) {
        std::string frames;
        // Frames are joined with commas, so {20, 60} is passed as 20,60.
        for (int f : layoutAt) {
            if (!frames.empty()) frames += ',';
            frames += std::to_string(f);
        }
        cmd += " --layout " + quoted(layoutFile) + " --layout-at " + frames;
    }
    int status = 0;
    shot.output = runCommand(cmd, status);
    ++m_runs;
    shot.log = readLines(logFile);
    shot.layouts = readLines(layoutFile);
    std::filesystem::remove_all(data, ec);
    shot.ok = status == 0 && std::filesystem::exists(png);
    if (!shot.ok)
        ADD_FAILURE() << "no screenshot of frame " << frame << " (status " << status << "):\n"
                      << shot.output << tail(shot.log);
    return shot;
}

} // namespace kb::test
