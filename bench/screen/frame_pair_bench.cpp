// The frame-pair builder against a memset of the same bytes, for each scale N, in one run: from
// Hobeta screen images, and from screens of each attribute-cell height (8, 4, 2, 1).
// After the usual table, the builder's time over memset's time is printed per N and cell height.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/screen/busy_planes.h"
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


// The larger layouts, each with its canvas.
enum class Layout { Tricolour, Border, HiRes };
constexpr Layout kLayouts[] = {Layout::Tricolour, Layout::Border, Layout::HiRes};
const char* LayoutName(Layout layout) {
  switch (layout) {
    case Layout::Tricolour: return "tricolour";
    case Layout::Border: return "border";
    case Layout::HiRes: return "hi-res";
  }
  return "";
}

Canvas CanvasOf(Layout layout) {
  switch (layout) {
    case Layout::Tricolour: return {256, 192};
    case Layout::Border: return {384, 304};
    case Layout::HiRes: return {512, 384};
  }
  return {};
}

std::vector<ScreenPlanes> LayoutScreens(Layout layout) {
  std::vector<ScreenPlanes> screens;
  std::uint32_t seed = 7;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(seed >> 24);
  };
  const int count = layout == Layout::Tricolour ? 3 : 2;
  for (int s = 0; s < count; ++s) {
    ScreenPlanes screen = layout == Layout::Border ? BusyPlanes(8, 10u + static_cast<std::uint32_t>(s))
                                                   : MonochromePlanes(std::vector<std::uint8_t>(6144), 0x42);
    if (layout == Layout::Tricolour) {
      for (std::uint8_t& byte : screen.bitmap) byte = next();
    } else if (layout == Layout::Border) {
      const Canvas canvas = CanvasOf(layout);
      screen.left = screen.top = 64;
      screen.borderArt.resize(static_cast<std::size_t>(canvas.width * canvas.height));
      // Border art changes colour every 8 pixels, as the finest border stream does.
      for (std::size_t i = 0; i < screen.borderArt.size(); i += 8) {
        std::fill_n(screen.borderArt.begin() + static_cast<std::ptrdiff_t>(i), 8, next() & 7);
      }
    } else {
      screen.columns = 64;
      screen.bitmapOrder = ByteOrder::Linear;
      screen.bitmap.resize(64 * 192);
      for (std::uint8_t& byte : screen.bitmap) byte = next();
      screen.attributes.assign(64, 0x46);
      screen.lineHeight = 2;
    }
    screens.push_back(std::move(screen));
  }
  return screens;
}

std::size_t CanvasBytes(const Canvas& canvas, int n) {
  return std::size_t{4} * static_cast<std::size_t>(canvas.width) * static_cast<std::size_t>(canvas.height) *
         static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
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

void BM_BuildLayout(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Layout layout = kLayouts[state.range(1)];
  const std::vector<ScreenPlanes> screens = LayoutScreens(layout);
  const Canvas canvas = CanvasOf(layout);
  ViewerSettings settings;
  settings.texturemode = static_cast<std::uint8_t>(n);
  settings.blinkmode = 1;
  const ColourTables tables = BuildColourTables(settings);
  const std::size_t bytes = CanvasBytes(canvas, n);
  auto memory = Target(bytes);
  const FrameImage target{memory.get(), 4 * canvas.width * n, canvas.width * n, canvas.height * n};
  for (auto _ : state) {
    BuildFrame(0, screens, canvas, settings, tables, target);
    benchmark::DoNotOptimize(memory.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

// A memset of a canvas's picture: range 1 is the layout, or -1 for 256 × 192.
void BM_Memset(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::size_t bytes = state.range(1) < 0 ? PictureBytes(n) : CanvasBytes(CanvasOf(kLayouts[state.range(1)]), n);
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
    for (const Layout layout : kLayouts) std::printf("  %9s", LayoutName(layout));
    std::printf("\n");
    for (const int n : kScales) {
      const auto builder = times_.find("BM_BuildFramePair/" + std::to_string(n));
      const auto memset = times_.find("BM_Memset/" + std::to_string(n) + "/-1");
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
      for (std::size_t l = 0; l < std::size(kLayouts); ++l) {
        const std::string args = std::to_string(n) + "/" + std::to_string(l);
        const auto built = times_.find("BM_BuildLayout/" + args);
        const auto filled = times_.find("BM_Memset/" + args);
        if (built == times_.end() || filled == times_.end() || filled->second <= 0) {
          std::printf("  %9s", "-");
        } else {
          std::printf("  %9.2f", built->second / filled->second);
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
    benchmark::RegisterBenchmark("BM_Memset", BM_Memset)->Args({n, -1})->Unit(benchmark::kMicrosecond);
    // The larger canvases stop at N = 8: at 16 a hi-res picture is 8192 texels wide, past any device.
    for (int l = 0; l < static_cast<int>(std::size(kLayouts)) && n <= 8; ++l) {
      benchmark::RegisterBenchmark("BM_BuildLayout", BM_BuildLayout)->Args({n, l})->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark("BM_Memset", BM_Memset)->Args({n, l})->Unit(benchmark::kMicrosecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
