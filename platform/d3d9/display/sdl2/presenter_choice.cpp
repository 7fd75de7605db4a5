#include "platform/d3d9/display/sdl2/presenter_choice.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace d3d9 {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

bool IsSoftwareGlRenderer(std::string_view glRenderer) {
  const std::string lower = Lower(glRenderer);
  for (std::string_view software : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
    if (lower.find(software) != std::string::npos) return true;
  }
  return false;
}

namespace {

// Where OpenGL is not to be used: what the window system keeps best.
PresenterChoice WithoutOpenGl(bool onX11, bool x11Present, bool onWayland, std::string reason) {
  if (onWayland) {
    return {PresenterKind::kWaylandShm, "",
            std::move(reason) + "; on Wayland, its presentation feedback to be measured against the mode's rate"};
  }
  if (!onX11) return {PresenterKind::kWindowSurface, "", std::move(reason)};
  if (!x11Present) return {PresenterKind::kX11Pixmaps, "", std::move(reason) + "; the X server has no Present"};
  return {PresenterKind::kX11Present, "",
          std::move(reason) + "; the X server has Present, its counter to be measured against the mode's rate"};
}

std::string Hz(double rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f Hz", rate);
  return text;
}

}  // namespace

PresenterChoice ChooseBeforeProbe(const MachineFacts& facts) {
  if (facts.presenterAsked == "window-surface") {
    return {PresenterKind::kWindowSurface, "", "QM_PRESENTER asks for it"};
  }
  if (facts.presenterAsked == "x11-pixmaps" && facts.onX11) {
    return {PresenterKind::kX11Pixmaps, "", "QM_PRESENTER asks for it"};
  }
  if (facts.presenterAsked == "x11-present" && facts.onX11 && facts.x11Present) {
    return {PresenterKind::kX11Present, "", "QM_PRESENTER asks for it"};
  }
  if (facts.presenterAsked == "wayland-shm" && facts.onWayland) {
    return {PresenterKind::kWaylandShm, "", "QM_PRESENTER asks for it"};
  }
  if (!facts.renderDriverHint.empty()) {
    return {PresenterKind::kRenderer, facts.renderDriverHint,
            "SDL_RENDER_DRIVER asks for " + facts.renderDriverHint};
  }
  if (facts.softwareGlForced) {
    return WithoutOpenGl(facts.onX11, facts.x11Present, facts.onWayland, "LIBGL_ALWAYS_SOFTWARE makes OpenGL a software one");
  }
  if (!facts.gpuDevicePresent) {
    return WithoutOpenGl(facts.onX11, facts.x11Present, facts.onWayland,
                         "no GPU device (/dev/dri/renderD*, /dev/nvidia*): OpenGL could only run on the CPU");
  }
  return {PresenterKind::kRenderer, "opengl", "a GPU device is present; OpenGL to be probed", true};
}

PresenterChoice ChooseAfterProbe(std::string_view glRenderer, bool onX11, bool x11Present, bool onWayland) {
  if (glRenderer.empty()) return WithoutOpenGl(onX11, x11Present, onWayland, "no OpenGL renderer could be made");
  if (IsSoftwareGlRenderer(glRenderer)) {
    return WithoutOpenGl(onX11, x11Present, onWayland,
                         "the OpenGL renderer is " + std::string(glRenderer) + ", a software one");
  }
  return {PresenterKind::kRenderer, "opengl",
          "the OpenGL renderer " + std::string(glRenderer) + " runs on the GPU"};
}

namespace {

// Refreshes per second from the first frames' reports, the first left out; none where there are
// too few or the counter stands still.
std::optional<double> CountedRate(const std::vector<CounterSample>& samples) {
  if (samples.size() < 3) return std::nullopt;
  const CounterSample& first = samples[1];
  const CounterSample& last = samples.back();
  if (last.msc <= first.msc || last.ust <= first.ust) return std::nullopt;
  return static_cast<double>(last.msc - first.msc) * 1e6 / static_cast<double>(last.ust - first.ust);
}

}  // namespace

CounterVerdict JudgeDisplayCounter(const std::vector<CounterSample>& samples, unsigned modeRate) {
  const auto timer = [](std::string why) { return CounterVerdict{false, std::move(why) + ": the timer paces the frames"}; };
  if (samples.size() < 3 || modeRate == 0) return timer("too few refreshes to judge the display counter by");
  const std::optional<double> rate = CountedRate(samples);
  if (!rate) return timer("the display counter does not run");
  const double counted = *rate;
  const double off = counted > modeRate ? counted - modeRate : modeRate - counted;
  const std::string measured = "the display counter runs at " + Hz(counted);
  if (off * 100 > modeRate) return timer(measured + ", the mode at " + Hz(modeRate));
  return {true, measured + ", the mode's rate"};
}

namespace {

bool FarOff(double rate, unsigned modeRate) { return std::abs(rate - modeRate) * 4 > modeRate; }

}  // namespace

std::optional<CounterVerdict> CounterJudge::Add(const CounterSample& shown) {
  if (judged_) return std::nullopt;
  // A refresh reported twice (asked for, and shown on), or after a later one, adds nothing.
  if (!samples_.empty() && shown.msc <= samples_.back().msc) return std::nullopt;
  samples_.push_back(shown);
  if (samples_.size() == kEarlyCounterSamples && modeRate_ != 0) {
    const std::optional<double> rate = CountedRate(samples_);
    if (rate && FarOff(*rate, modeRate_)) {
      judged_ = true;
      const CounterVerdict verdict = JudgeDisplayCounter(samples_, modeRate_);
      samples_.clear();
      return verdict;
    }
  }
  if (samples_.size() < kCounterSamples) return std::nullopt;
  judged_ = true;
  const CounterVerdict verdict = JudgeDisplayCounter(samples_, modeRate_);
  samples_.clear();
  return verdict;
}

std::string Describe(const PresenterChoice& choice) {
  std::string how;
  switch (choice.kind) {
    case PresenterKind::kWindowSurface:
      how = "window surface";
      break;
    case PresenterKind::kX11Pixmaps:
      how = "X11 pixmaps";
      break;
    case PresenterKind::kX11Present:
      how = "X11 Present";
      break;
    case PresenterKind::kWaylandShm:
      how = "Wayland shared memory";
      break;
    case PresenterKind::kRenderer:
      how = "SDL renderer " + (choice.renderDriver.empty() ? std::string("of SDL's own choice")
                                                           : choice.renderDriver);
      break;
  }
  return how + ": " + choice.reason;
}

}  // namespace d3d9
