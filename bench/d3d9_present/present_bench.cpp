// The cost of putting frames on screen through SDL2, at the size of the X screen it runs on:
//   ../tests/support/with-xvfb --size 1920x1080 bench/d3d9_present/qm_bench_present
//   ../tests/support/with-xvfb --size 3840x2160 bench/d3d9_present/qm_bench_present
//
// Present/<way>/<kept>: two frames in turn, as the viewer shows them, each taken into the
// presenter and put on screen, with no pacing. <way> is the window surface, pixmaps on the X
// server or SDL's OpenGL renderer; <kept> 1 keeps each frame in a slot of its own, as the
// display does for frames with an id, so that a frame that comes again is shown from its copy;
// 0 takes every frame anew into one slot (the display as it was before it kept frames).
// cpu_ms is the process's CPU time per frame, all threads included (a software OpenGL driver
// spreads its work over several), which is what the machine pays.
// Paced/<rate>: the display's whole Present in full-screen as the machine chooses it, one
// refresh per call, with the process's CPU per frame and the frame counts, after a first second
// (in which the display's counter is judged). Paced_X11Present and Paced_X11PixmapsByTimer force
// the Present presenter and the timed pixmap copy, Paced_WaylandShm the Wayland shared-memory
// presenter, Paced_SdlOpenGl SDL's OpenGL renderer (Mesa's software one without a GPU).
// xserver_cpu_ms is the X server's CPU per frame beside the process's (it does the copies),
// compositor_cpu_ms the Wayland compositor's, all_cpu_ms the sum; clock_counter is 1 where the
// frames were counted by the display's counter. On Wayland (weston's x11 backend in an Xvfb):
//   ../tests/support/with-xvfb --size 1920x1080 ../tests/support/with-weston --size 1920x1080
//     env SDL_VIDEODRIVER=wayland bench/d3d9_present/qm_bench_present --benchmark_filter=Paced
// (one command line).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/display/sdl2/sdl2_display.h"
#include "platform/d3d9/display/sdl2/sdl2_presenter.h"
#include "tests/support/process/subprocess.h"
#include "tests/support/reference/picture32.h"

namespace {

// The local process listening on this Unix socket path; 0 where none is found (a server
// elsewhere, or another user's).
pid_t ListenerOf(const std::string& path) {
  std::set<std::string> sockets;
  std::ifstream table("/proc/net/unix");
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string slot, refs, protocol, flags, type, state, inode, name;
    if (!(fields >> slot >> refs >> protocol >> flags >> type >> state >> inode >> name)) continue;
    if (flags == "00010000" && (name == path || name == "@" + path)) sockets.insert("socket:[" + inode + "]");
  }
  if (sockets.empty()) return 0;
  std::error_code error;
  for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = process.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", error)) {
      if (sockets.count(std::filesystem::read_symlink(fd.path(), error).string()) != 0) {
        return static_cast<pid_t>(std::stol(pid));
      }
    }
  }
  return 0;
}

// The local X server of DISPLAY.
pid_t XServerPid() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] != ':') return 0;
  const std::string rest(display + 1);
  return ListenerOf("/tmp/.X11-unix/X" + rest.substr(0, rest.find_first_not_of("0123456789")));
}

// The Wayland compositor of WAYLAND_DISPLAY, where SDL is told to take Wayland.
pid_t CompositorPid() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (driver == nullptr || std::string(driver) != "wayland" || name == nullptr) return 0;
  if (name[0] == '/') return ListenerOf(name);
  return runtime != nullptr ? ListenerOf(std::string(runtime) + "/" + name) : 0;
}

// The CPU seconds of a process so far; 0 for none.
double CpuOf(pid_t pid) { return pid != 0 ? qmtest::CpuSecondsOf(pid) : 0; }

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A picture of the screen's size whose pixels change from one to the next.
reference::Picture32 Frame(UINT width, UINT height, std::uint32_t seed) {
  return reference::SeededPicture(static_cast<int>(width), static_cast<int>(height), seed, 0);
}

