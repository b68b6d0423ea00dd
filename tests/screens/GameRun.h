#pragma once
// Runs the real kerbloom executable from a fresh data dir, as a player starting the game for the
// first time would: to read its log at a given frame (headless, nothing drawn, cheap), to find the
// first frame at which the log shows something (searched over such runs), and to shoot one frame
// through the real renderer on SDL's offscreen driver.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kb::test {

using LogLines = std::vector<std::string>;

// Whether `log` holds lines starting with each of `prefixes`, in that order (other lines between).
bool hasInOrder(const LogLines& log, const std::vector<std::string>& prefixes);
// How many lines start with `prefix`.
int countLines(const LogLines& log, const std::string& prefix);
// The last `n` lines, one a line, for failure messages.
std::string tail(const LogLines& log, size_t n = 25);

class GameRun {
  public:
    // `args`: the game's own options (for example {"--autopilot"}); `script`: the text of a --script
    // file, or empty for none. Every run starts from a data dir of its own, made empty.
    GameRun(std::string workDir, std::vector<std::string> args, std::string script = {});
    // Keys every run's fresh store holds before the game starts (written with `kerbloom prefs set`).
    void presetPrefs(std::vector<std::pair<std::string, int>> prefs) { m_prefs = std::move(prefs); }

    // The log of a headless run of `frames` frames; fails the test (and returns nothing) when the
    // game does not exit cleanly.
    std::optional<LogLines> logAt(int frames);
    // The same for several lengths at once, the runs side by side.
    std::vector<std::optional<LogLines>> logsAt(const std::vector<int>& frames);

    // The first frame in [lo, hi] at whose end `holds` is true of the log, for a `holds` that stays
    // true once it is (a shorter run's log is the start of a longer one's); nothing if not even
    // frame `hi` holds it.
    std::optional<int> firstFrame(const std::function<bool(const LogLines&)>& holds, int lo, int hi);

    // The first frame in [lo, hi] at whose end the log holds `prefixes` in order; nothing if not even
    // frame `hi` does. Runs are cached, so probing near a frame already asked for is cheap.
    std::optional<int> firstFrameWith(const std::vector<std::string>& prefixes, int lo, int hi);

    // The first frame from `from` at which every interstitial opened by then has closed again:
    // the frame itself when none is open.
    std::optional<int> firstFrameWithoutInterstitial(int from, int limit);

    struct Shot {
        bool ok = false;
        std::string png;    // where the frame was written
        LogLines log;       // the log of that run, up to and including the frame
        std::string output; // what the process printed, for failure messages
        LogLines layouts;   // the --layout lines, one a frame asked for
    };
    // Runs the game to `frame` with a hidden window and writes that frame to `png`; with
    // `layoutAt`, also where things were on the screen at each of those frames (--layout).
    Shot shoot(int frame, const std::string& png, const std::vector<int>& layoutAt = {});

    int runs() const { return m_runs; }

  private:
    std::string command(int frames, const std::string& dataDir, const std::string& logFile,
                        const std::string& png) const;
    // Writes the preset keys into `dataDir`; false (and a failure) when the tool refuses.
    bool preset(const std::string& dataDir) const;
    std::vector<std::pair<std::string, int>> m_prefs;

    std::string m_dir;
    std::vector<std::string> m_args;
    std::string m_scriptFile;
    const LogLines* cached(int frames) const;
    std::vector<std::pair<int, LogLines>> m_cache;
    int m_runs = 0;
};

} // namespace kb::test
