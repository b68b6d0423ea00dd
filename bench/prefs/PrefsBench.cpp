// What the preference store costs the frame that changes a value, and the start-up.
// Saves go to disk with their fsyncs, in $KB_BENCH_DIR or else the temp folder: run
// it on the file system the game's data dir lives on.
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/FilePrefStore.h"
#include "engine/prefs/PrefFile.h"

#include "bench/BenchDir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

using kb::bench::BenchDir;

// Keys shaped like the game's: a dozen names and the per-car flags.
kb::PrefValues gameLike(int count) {
    static const char* names[] = {"level", "clear", "coins", "car", "Respawn", "CurrentIndex",
                                  "Sound", "Music", "leveloff", "caroff"};
    kb::PrefValues v;
    for (int i = 0; i < count; ++i) {
        std::string key = i < 10 ? names[i] : "gadi" + std::to_string(i - 10);
        v[key] = i * 1234 - 5000;
    }
    return v;
}

void fill(kb::PrefStore& store, const kb::PrefValues& values) {
    for (auto& [k, v] : values) store.setInt(k, v);
}

// The end of a frame that changed one value: one save, fsyncs included.
void BM_SaveOneChange(benchmark::State& state) {
    BenchDir dir;
    if (dir.path().empty()) return state.SkipWithError("no scratch folder");
    kb::FilePrefStore store(dir.path());
    fill(store, gameLike(static_cast<int>(state.range(0))));
    if (!store.save()) return state.SkipWithError("cannot save");
    int32_t coins = 0;
    for (auto _ : state) {
        store.setInt("coins", ++coins);
        if (!store.save()) return state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SaveOneChange)->Arg(20)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// An engine's frame that changed one value, the save in it (arg 0) or handed to the saving thread
// (arg 1), 20 keys. Between two timed frames the last save is let finish and taken back, untimed, so
// every timed frame starts a save of its own.
void BM_FrameThatChangedAValue(benchmark::State& state) {
    BenchDir dir;
    if (dir.path().empty()) return state.SkipWithError("no scratch folder");
    kb::Engine engine;
    engine.setPrefs(std::make_unique<kb::FilePrefStore>(dir.path()));
    engine.setSavesInBackground(state.range(0) != 0);
    fill(engine.prefs(), gameLike(20));
    engine.step();
    int32_t coins = 0;
    for (auto _ : state) {
        engine.prefs().setInt("coins", ++coins);
        engine.step();
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        engine.step();
        state.ResumeTiming();
    }
    if (engine.prefs().dirty()) state.SkipWithError("a save did not finish in 30 ms");
    state.SetLabel(state.range(0) ? "saved beside the frame" : "saved in the frame");
}
BENCHMARK(BM_FrameThatChangedAValue)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Start-up: the constructor reads, checks and parses the file.
void BM_Load(benchmark::State& state) {
    BenchDir dir;
    if (dir.path().empty()) return state.SkipWithError("no scratch folder");
    {
        kb::FilePrefStore store(dir.path());
        fill(store, gameLike(static_cast<int>(state.range(0))));
        if (!store.save()) return state.SkipWithError("cannot save");
    }
    for (auto _ : state) {
        kb::FilePrefStore store(dir.path());
        benchmark::DoNotOptimize(store.getInt("coins"));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Load)->Arg(20)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The in-memory halves, to tell the format's cost from the disk's.
void BM_Encode(benchmark::State& state) {
    auto values = gameLike(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(kb::PrefFile::encode(values));
}
BENCHMARK(BM_Encode)->Arg(20)->Arg(1000);

void BM_Decode(benchmark::State& state) {
    std::string bytes = kb::PrefFile::encode(gameLike(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(kb::PrefFile::decode(bytes));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Decode)->Arg(20)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