// A window covering the screen, made for one benchmark and gone after it.
class Screen {
 public:
  Screen() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) != 0) return;
    width_ = static_cast<UINT>(mode.w);
    height_ = static_cast<UINT>(mode.h);
    window_ = SDL_CreateWindow("qm_bench_present", 0, 0, mode.w, mode.h,
                               SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
  }
  ~Screen() {
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  SDL_Window* window() const { return window_; }
  UINT width() const { return width_; }
  UINT height() const { return height_; }

 private:
  SDL_Window* window_ = nullptr;
  UINT width_ = 0;
  UINT height_ = 0;
};

void Present(benchmark::State& state, d3d9::PresenterKind kind) {
  const bool kept = state.range(0) != 0;
  Screen screen;
  if (screen.window() == nullptr) {
    state.SkipWithError("no window: run under tests/support/with-xvfb");
    return;
  }
  const d3d9::PresenterChoice choice{kind, kind == d3d9::PresenterKind::kRenderer ? "opengl" : "",
                                     "benchmark"};
  auto presenter =
      d3d9::Sdl2Presenter::Create(screen.window(), screen.width(), screen.height(), choice, kept ? 2 : 1);
  if (!presenter) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  presenter->StopDriverWait();
  const reference::Picture32 frames[2] = {Frame(screen.width(), screen.height(), 1),
                           Frame(screen.width(), screen.height(), 2)};
  const bool ownSlots = kept && presenter->Slots() >= 2;
  std::uint64_t n = 0;
  const auto shown = [&] {
    const std::size_t which = n++ % 2;
    const std::size_t slot = ownSlots ? which : 0;
    if (!ownSlots || n <= 2 || !presenter->StillHolds(slot)) {
      if (!presenter->Fill(slot, frames[which].View(0))) return false;
    }
    return presenter->Queue(slot);
  };
  for (int i = 0; i < 4; ++i) {
    shown();
    presenter->Show();
  }
  const double cpuStart = ProcessCpuSeconds();
  for (auto _ : state) {
    if (!shown()) state.SkipWithError("upload failed");
    presenter->Show();
  }
  const double cpu = ProcessCpuSeconds() - cpuStart;
  state.counters["cpu_ms"] = 1e3 * cpu / static_cast<double>(state.iterations());
  state.SetLabel(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
}

void BM_Present_WindowSurface(benchmark::State& state) {
  Present(state, d3d9::PresenterKind::kWindowSurface);
}
void BM_Present_X11Pixmaps(benchmark::State& state) {
  Present(state, d3d9::PresenterKind::kX11Pixmaps);
}
void BM_Present_OpenGl(benchmark::State& state) { Present(state, d3d9::PresenterKind::kRenderer); }

void Paced(benchmark::State& state, const char* presenter, const char* renderDriver = nullptr) {
  const auto rate = static_cast<UINT>(state.range(0));
  if (presenter != nullptr) setenv("QM_PRESENTER", presenter, 1);
  if (renderDriver != nullptr) SDL_SetHint(SDL_HINT_RENDER_DRIVER, renderDriver);
  Screen screen;
  if (screen.window() == nullptr) {
    state.SkipWithError("no window: run under tests/support/with-xvfb");
    return;
  }
  auto display = d3d9::CreateSdl2Display();
  if (display->EnterFullscreen(reinterpret_cast<HWND>(screen.window()),
                               {screen.width(), screen.height(), rate}) != S_OK) {
    state.SkipWithError("no mode of the screen's size at that rate");
    return;
  }
  unsetenv("QM_PRESENTER");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, nullptr);
  const reference::Picture32 frames[2] = {Frame(screen.width(), screen.height(), 1),
                           Frame(screen.width(), screen.height(), 2)};
  std::uint64_t n = 0;
  for (UINT i = 0; i < rate + 10; ++i, ++n) display->PresentFrame(frames[n % 2].View(n % 2 + 1));
  const d3d9::FrameCounts before = display->Counts();
  const pid_t server = XServerPid();
  const pid_t compositor = CompositorPid();
  const double serverStart = CpuOf(server);
  const double compositorStart = CpuOf(compositor);
  const double cpuStart = ProcessCpuSeconds();
  for (auto _ : state) {
    if (display->PresentFrame(frames[n % 2].View(n % 2 + 1)) != S_OK) {
      state.SkipWithError("present failed");
    }
    ++n;
  }
  const double cpu = ProcessCpuSeconds() - cpuStart;
  const double serverCpu = CpuOf(server) - serverStart;
  const double compositorCpu = CpuOf(compositor) - compositorStart;
  const d3d9::FrameCounts after = display->Counts();
  const double count = static_cast<double>(state.iterations());
  state.counters["xserver_cpu_ms"] = 1e3 * serverCpu / count;
  if (compositor != 0) state.counters["compositor_cpu_ms"] = 1e3 * compositorCpu / count;
  state.counters["all_cpu_ms"] = 1e3 * (cpu + serverCpu + compositorCpu) / count;
  state.counters["clock_counter"] = after.clock == d3d9::FrameClock::kDisplayCounter ? 1 : 0;
  state.counters["Hz"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                            benchmark::Counter::kIsRate);
  state.counters["cpu_ms"] = 1e3 * cpu / static_cast<double>(state.iterations());
  state.counters["missed"] = static_cast<double>(after.missed - before.missed);
  state.counters["doubled"] = static_cast<double>(after.doubled - before.doubled);
  state.counters["longest_ms"] = std::chrono::duration<double, std::milli>(after.longest).count();
  state.SetLabel(std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + " " + display->Presenter());
}

