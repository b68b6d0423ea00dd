// What the push inbox costs a frame, with nothing waiting beside a backlog of 10,000 and 30,000
// messages, and what it costs to work through such a backlog from a cold start. The files live in
// $KB_BENCH_DIR or else the temp folder: run it on the file system the game's data dir lives on.
//
// BM_InboxFrame keeps the backlog where it is: after each frame (timed) it writes as many new
// messages as the frame delivered (not timed), named to sort last as `kerbloom push` names them.
// BM_DrainBacklog times every frame from the game's start until the last message is delivered.
#include "engine/core/Log.h"
#include "sdk/PushInbox.h"

#include "bench/BenchDir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

using kb::bench::BenchDir;

// Messages as the push tool writes them: names that sort by the time they were sent.
class Sender {
  public:
    explicit Sender(std::string inbox) : m_inbox(std::move(inbox)) { fs::create_directories(m_inbox); }
    bool send() {
        char name[64];
        std::snprintf(name, sizeof name, "/%020lld-4242-0000.json", m_next);
        std::ofstream out(m_inbox + name, std::ios::binary);
        out << R"({"kind":"receive","body":"message )" << m_next++ << R"(","data":{"level":1}})";
        return bool(out);
    }
    bool send(long long n) {
        for (long long i = 0; i < n; ++i)
            if (!send()) return false;
        return true;
    }

  private:
    std::string m_inbox;
    long long m_next = 1'000'000'000;
};

struct QuietLog {
    int id = kb::addLogSink([](std::string_view) {});
    ~QuietLog() { kb::removeLogSink(id); }
};

void BM_InboxFrame(benchmark::State& state) {
    QuietLog quiet;
    BenchDir dir;
    if (dir.path().empty()) return state.SkipWithError("no scratch folder");
    std::string inbox = dir.path() + "/push-inbox";
    Sender sender(inbox);
    if (!sender.send(state.range(0))) return state.SkipWithError("cannot write the backlog");
    kb::sdk::PushInbox box(inbox, 30);
    int64_t frame = 0;
    // The game has been running a while: whatever the first look at the folder costs is behind it.
    for (int i = 0; i < 200; ++i) {
        size_t got = box.poll(++frame).size();
        if (!sender.send(static_cast<long long>(got))) return state.SkipWithError("cannot write");
    }
    size_t delivered = 0;
    for (auto _ : state) {
        size_t got = box.poll(++frame).size();
        delivered += got;
        state.PauseTiming();
        if (!sender.send(static_cast<long long>(got))) return state.SkipWithError("cannot write");
        state.ResumeTiming();
    }
    state.counters["delivered_per_frame"] =
        benchmark::Counter(static_cast<double>(delivered) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_InboxFrame)->Arg(0)->Arg(32)->Arg(10'000)->Arg(30'000)->Unit(benchmark::kMicrosecond);

void BM_DrainBacklog(benchmark::State& state) {
    QuietLog quiet;
    const long long n = state.range(0);
    BenchDir dir;
    if (dir.path().empty()) return state.SkipWithError("no scratch folder");
    std::string inbox = dir.path() + "/push-inbox";
    Sender sender(inbox);
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!sender.send(n)) return state.SkipWithError("cannot write the backlog");
        kb::sdk::PushInbox box(inbox, 30); // a game starting with the backlog waiting
        state.ResumeTiming();
        long long left = n;
        for (int64_t f = 1; left > 0; ++f, ++frames) {
            left -= static_cast<long long>(box.poll(f).size());
            if (f > 100 * (n + 1000)) return state.SkipWithError("the backlog does not drain");
        }
    }
    double its = static_cast<double>(state.iterations());
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames) / its);
    state.counters["per_message"] = benchmark::Counter(static_cast<double>(n) * its,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrainBacklog)->Arg(1'000)->Arg(10'000)->Arg(30'000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
