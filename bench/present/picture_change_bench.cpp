// A change of picture at 3840 x 2160 (and 1920 x 1080 beside it, and at texturemode 32 on
// 1024 x 768): the time the frame loop's thread is busy from the key to the moment both new
// pictures have been presented once, against a frame of the steady alternation; the change built
// on that thread and copied from pictures prepared elsewhere, and the keys Tab, F and L. Measured as that thread's CPU time and as wall time, on the headless
// display (which keeps no frame's pixels), with the software device; the wall time includes the
// rasterizer's workers, which the thread's CPU time does not; what an X server or a GPU does with
// the presented frames comes on top.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pictures/picture_list.h"
#include "platform/d3d9/display/display.h"
#include "platform/d3d9/display/headless/headless_display.h"
#include "present/prepared.h"
#include "present/present.h"
#include "present/view_state.h"
#include "screen/frame_pair.h"
#include "screen/palette.h"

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

  bool Start(int width, int height, int texturemode) {
    settings.texturemode = static_cast<std::uint8_t>(texturemode);
    settings.width = static_cast<std::uint16_t>(width);
    settings.height = static_cast<std::uint16_t>(height);
    display->modes = {{static_cast<UINT>(width), static_cast<UINT>(height), 60}};
    display->currentMode = display->modes[0];
    display->keepFrames = 1;
    display->keepPixels = false;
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

  // What the main window does on PageDown (and L) before the next frame: with pictures prepared
  // for it, copies them; otherwise builds them.
  HRESULT Show(std::size_t next, const PreparedPictures* prepared = nullptr) {
    index = next;
    const PicturePair& picture = list.pictures[index];
    HRESULT hr = S_OK;
    if (prepared != nullptr) {
      hr = FillTextures(objects, *prepared);
    } else {
      hr = FillTextures(objects, picture.screens[0], picture.screens[1], settings, colours);
      BuildMix(objects, PaletteMixTable(settings));
    }
    SetMargins(views, picture.screens[0], picture.screens[1], colours, false);
    return hr;
  }
  bool Prepare(std::size_t next, PreparedPictures* prepared) const {
    const PicturePair& picture = list.pictures[next];
    return PreparePictures(picture.screens, picture.canvas, settings, colours, PaletteMixTable(settings), prepared);
  }
  bool Frames(int count) {
    for (int i = 0; i < count; ++i)
      if (FAILED(Render(objects, settings, views, [] {}))) return false;
    return true;
  }
};

enum class Step { Steady, Change, PreparedChange, Tab, F, L, PreparedL, SlicedRefresh };

// One refresh while a prepared change comes in over several (16 MiB of it, as the viewer copies)
// and, in the iteration that brings in the last slice, the textures trading places and the new
// pictures' first frame.
void MeasureSlices(benchmark::State& state, Viewer& viewer) {
  std::shared_ptr<PreparedPictures> held;
  SlicedUpload upload;
  // As the viewer does once the first picture is shown: the first change's textures made ahead,
  // their pages coming in on another thread; the others reuse the ones let go.
  upload.Reserve(viewer.objects, std::size_t{16} << 20);
  double cpu = 0, longestFirst = 0, longest = 0;
  int changes = 0;
  for (auto _ : state) {
    if (!upload.Busy()) {
      ++changes;
      state.PauseTiming();
      viewer.index = (viewer.index + 1) % viewer.list.pictures.size();
      // Held here too, as the viewer's reading thread holds them, so that the last slice does not
      // free them.
      held = std::make_shared<PreparedPictures>();
      const bool started = viewer.Prepare(viewer.index, held.get()) && upload.Start(viewer.objects, held);
      state.ResumeTiming();
      if (!started) {
        state.SkipWithError("the pictures cannot be prepared");
        return;
      }
    }
    const double start = ThreadSeconds();
    if (upload.Step(std::size_t{16} << 20) && FAILED(upload.Finish(viewer.objects))) {
      state.SkipWithError("the upload cannot finish");
      return;
    }
    if (!viewer.Frames(1)) {
      state.SkipWithError("a frame failed");
      return;
    }
    const double spent = ThreadSeconds() - start;
    cpu += spent;
    (changes == 1 ? longestFirst : longest) = std::max(changes == 1 ? longestFirst : longest, spent);
  }
  state.counters["thread_cpu_ms"] = benchmark::Counter(1e3 * cpu, benchmark::Counter::kAvgIterations);
  state.counters["first_change_longest_ms"] = 1e3 * longestFirst;
  state.counters["longest_refresh_ms"] = 1e3 * longest;
}