void BM_Paced(benchmark::State& state) { Paced(state, nullptr); }
void BM_Paced_X11Present(benchmark::State& state) { Paced(state, "x11-present"); }
void BM_Paced_X11PixmapsByTimer(benchmark::State& state) { Paced(state, "x11-pixmaps"); }
void BM_Paced_WaylandShm(benchmark::State& state) { Paced(state, "wayland-shm"); }
void BM_Paced_SdlOpenGl(benchmark::State& state) { Paced(state, nullptr, "opengl"); }

// EnterFullscreen/<sized>: taking a hidden window full-screen in the mode the screen shows, with
// the window already of the mode's size (1, as the viewer prepares it) or smaller (0); under a
// window manager (with-xvfb --wm), whose sizing SDL waits for.
void BM_EnterFullscreen(benchmark::State& state) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError("no X server");
    return;
  }
  SDL_DisplayMode mode;
  SDL_GetCurrentDisplayMode(0, &mode);
  const bool sized = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    SDL_Window* window = SDL_CreateWindow("qm_bench_present", 0, 0, sized ? mode.w : mode.w / 2,
                                          sized ? mode.h : mode.h / 2,
                                          SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    auto display = d3d9::CreateSdl2Display();
    state.ResumeTiming();
    if (display->EnterFullscreen(reinterpret_cast<HWND>(window),
                                 {static_cast<UINT>(mode.w), static_cast<UINT>(mode.h), 0}) != S_OK) {
      state.SkipWithError("cannot take the screen");
    }
    state.PauseTiming();
    display.reset();
    SDL_DestroyWindow(window);
    state.ResumeTiming();
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

BENCHMARK(BM_EnterFullscreen)->Arg(1)->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Present_WindowSurface)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Present_X11Pixmaps)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Present_OpenGl)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paced)->Arg(60)->Arg(75)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Paced_X11Present)->Arg(60)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Paced_X11PixmapsByTimer)->Arg(60)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Paced_WaylandShm)->Arg(60)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Paced_SdlOpenGl)->Arg(60)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

BENCHMARK_MAIN();
