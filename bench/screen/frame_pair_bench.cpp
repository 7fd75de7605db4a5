// The frame-pair builder against a memset of the same bytes, for each scale N, in one run: from
// Hobeta screen images, and from screens of each attribute-cell height (8, 4, 2, 1).
// After the usual table, the builder's time over memset's time is printed per N and cell height.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "screen/frame_pair.h"

namespace {

struct AlignedFree {
  void operator()(std::uint8_t* p) const { std::free(p); }
};

// Page-aligned like locked texture memory, and touched once so page faults are not measured.
std::unique_ptr<std::uint8_t, AlignedFree> Target(std::size_t bytes) {
  auto* p = static_cast<std::uint8_t*>(std::aligned_alloc(4096, (bytes + 4095) / 4096 * 4096));
  std::memset(p, 0, bytes);
  return std::unique_ptr<std::uint8_t, AlignedFree>(p);
}

ScreenImage BusyScreen(std::uint32_t seed) {
  ScreenImage image;
  for (std::uint8_t& byte : image.bytes) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(seed >> 24);
  }
  return image;
}

ScreenPlanes BusyPlanes(int cellHeight, std::uint32_t seed) {
  ScreenPlanes planes;
  planes.cellHeight = cellHeight;
  planes.attributes.resize(static_cast<std::size_t>(32 * (192 / cellHeight)));
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(seed >> 24);
  };
  for (std::uint8_t& byte : planes.bitmap) byte = next();
  for (std::uint8_t& byte : planes.attributes) byte = next();
  return planes;
}

std::size_t PictureBytes(int n) { return std::size_t{256} * 192 * 4 * static_cast<std::size_t>(n) * static_cast<std::size_t>(n); }

// One picture built again and again into the same target; the screens are Hobeta images or planes.
template <typename Screen>
void MeasureBuilder(benchmark::State& state, int n, const Screen& screen0, const Screen& screen1) {
  ViewerSettings settings;
  settings.texturemode = static_cast<std::uint8_t>(n);
  settings.blinkmode = 1;
  const ColourTables tables = BuildColourTables(settings);
  const std::size_t bytes = PictureBytes(n);
  auto memory = Target(bytes);
  const FrameImage target{memory.get(), 256 * 4 * n, 256 * n, 192 * n};
  for (auto _ : state) {
    BuildFramePair(Picture::A, screen0, screen1, settings, tables, target);
    benchmark::DoNotOptimize(memory.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

void BM_BuildFramePair(benchmark::State& state) {
  MeasureBuilder(state, static_cast<int>(state.range(0)), BusyScreen(1), BusyScreen(2));
}

void BM_BuildFramePairCells(benchmark::State& state) {
  const int cellHeight = static_cast<int>(state.range(1));
  MeasureBuilder(state, static_cast<int>(state.range(0)), BusyPlanes(cellHeight, 1), BusyPlanes(cellHeight, 2));
}

void BM_Memset(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::size_t bytes = PictureBytes(n);
  auto memory = Target(bytes);
  int value = 0;
  for (auto _ : state) {
    std::memset(memory.get(), ++value & 0xFF, bytes);
    benchmark::DoNotOptimize(memory.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

constexpr int kScales[] = {1, 2, 4, 8, 16};
constexpr int kCellHeights[] = {8, 4, 2, 1};

// Keeps each benchmark's time so the ratios can be printed at the end: the median when the run
// is repeated (--benchmark_repetitions), else the single measurement.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times_[name] = run.GetAdjustedRealTime();
        medians_[name] = true;
      } else if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !medians_[name]) {
        times_[name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    std::printf("\n%4s  %14s  %14s  %s", "N", "builder", "memset", "builder / memset");
    for (const int h : kCellHeights) std::printf("  cells 8x%d", h);
    std::printf("\n");
    for (const int n : kScales) {
      const auto builder = times_.find("BM_BuildFramePair/" + std::to_string(n));
      const auto memset = times_.find("BM_Memset/" + std::to_string(n));
      if (builder == times_.end() || memset == times_.end() || memset->second <= 0) continue;
      std::printf("%4d  %11.1f us  %11.1f us  %16.2f", n, builder->second, memset->second, builder->second / memset->second);
      for (const int h : kCellHeights) {
        const auto cells = times_.find("BM_BuildFramePairCells/" + std::to_string(n) + "/" + std::to_string(h));
        if (cells == times_.end()) {
          std::printf("  %9s", "-");
        } else {
          std::printf("  %9.2f", cells->second / memset->second);
        }
      }
      std::printf("\n");
    }
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, bool> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  // Each builder run next to its memset, so a change of machine load hits both alike.
  for (const int n : kScales) {
    benchmark::RegisterBenchmark("BM_BuildFramePair", BM_BuildFramePair)->Arg(n)->Unit(benchmark::kMicrosecond);
    for (const int h : kCellHeights) {
      benchmark::RegisterBenchmark("BM_BuildFramePairCells", BM_BuildFramePairCells)->Args({n, h})->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("BM_Memset", BM_Memset)->Arg(n)->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
