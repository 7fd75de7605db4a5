// The viewer's own costs: start-up to the first shown frame, the caption's rate and the viewer
// process's CPU (all its threads, from /proc) while it runs, the time F11 leaves without a new
// picture, measured on the X server of DISPLAY with the built program; one frame's CPU time on
// the headless display.
//
// Run: tests/support/with-xvfb --wm --size 800x600 <build>/bench/viewer/qm_bench_viewer
// (the X screen's size is the mode asked for; 800x600 makes it the default settings, 1920x1080
// the size the goals are set for).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d9/display/display.h"
#include "platform/d3d9/display/headless/headless_display.h"
#include "present/present.h"
#include "tests/support/reference/reference_frame.h"
#include "tests/support/reference/screen_files.h"
#include "tests/support/viewer/viewer_process.h"
#include "tests/support/x11/x_client.h"

namespace {

using namespace std::chrono_literals;
using qmtest::WaitFor;

const std::vector<std::string> kBothScreens = {"texture0.$c", "texture1.$c"};

// From the spawn of the process to the first read-back of the screen that shows a whole picture.
void BM_StartToFirstFrame(benchmark::State& state) {
  qmtest::XClient x(qmtest::XErrors::IgnoreAll);
  if (!x.Open()) {
    state.SkipWithError("needs an X server (DISPLAY)");
    return;
  }
  ViewerSettings settings;
  settings.width = static_cast<std::uint16_t>(x.Width());
  settings.height = static_cast<std::uint16_t>(x.Height());
  const ScreenImage screen0 = ReadScreenFile(std::string(QM_BIN_DIR) + "/texture0.$c");
  const ScreenImage screen1 = ReadScreenFile(std::string(QM_BIN_DIR) + "/texture1.$c");
  const auto a = reference::ExpectedFrame(Picture::A, screen0, screen1, settings).Rgb();
  const auto b = reference::ExpectedFrame(Picture::B, screen0, screen1, settings).Rgb();
  const std::string ini = "[SETTINGS]\nwidth=" + std::to_string(settings.width) +
                          "\nheight=" + std::to_string(settings.height) + "\n";

  std::vector<double> times;
  for (auto _ : state) {
    qmtest::ViewerProcess viewer(QM_BIN_DIR, ini, kBothScreens);
    std::vector<std::uint32_t> screen;
    const auto start = std::chrono::steady_clock::now();
    if (!viewer.Start()) {
      state.SkipWithError("cannot start the viewer");
      return;
    }
    const bool shown = WaitFor([&] { return x.Grab(screen) && (screen == a || screen == b); }, 20s);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (!shown) {
      state.SkipWithError(("no picture shown; stderr: " + viewer.Stderr()).c_str());
      return;
    }
    times.push_back(std::chrono::duration<double>(elapsed).count());
    state.SetIterationTime(times.back());
    viewer.Kill();
    // Let the X server forget the window before the next start.
    WaitFor([&] { return x.WindowsOf(viewer.Pid()).empty(); }, 5s);
  }
  // A start-up that waits for the window manager now and then shows in the spread, not the mean.
  std::sort(times.begin(), times.end());
  state.counters["fastest_ms"] = 1e3 * times.front();
  state.counters["median_ms"] = 1e3 * (times[(times.size() - 1) / 2] + times[times.size() / 2]) / 2;
  state.counters["slowest_ms"] = 1e3 * times.back();
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

double CaptionRate(const std::string& caption) {
  std::string number = caption.substr(6);
  for (char& ch : number) {
    if (ch == ',') ch = '.';
  }
  return std::strtod(number.c_str(), nullptr);
}

// The rate the caption shows, full-screen or in a window, read once a second for a few seconds
// after the first update (which divides by the whole tick count since boot and is left out).
void BM_CaptionRate(benchmark::State& state) {
  qmtest::XClient x(qmtest::XErrors::IgnoreAll);
  if (!x.Open()) {
    state.SkipWithError("needs an X server (DISPLAY)");
    return;
  }
  const auto frequency = static_cast<int>(state.range(0));
  // In a window (1) the viewer draws at the desktop's rate, into a window of the screen's size.
  const std::string ini =
      qmtest::SettingsText(x.Width(), x.Height(), frequency) + "window=" + std::to_string(state.range(1)) + "\n";
  double sum = 0, low = 1e9, high = 0, cpuShare = 0;
  int readings = 0;
  for (auto _ : state) {
    qmtest::ViewerProcess viewer(QM_BIN_DIR, ini, kBothScreens);
    if (!viewer.Start()) {
      state.SkipWithError("cannot start the viewer");
      return;
    }
    Window window = None;
    std::string first;
    const bool rated = WaitFor(
        [&] {
          for (Window candidate : x.WindowsOf(viewer.Pid())) {
            first = x.Name(candidate);
            if (first.rfind("FPS = ", 0) == 0) {
              window = candidate;
              return true;
            }
          }
          return false;
        },
        20s);
    if (!rated) {
      state.SkipWithError(("no rate caption; stderr: " + viewer.Stderr()).c_str());
      return;
    }
    // Each caption covers the second before it; read them between updates.
    auto next = std::chrono::steady_clock::now() + 1500ms;
    WaitFor([&] { return std::chrono::steady_clock::now() >= next - 1000ms; }, 3s);
    const double cpuStart = qmtest::CpuSecondsOf(viewer.Pid());
    const auto wallStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) {
      WaitFor([&] { return std::chrono::steady_clock::now() >= next; }, 3s);
      const double rate = CaptionRate(x.Name(window));
      sum += rate;
      low = std::min(low, rate);
      high = std::max(high, rate);
      ++readings;
      next += 1000ms;
    }
    cpuShare = (qmtest::CpuSecondsOf(viewer.Pid()) - cpuStart) /
               std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    viewer.Kill();
  }
  const double mean = sum / readings;
  state.counters["caption_fps"] = mean;
  state.counters["min_fps"] = low;
  state.counters["max_fps"] = high;
  state.counters["error_pct"] = 100.0 * (mean - frequency) / frequency;
  state.counters["cpu_pct"] = 100.0 * cpuShare;  // of one core
  state.counters["cpu_ms_per_frame"] = 1e3 * cpuShare / mean;
}
BENCHMARK(BM_CaptionRate)
    ->ArgNames({"Hz", "window"})
    ->Args({60, 0})
    ->Args({75, 0})
    ->Args({60, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// F11 each way, full-screen at the screen's own size and back: the time without a new picture,
// as --stats reports it (from the last present before the switch to the first after), with no
// read-back of the screen to load the X server meanwhile.
void BM_F11Gap(benchmark::State& state) {
  qmtest::XClient x(qmtest::XErrors::IgnoreAll);
  if (!x.Open()) {
    state.SkipWithError("needs an X server (DISPLAY)");
    return;
  }
  qmtest::ViewerProcess viewer(QM_BIN_DIR, qmtest::SettingsText(x.Width(), x.Height(), 60), kBothScreens);
  viewer.SetArguments({"--stats"});
  if (!viewer.Start()) {
    state.SkipWithError("cannot start the viewer");
    return;
  }
  Window window = None;
  const bool focused = WaitFor(
      [&] {
        for (Window candidate : x.WindowsOf(viewer.Pid())) {
          if (x.Name(candidate).rfind("FPS = ", 0) == 0 && x.FocusedWindow() == candidate) window = candidate;
        }
        return window != None;
      },
      20s);
  if (!focused) {
    state.SkipWithError(("no focused window with a rate caption; stderr: " + viewer.Stderr()).c_str());
    return;
  }
  const std::string line = "no new picture for ";
  const auto gaps = [&] {
    std::vector<double> found;
    const std::string text = viewer.Stderr();
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
      found.push_back(std::strtod(text.c_str() + at + line.size(), nullptr));
    return found;
  };
  std::vector<double> toWindow, toFullScreen;
  bool windowed = false;
  for (auto _ : state) {
    const std::size_t before = gaps().size();
    x.Tap(XK_F11);
    if (!WaitFor([&] { return gaps().size() > before; }, 10s)) {
      state.SkipWithError(("no gap line after F11; stderr: " + viewer.Stderr()).c_str());
      return;
    }
    windowed = !windowed;
    (windowed ? toWindow : toFullScreen).push_back(gaps().back());
    state.SetIterationTime(gaps().back() / 1e3);
    // The next key goes to the window once it has the focus again.
    WaitFor([&] {
      for (Window candidate : x.WindowsOf(viewer.Pid()))
        if (x.FocusedWindow() == candidate) return true;
      return false;
    }, 5s);
    std::this_thread::sleep_for(300ms);
  }
  viewer.Kill();
  const auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : (values[(values.size() - 1) / 2] + values[values.size() / 2]) / 2;
  };
  state.counters["to_window_median_ms"] = median(toWindow);
  state.counters["to_fullscreen_median_ms"] = median(toFullScreen);
}
BENCHMARK(BM_F11Gap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// CPU time of Render: clear, scene, the textured quad and Present on the headless display.
void BM_RenderFrame(benchmark::State& state) {
  ViewerSettings settings;
  settings.width = static_cast<std::uint16_t>(state.range(0));
  settings.height = static_cast<std::uint16_t>(state.range(1));
  auto display = std::make_shared<d3d9::HeadlessState>();
  display->modes = {{settings.width, settings.height, 60}};
  display->currentMode = display->modes.front();
  display->keepFrames = 1;
  d3d9::SetDisplayFactory([display] { return std::make_unique<d3d9::HeadlessDisplay>(display); });

  reference::ScreenFolder screens;
  int windowStandIn = 0;
  DeviceObjects objects;
  if (FAILED(InitD3D(objects, settings, reinterpret_cast<HWND>(&windowStandIn), nullptr)) ||
      FAILED(InitGeometry(objects, ComputeGeometry(settings))) ||
      FAILED(LoadScreens(objects, screens.Path("texture0.$c"), screens.Path("texture1.$c"), settings,
                         BuildColourTables(settings)))) {
    state.SkipWithError("start-up failed on the headless display");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(Render(objects, settings, nullptr));
  }
  objects = DeviceObjects{};
  d3d9::SetDisplayFactory({});
}
BENCHMARK(BM_RenderFrame)->Args({800, 600})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
