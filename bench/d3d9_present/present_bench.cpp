// The cost of putting one 1920x1080 A8R8G8B8 frame on screen through SDL2.
//
// Needs an X server of that size; from the build folder:
//   ../tests/support/with-xvfb --size 1920x1080 bench/d3d9_present/qm_bench_present
//
// UploadAndSwap/<renderer>: the frame copied into the renderer's texture, drawn and swapped, with
// no pacing: what a Present costs before it waits (the CPU column is this thread's share). The
// copy is not timed apart: with the swap left out of the timing, the OpenGL upload spent about
// as long again waiting for the previous swap, so the two only add up together.
// Paced/<rate>: the whole Present of the display, wait included (one refresh per call), with the
// shortest and longest present-to-present interval seen.
// WindowSurface: the other way SDL offers, a copy into the window surface and its update.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d9/display/sdl2/sdl2_display.h"
#include "platform/d3d9/display/sdl2/sdl2_presenter.h"

namespace {

constexpr UINT kWidth = 1920;
constexpr UINT kHeight = 1080;

class Frame {
 public:
  explicit Frame(std::size_t padding) : pitch_(kWidth * 4 + padding), bytes_(pitch_ * kHeight) {
    std::uint32_t state = 12345;
    for (auto& b : bytes_) {
      state = state * 1664525u + 1013904223u;
      b = static_cast<std::uint8_t>(state >> 24);
    }
  }
  d3d9::FrameView View() const {
    return {bytes_.data(), kWidth, kHeight, static_cast<std::ptrdiff_t>(pitch_)};
  }

 private:
  std::size_t pitch_;
  std::vector<std::uint8_t> bytes_;
};

// A window covering the screen, made for one benchmark and gone after it.
class Screen {
 public:
  Screen() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    window_ = SDL_CreateWindow("qm_bench_present", 0, 0, kWidth, kHeight,
                               SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
  }
  ~Screen() {
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  SDL_Window* window() const { return window_; }

 private:
  SDL_Window* window_ = nullptr;
};

std::unique_ptr<d3d9::Sdl2Presenter> MakePresenter(benchmark::State& state, SDL_Window* window,
                                                   const char* renderer) {
  if (window == nullptr) {
    state.SkipWithError("no window: run under tests/support/with-xvfb --size 1920x1080");
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, renderer);
  auto presenter = d3d9::Sdl2Presenter::Create(window, kWidth, kHeight);
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "");
  if (!presenter) state.SkipWithError(SDL_GetError());
  return presenter;
}

void UploadAndSwap(benchmark::State& state, const char* renderer, std::size_t padding) {
  Screen screen;
  auto presenter = MakePresenter(state, screen.window(), renderer);
  if (!presenter) return;
  presenter->StopDriverWait();
  const Frame frame(padding);
  for (auto _ : state) {
    if (!presenter->Upload(frame.View())) state.SkipWithError("upload failed");
    presenter->Show();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

void BM_UploadAndSwap_OpenGl(benchmark::State& state) { UploadAndSwap(state, "opengl", 0); }
void BM_UploadAndSwap_OpenGl_PaddedPitch(benchmark::State& state) {
  UploadAndSwap(state, "opengl", 64);
}
void BM_UploadAndSwap_Software(benchmark::State& state) { UploadAndSwap(state, "software", 0); }
// Not chosen: under Mesa on X its picture stays placed for the window's earlier size.
void BM_UploadAndSwap_OpenGlEs2(benchmark::State& state) { UploadAndSwap(state, "opengles2", 0); }

void BM_WindowSurface(benchmark::State& state) {
  Screen screen;
  if (screen.window() == nullptr) {
    state.SkipWithError("no window: run under tests/support/with-xvfb --size 1920x1080");
    return;
  }
  const Frame frame(0);
  const d3d9::FrameView view = frame.View();
  for (auto _ : state) {
    SDL_Surface* surface = SDL_GetWindowSurface(screen.window());
    if (surface == nullptr || surface->w != static_cast<int>(kWidth) ||
        surface->h != static_cast<int>(kHeight)) {
      state.SkipWithError("no window surface of the frame's size");
      break;
    }
    auto* out = static_cast<std::uint8_t*>(surface->pixels);
    for (UINT y = 0; y < kHeight; ++y) {
      std::memcpy(out + y * static_cast<std::size_t>(surface->pitch), view.pixels + y * view.pitch,
                  kWidth * 4);
    }
    SDL_UpdateWindowSurface(screen.window());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

void BM_Paced_Present(benchmark::State& state) {
  const auto rate = static_cast<UINT>(state.range(0));
  Screen screen;
  if (screen.window() == nullptr) {
    state.SkipWithError("no window: run under tests/support/with-xvfb --size 1920x1080");
    return;
  }
  auto display = d3d9::CreateSdl2Display();
  if (display->EnterFullscreen(reinterpret_cast<HWND>(screen.window()),
                               {kWidth, kHeight, rate}) != S_OK) {
    state.SkipWithError("no 1920x1080 mode at that rate");
    return;
  }
  const Frame frame(0);
  for (int i = 0; i < 10; ++i) display->PresentFrame(frame.View());
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  double shortest = 1e9;
  double longest = 0;
  for (auto _ : state) {
    if (display->PresentFrame(frame.View()) != S_OK) state.SkipWithError("present failed");
    const auto now = Clock::now();
    const double interval = std::chrono::duration<double, std::milli>(now - last).count();
    last = now;
    shortest = std::min(shortest, interval);
    longest = std::max(longest, interval);
  }
  state.counters["Hz"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                            benchmark::Counter::kIsRate);
  state.counters["shortest_ms"] = shortest;
  state.counters["longest_ms"] = longest;
}

}  // namespace

BENCHMARK(BM_UploadAndSwap_OpenGl)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadAndSwap_OpenGl_PaddedPitch)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadAndSwap_Software)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadAndSwap_OpenGlEs2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowSurface)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paced_Present)
    ->Arg(60)
    ->Arg(75)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

BENCHMARK_MAIN();
