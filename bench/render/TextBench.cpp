// Laying out UI text: the garage's small print at 800 x 600 (9 pixels, rasterised for its size)
// against a title at 120 pixels (the signed-distance bake, scaled), once every glyph is cached, as
// in every frame after the first; and the first use of a size, which rasterises each glyph at four
// shifts to pick the one that lands its stems, against the bake of the same glyphs. Headless.
#include "engine/render/Font.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace kb;

const char* kPrint = "CAR 1 OF 5 \xC2\xB7 FREE   TOP SPEED 79 km/h   POWER 1800 N / 1150 kg   4.0 m long";

void BM_LayoutSmallPrintCached(benchmark::State& state) {
    Font font("", "DejaVuSans.ttf");
    font.layout(kPrint, 9.4f, 800, 40, TextAlign::Left);
    for (auto _ : state) benchmark::DoNotOptimize(font.layout(kPrint, 9.4f, 800, 40, TextAlign::Left));
}
void BM_LayoutLargeTitleCached(benchmark::State& state) {
    Font font("", "DejaVuSans.ttf");
    font.layout(kPrint, 120, 8000, 200, TextAlign::Left);
    for (auto _ : state) benchmark::DoNotOptimize(font.layout(kPrint, 120, 8000, 200, TextAlign::Left));
}
// A fresh font each time: every glyph of the line made anew at 13 pixels (raster) or baked (48).
void BM_FirstUseRasterised(benchmark::State& state) {
    for (auto _ : state) {
        Font font("", "DejaVuSans.ttf");
        benchmark::DoNotOptimize(font.layout(kPrint, 13, 800, 40, TextAlign::Left));
    }
}
void BM_FirstUseBakedOnly(benchmark::State& state) {
    for (auto _ : state) {
        Font font("", "DejaVuSans.ttf");
        benchmark::DoNotOptimize(font.layout(kPrint, 120, 8000, 200, TextAlign::Left));
    }
}

BENCHMARK(BM_LayoutSmallPrintCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutLargeTitleCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstUseRasterised)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstUseBakedOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
