// The flicker map and score of a busy two-screen picture at the texture sizes the viewer builds
// (256N x 192N for N = 1, 2, 4) and at a 1920 x 1080 frame as the render tool measures it, beside
// the linear-light mix of the same pictures, which the viewer builds at the same moment.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/screen/busy_planes.h"
#include "screen/flicker.h"
#include "screen/frame_pair.h"
#include "screen/linear_mix.h"

namespace {

struct Pictures {
  int width, height;
  std::vector<std::uint32_t> a, b, mix, map;
  FrameImage View(std::vector<std::uint32_t>& texels) {
    return {reinterpret_cast<std::uint8_t*>(texels.data()), width * 4, width, height};
  }
};


// Pictures A and B at scale n, repeated across width x height where that is larger.
Pictures Busy(int n, int width, int height) {
  ViewerSettings settings;
  settings.texturemode = static_cast<std::uint8_t>(n);
  const ColourTables tables = BuildColourTables(settings);
  const ScreenPlanes s0 = BusyPlanes(8, 1), s1 = BusyPlanes(8, 2);
  const int w = 256 * n, h = 192 * n;
  std::vector<std::uint32_t> a(static_cast<std::size_t>(w) * h), b(a.size());
  BuildFramePair(Picture::A, s0, s1, settings, tables, {reinterpret_cast<std::uint8_t*>(a.data()), w * 4, w, h});
  BuildFramePair(Picture::B, s0, s1, settings, tables, {reinterpret_cast<std::uint8_t*>(b.data()), w * 4, w, h});
  Pictures p{width, height, {}, {}, {}, {}};
  const auto size = static_cast<std::size_t>(width) * height;
  p.a.resize(size);
  p.b.resize(size);
  p.mix.resize(size);
  p.map.resize(size);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto from = static_cast<std::size_t>((y % h) * w + x % w), to = static_cast<std::size_t>(y * width + x);
      p.a[to] = a[from];
      p.b[to] = b[from];
    }
  }
  MixPictures(p.View(p.a), p.View(p.b), p.View(p.mix));
  return p;
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {1, 2, 4}) b->Args({n, 256 * n, 192 * n});
  b->Args({1, 1920, 1080});
  b->ArgNames({"N", "width", "height"});
}

void BM_FlickerMap(benchmark::State& state) {
  Pictures p = Busy(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  const FrameImage screens[] = {p.View(p.a), p.View(p.b)};
  for (auto _ : state) {
    DrawFlickerMap(screens, p.View(p.mix), p.View(p.map));
    benchmark::DoNotOptimize(p.map.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(p.a.size()));
}

void BM_FlickerScore(benchmark::State& state) {
  Pictures p = Busy(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  const FrameImage screens[] = {p.View(p.a), p.View(p.b)};
  for (auto _ : state) benchmark::DoNotOptimize(ScoreFlicker(screens));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(p.a.size()));
}

void BM_LinearMix(benchmark::State& state) {
  Pictures p = Busy(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  for (auto _ : state) {
    MixPictures(p.View(p.a), p.View(p.b), p.View(p.mix));
    benchmark::DoNotOptimize(p.mix.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(p.a.size()));
}

BENCHMARK(BM_FlickerMap)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlickerScore)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinearMix)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