void Measure(benchmark::State& state, Step step) {
  Viewer viewer;
  if (!viewer.Start(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                    static_cast<int>(state.range(2)))) {
    state.SkipWithError("cannot set up the device");
    return;
  }
  if (step == Step::SlicedRefresh) {
    MeasureSlices(state, viewer);
    return;
  }
  double cpu = 0, firstWall = -1;
  PreparedPictures prepared;
  for (auto _ : state) {
    const auto wallStart = std::chrono::steady_clock::now();
    const std::size_t next = step == Step::L || step == Step::PreparedL
                                 ? viewer.index
                                 : (viewer.index + 1) % viewer.list.pictures.size();
    if (step == Step::L || step == Step::PreparedL) 
      viewer.settings.blinkmode = static_cast<std::uint8_t>((viewer.settings.blinkmode + 1) % 3);
    // What another thread does ahead of the key.
    if (step == Step::PreparedChange || step == Step::PreparedL) {
      state.PauseTiming();
      const bool built = viewer.Prepare(next, &prepared);
      state.ResumeTiming();
      if (!built) {
        state.SkipWithError("the pictures cannot be prepared");
        return;
      }
    }
    const double start = ThreadSeconds();
    bool shown = true;
    switch (step) {
      case Step::Steady:
      case Step::SlicedRefresh: break;
      case Step::Change:
      case Step::L: shown = SUCCEEDED(viewer.Show(next)); break;
      case Step::PreparedChange:
      case Step::PreparedL: shown = SUCCEEDED(viewer.Show(next, &prepared)); break;
      case Step::Tab: viewer.views.view = viewer.views.view == View::Mix ? View::Alternation : View::Mix; break;
      case Step::F: viewer.settings.filter = static_cast<std::uint8_t>((viewer.settings.filter + 1) % 3); break;
    }
    if (!shown) {
      state.SkipWithError("the pictures cannot be filled");
      return;
    }
    // Both pictures of the pair are new after a change, so two frames draw what none did before.
    if (!viewer.Frames(step == Step::Steady ? 1 : 2)) {
      state.SkipWithError("a frame failed");
      return;
    }
    cpu += ThreadSeconds() - start;
    if (firstWall < 0) firstWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  }
  state.counters["thread_cpu_ms"] = benchmark::Counter(1e3 * cpu, benchmark::Counter::kAvgIterations);
  // The first after start-up: the device's memory for a scene not seen before may be new then.
  state.counters["first_ms"] = 1e3 * firstWall;
}

void BM_PictureChange(benchmark::State& state) { Measure(state, Step::Change); }
void BM_PreparedPictureChange(benchmark::State& state) { Measure(state, Step::PreparedChange); }
void BM_SteadyFrame(benchmark::State& state) { Measure(state, Step::Steady); }
void BM_TabKey(benchmark::State& state) { Measure(state, Step::Tab); }
void BM_FKey(benchmark::State& state) { Measure(state, Step::F); }
void BM_LKey(benchmark::State& state) { Measure(state, Step::L); }
void BM_PreparedLKey(benchmark::State& state) { Measure(state, Step::PreparedL); }
void BM_SlicedChangeRefresh(benchmark::State& state) { Measure(state, Step::SlicedRefresh); }

// Display width, height and texturemode.
void Modes(benchmark::internal::Benchmark* bench) {
  bench->Args({3840, 2160, 1})->Args({1920, 1080, 1})->Args({1024, 768, 32});
  bench->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_PictureChange)->Apply(Modes);
BENCHMARK(BM_PreparedPictureChange)->Apply(Modes);
BENCHMARK(BM_SteadyFrame)->Apply(Modes);
BENCHMARK(BM_TabKey)->Apply(Modes);
BENCHMARK(BM_FKey)->Apply(Modes);
BENCHMARK(BM_LKey)->Apply(Modes);
BENCHMARK(BM_PreparedLKey)->Apply(Modes);
BENCHMARK(BM_SlicedChangeRefresh)->Args({1024, 768, 32})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
