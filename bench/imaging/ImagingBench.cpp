// Speed of the picture filters, with a memcpy of the same bytes as the yardstick.
#include "imaging/BitmapFilters.h"
#include "imaging/SmoothFit.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace {

vimbra::Bitmap Picture(int width, int height) {
    vimbra::Bitmap b = vimbra::Bitmap::Rgb24(width, height);
    std::mt19937 rng(7);
    for (auto& p : b.pixels)
        p = static_cast<std::uint8_t>(rng());
    return b;
}

void BM_MemcpyBaseline(benchmark::State& state) {
    const vimbra::Bitmap src =
        Picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<std::uint8_t> dst(src.pixels.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.pixels.data(), src.pixels.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.pixels.size()));
}
BENCHMARK(BM_MemcpyBaseline)->Args({3840, 2160})->Unit(benchmark::kMillisecond);

void BM_LightenBitmap(benchmark::State& state) {
    vimbra::Bitmap b = Picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        vimbra::LightenBitmap(b, 150);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.pixels.size()));
}
BENCHMARK(BM_LightenBitmap)->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// Source width, height and target width.
void BM_SmoothFit(benchmark::State& state) {
    const vimbra::Bitmap src =
        Picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(vimbra::SmoothFit(src, static_cast<int>(state.range(2)), 9999));
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_SmoothFit)
    ->Args({4000, 3000, 1600}) // a camera picture to "Max Width 1600"
    ->Args({2000, 1500, 1600}) // the same after a half-scale JPEG decode
    ->Args({1920, 1080, 428})  // a preview
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
