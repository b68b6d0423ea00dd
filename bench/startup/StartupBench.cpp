// The game's first frame against the least a program can do to show one, as whole processes in
// the same run: `kerbloom --frames 1` (a 1280 x 720 window, the splash's first frame drawn and
// presented, then the way out) beside kb_bare_window (the same window and GLES 3 context, one
// clear, one present) and kb_bare_shader_window (the same, and one quad drawn with a one-line
// shader: what a first frame drawn with any shader costs at least). Each round runs the three one
// after the other, the order turned round from round to round; the figures are the medians of the
// wall times and of the peak resident sets (getrusage of the child). SDL's offscreen driver draws
// on the CPU (Mesa's llvmpipe), so no display is needed.
//
// Twice: with the sound as the machine has it (none here: the device does not open) and with SDL's
// dummy sound device, which opens and plays into nothing, as a machine with a sound card would.
#include "bench/BenchDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct ProcessRun {
    double seconds = 0;
    double peakMb = 0;
    bool ok = false;
};

// Runs argv with the environment changed by `env` (NAME=VALUE, or NAME= to remove it), output to
// /dev/null, and waits for it.
ProcessRun runProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        bool replaced = false;
        for (const auto& change : env)
            if (entry.compare(0, change.find('=') + 1, change, 0, change.find('=') + 1) == 0) replaced = true;
        if (!replaced) envText.push_back(entry);
    }
    for (const auto& change : env)
        if (change.back() != '=') envText.push_back(change);
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    ProcessRun r;
    pid_t pid = 0;
    const auto t0 = Clock::now();
    if (posix_spawn(&pid, args[0], &files, nullptr, args.data(), envp.data()) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            r.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0; // kB on Linux
            r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
    }
    posix_spawn_file_actions_destroy(&files);
    return r;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int runsWanted() {
    const char* n = std::getenv("KB_STARTUP_RUNS");
    int runs = n ? std::atoi(n) : 0;
    return runs > 0 ? runs : 9;
}

void firstFrame(benchmark::State& state, bool dummySound) {
    kb::bench::BenchDir data;
    const std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen",
                                          dummySound ? "SDL_AUDIODRIVER=dummy" : "SDL_AUDIODRIVER="};
    // The same data dir every run after the first: a player's second start, not a first install.
    std::vector<std::vector<std::string>> programs = {
        {KB_BARE_WINDOW}, {KB_BARE_SHADER_WINDOW}, {KB_GAME, "--frames", "1", "--data-dir", data.path()}};
    // KB_STARTUP_OTHER_GAME: another build's kerbloom (an older one, say) in the same rounds.
    kb::bench::BenchDir otherData;
    if (const char* other = std::getenv("KB_STARTUP_OTHER_GAME"); other && *other)
        programs.push_back({other, "--frames", "1", "--data-dir", otherData.path()});
    const int count = static_cast<int>(programs.size());
    const char* names[] = {"bare", "shader", "game", "other game"};
    std::vector<double> seconds[4], peakMb[4], pairRatio;
    for (auto _ : state) {
        const int runs = runsWanted();
        // One unmeasured start of each: the files are in the page cache from here on for all.
        for (const auto& p : programs) runProcess(p, env);
        for (int i = 0; i < runs; ++i) {
            ProcessRun r[4];
            // In turn, the order turned round each time, so none always runs first.
            for (int k = 0; k < count; ++k) {
                const int which = (i + k) % count;
                r[which] = runProcess(programs[static_cast<size_t>(which)], env);
                if (!r[which].ok) {
                    state.SkipWithError((std::string(names[which]) + " program failed").c_str());
                    return;
                }
            }
            for (int k = 0; k < count; ++k) {
                seconds[k].push_back(r[k].seconds);
                peakMb[k].push_back(r[k].peakMb);
            }
            pairRatio.push_back(r[2].seconds / r[0].seconds);
        }
    }
    const double bs = median(seconds[0]), ss = median(seconds[1]), gs = median(seconds[2]);
    const double bm = median(peakMb[0]), sm = median(peakMb[1]), gm = median(peakMb[2]);
    state.counters["bare_ms"] = bs * 1e3;
    state.counters["shader_ms"] = ss * 1e3;
    state.counters["game_ms"] = gs * 1e3;
    state.counters["game_over_bare"] = bs > 0 ? gs / bs : 0;
    state.counters["shader_over_bare"] = bs > 0 ? ss / bs : 0;
    state.counters["pair_ratio_median"] = median(pairRatio);
    state.counters["bare_peak_mb"] = bm;
    state.counters["shader_peak_mb"] = sm;
    state.counters["game_peak_mb"] = gm;
    state.counters["peak_over_bare"] = bm > 0 ? gm / bm : 0;
    state.counters["shader_peak_over_bare"] = bm > 0 ? sm / bm : 0;
    state.counters["runs"] = static_cast<double>(seconds[2].size());
    if (count == 4) {
        state.counters["other_game_ms"] = median(seconds[3]) * 1e3;
        state.counters["other_game_over_bare"] = bs > 0 ? median(seconds[3]) / bs : 0;
        state.counters["other_peak_mb"] = median(peakMb[3]);
        state.counters["other_peak_over_bare"] = bm > 0 ? median(peakMb[3]) / bm : 0;
    }
}

void BM_FirstFrame(benchmark::State& state) { firstFrame(state, false); }
void BM_FirstFrameWithSound(benchmark::State& state) { firstFrame(state, true); }
BENCHMARK(BM_FirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstFrameWithSound)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
