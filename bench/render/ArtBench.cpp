// The procedural sprite art drawn on the CPU, with and without skipping the tiles a shape cannot
// reach, side by side in one run: the splash's logo, the steering wheel and an icon, drawn whole
// on one thread (bands: 1) so the figure is the work, not the cores.
#include "engine/render/ArtPainter.h"
#include "engine/render/SpriteArt.h"

#include <benchmark/benchmark.h>

namespace {

struct Case {
    const char* name;
    int w, h;
};
constexpr Case kCases[] = {{"logo", 304, 304}, {"steering_wheel", 220, 220}, {"icon_trophy", 128, 128}};

void BM_DrawArt(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    const bool skipping = state.range(1) != 0;
    kb::art::Painter::setSkipsFarTiles(skipping);
    for (auto _ : state) benchmark::DoNotOptimize(kb::SpriteArt::draw(c.name, c.w, c.h, 1.0f, 1));
    kb::art::Painter::setSkipsFarTiles(true);
    state.SetLabel(std::string(c.name) + (skipping ? " skipping far tiles" : " every pixel"));
}
BENCHMARK(BM_DrawArt)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
