// A change of picture at 3840 x 2160 (and 1920 x 1080 beside it): the time the frame loop's thread
// is busy from the key to the moment both new pictures have been presented once, against a frame
// of the steady alternation. Measured as that thread's CPU time and as wall time, on the headless
// display (which keeps no frame), with the software device; what an X server or a GPU does with
// the presented frames comes on top.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pictures/picture_list.h"
#include "platform/d3d9/display/display.h"
#include "platform/d3d9/display/headless/headless_display.h"
#include "present/present.h"
#include "present/view_state.h"
#include "screen/frame_pair.h"

namespace {

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

std::vector<std::uint8_t> BusyImg(std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(13824);
  for (std::uint8_t& byte : bytes) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(seed >> 24);
  }
  return bytes;
}

// The viewer on a display of the given mode with a list of four pictures.
struct Viewer {
  std::shared_ptr<d3d9::HeadlessState> display = std::make_shared<d3d9::HeadlessState>();
  ViewerSettings settings;
  ColourTables colours;
  DeviceObjects objects;
  ViewState views;
  PictureList list;
  std::size_t index = 0;

  bool Start(int width, int height) {
    settings.width = static_cast<std::uint16_t>(width);
    settings.height = static_cast<std::uint16_t>(height);
    display->modes = {{static_cast<UINT>(width), static_cast<UINT>(height), 60}};
    display->currentMode = display->modes[0];
    display->keepFrames = 1;
    d3d9::SetDisplayFactory(d3d9::HeadlessDisplayFactory(display));
    colours = BuildColourTables(settings);
    for (std::uint32_t i = 0; i < 4; ++i) {
      PictureList one = OpenPictureBytes("pic" + std::to_string(i) + ".img", BusyImg(i + 1));
      list.pictures.push_back(std::move(one.pictures.at(0)));
    }
    const auto window = reinterpret_cast<HWND>(std::uintptr_t{1});
    return SUCCEEDED(InitD3D(objects, settings, window, nullptr)) &&
           SUCCEEDED(InitGeometry(objects, ComputeGeometry(settings))) && SUCCEEDED(Show(0)) && Frames(2);
  }
  ~Viewer() {
    ReleaseDevice(objects);
    d3d9::SetDisplayFactory({});
  }

  // What the main window does on PageDown before the next frame.
  HRESULT Show(std::size_t next) {
    index = next;
    const PicturePair& picture = list.pictures[index];
    const HRESULT hr = FillTextures(objects, picture.screens[0], picture.screens[1], settings, colours);
    BuildMix(objects);
    SetMargins(views, picture.screens[0], picture.screens[1], colours, false);
    return hr;
  }
  bool Frames(int count) {
    for (int i = 0; i < count; ++i)
      if (FAILED(Render(objects, settings, views, [] {}))) return false;
    return true;
  }
};

void Measure(benchmark::State& state, bool change) {
  Viewer viewer;
  if (!viewer.Start(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))) {
    state.SkipWithError("cannot set up the device");
    return;
  }
  double cpu = 0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    // Both pictures of the pair are new after a change, so two frames draw what none did before.
    if (change && FAILED(viewer.Show((viewer.index + 1) % viewer.list.pictures.size()))) {
      state.SkipWithError("the pictures cannot be filled");
      return;
    }
    if (!viewer.Frames(change ? 2 : 1)) {
      state.SkipWithError("a frame failed");
      return;
    }
    cpu += ThreadSeconds() - start;
  }
  state.counters["thread_cpu_ms"] = benchmark::Counter(1e3 * cpu, benchmark::Counter::kAvgIterations);
}

void BM_PictureChange(benchmark::State& state) { Measure(state, true); }
void BM_SteadyFrame(benchmark::State& state) { Measure(state, false); }
BENCHMARK(BM_PictureChange)->Args({3840, 2160})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SteadyFrame)->Args({3840, 2160})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
