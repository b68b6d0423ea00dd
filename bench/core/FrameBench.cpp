// The frame loop's own cost: 1,000 idle components (no hooks overridden) against 1,000 that each do a
// trivial update, and a frame of an empty engine. Ratios of these, measured side by side, say what the
// engine adds per component.
#include "engine/core/Api.h"

#include <benchmark/benchmark.h>

namespace {

struct Idle : kb::Component {
    static void describe(kb::ClassBuilder<Idle>&) {}
};
struct Ticking : kb::Component {
    int n = 0;
    void update() override { benchmark::DoNotOptimize(++n); }
    static void describe(kb::ClassBuilder<Ticking>&) {}
};

template <class C> void fill(kb::Engine& e, int count) {
    for (int i = 0; i < count; ++i) e.createObject(std::string("o").append(std::to_string(i)))->add<C>();
}

void BM_EmptyFrame(benchmark::State& state) {
    kb::Engine e;
    for (auto _ : state) e.step();
}
BENCHMARK(BM_EmptyFrame);

void BM_Frame1000Idle(benchmark::State& state) {
    kb::registerClass<Idle>("BenchIdle");
    kb::Engine e;
    fill<Idle>(e, 1000);
    e.step();
    for (auto _ : state) e.step();
}
BENCHMARK(BM_Frame1000Idle);

void BM_Frame1000Ticking(benchmark::State& state) {
    kb::registerClass<Ticking>("BenchTicking");
    kb::Engine e;
    fill<Ticking>(e, 1000);
    e.step();
    for (auto _ : state) e.step();
}
BENCHMARK(BM_Frame1000Ticking);

void BM_Frame1000IdleWithTimers(benchmark::State& state) {
    kb::registerClass<Idle>("BenchIdle");
    struct Timed : kb::Component {
        void tick() { invoke("tick", 0.5f); }
        static void describe(kb::ClassBuilder<Timed>& c) { c.method("tick", &Timed::tick); }
    };
    kb::registerClass<Timed>("BenchTimed");
    kb::Engine e;
    fill<Idle>(e, 1000);
    for (int i = 0; i < 100; ++i) e.createObject("t")->add<Timed>()->tick();
    e.step();
    for (auto _ : state) e.step();
}
BENCHMARK(BM_Frame1000IdleWithTimers);

} // namespace

BENCHMARK_MAIN();
