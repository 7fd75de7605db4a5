// How the SDL2 display puts frames on screen, decided by what the machine has.
//
// An OpenGL renderer only where it runs on a GPU: Mesa's software rasterisers convert and
// draw every texel on the CPU, several times the cost of a plain copy into the window surface.
// Everywhere else nothing of OpenGL is loaded: on X11 the frames are kept in pixmaps on the
// server, which shows them at the display's refresh where it has the Present extension and its
// counter keeps the mode's rate (measured over the first refreshes), and copies them into the
// window when a timer says so otherwise; elsewhere they are copied into the window surface,
// without SDL's framebuffer acceleration (which would bring an OpenGL renderer back in).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace d3d9 {

// kX11Present: the pixmaps shown by the X server's Present extension at the refresh of its
// counter; kX11Pixmaps: the same pixmaps copied into the window by the timer's clock.
// kWaylandShm: shared-memory buffers attached to the Wayland surface, shown at the compositor's
// refresh and counted by its presentation feedback.
enum class PresenterKind { kWindowSurface, kX11Pixmaps, kX11Present, kWaylandShm, kRenderer };

struct PresenterChoice {
  PresenterKind kind = PresenterKind::kWindowSurface;
  std::string renderDriver;  // SDL's name of the renderer, for kRenderer; empty: SDL's own choice
  std::string reason;
  bool probe = false;  // OpenGL is to be tried first, and the choice settled by ChooseAfterProbe
};

// What is known before anything of OpenGL is loaded.
struct MachineFacts {
  std::string renderDriverHint;  // SDL_RENDER_DRIVER as the user set it; empty: none
  bool gpuDevicePresent = false;  // a DRM render node or a vendor's GPU device file
  bool softwareGlForced = false;  // LIBGL_ALWAYS_SOFTWARE
  bool onX11 = false;             // the window is an X11 one
  // QM_PRESENTER: "window-surface", "x11-pixmaps" or "x11-present"; empty: none
  std::string presenterAsked;
  bool x11Present = false;  // the X server has the Present extension
  bool onWayland = false;   // the window is a Wayland one
};

// The choice where the facts settle it, or the call to probe OpenGL.
PresenterChoice ChooseBeforeProbe(const MachineFacts& facts);
// The choice once an OpenGL renderer was made and its GL_RENDERER string read (empty where it
// could not be made or read).
PresenterChoice ChooseAfterProbe(std::string_view glRenderer, bool onX11, bool x11Present = false,
                                 bool onWayland = false);

// One refresh as the X server reported it after showing a frame: its counter (MSC) and the
// moment in microseconds (UST).
struct CounterSample {
  std::uint64_t msc = 0;
  std::uint64_t ust = 0;
};
// The refreshes the Present presenter shows before its counter is judged (a second at 60 Hz, so a
// late wake-up of a software counter weighs little); the first of them is
// left out, as it may come at once rather than on a refresh.
constexpr std::size_t kCounterSamples = 60;
// A counter that runs more than a quarter off the mode's rate, which no late wake-up explains, is
// given up after these refreshes instead: at 144 Hz on a 60 Hz counter, every frame the counter
// paces stays up for more than two of the mode's refreshes.
constexpr std::size_t kEarlyCounterSamples = 8;

// Whether the display's counter keeps the mode's rate (within one per cent), from the refreshes
// the first frames were shown on. Where it runs at another rate or does not run, the timer
// paces the frames instead.
struct CounterVerdict {
  bool kept = false;
  std::string reason;
};
CounterVerdict JudgeDisplayCounter(const std::vector<CounterSample>& samples, unsigned modeRate);

// The refreshes of a session's first frames, gathered until they are enough to judge by.
class CounterJudge {
 public:
  explicit CounterJudge(unsigned modeRate) : modeRate_(modeRate) {}
  // The verdict once: with the kEarlyCounterSamples-th refresh for a counter far off the mode's
  // rate, else with the kCounterSamples-th; none before it and after it. A refresh no later than
  // the last one added is left out.
  std::optional<CounterVerdict> Add(const CounterSample& shown);
  // Whether the verdict has been given.
  bool Judged() const { return judged_; }
  // Whether a counter far off the mode's rate would have been given up by now: the verdict is in,
  // or kEarlyCounterSamples refreshes came without it. Until then a late report can still make
  // such a counter look near the mode's rate over the few refreshes there are.
  bool PastEarlyVerdict() const { return judged_ || samples_.size() >= kEarlyCounterSamples; }

 private:
  unsigned modeRate_;
  std::vector<CounterSample> samples_;
  bool judged_ = false;
};

// Mesa's software rasterisers: llvmpipe, softpipe, swrast (and the generic "Software Rasterizer").
bool IsSoftwareGlRenderer(std::string_view glRenderer);

// "<how>: <why>", the line QM_DEBUG_PRESENTER prints.
std::string Describe(const PresenterChoice& choice);

}  // namespace d3d9
