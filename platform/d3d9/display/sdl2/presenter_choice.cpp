#include "platform/d3d9/display/sdl2/presenter_choice.h"

#include <algorithm>
#include <cctype>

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
PresenterChoice WithoutOpenGl(bool onX11, std::string reason) {
  return {onX11 ? PresenterKind::kX11Pixmaps : PresenterKind::kWindowSurface, "",
          std::move(reason)};
}

}  // namespace

PresenterChoice ChooseBeforeProbe(const MachineFacts& facts) {
  if (facts.presenterAsked == "window-surface") {
    return {PresenterKind::kWindowSurface, "", "QM_PRESENTER asks for it"};
  }
  if (facts.presenterAsked == "x11-pixmaps" && facts.onX11) {
    return {PresenterKind::kX11Pixmaps, "", "QM_PRESENTER asks for it"};
  }
  if (!facts.renderDriverHint.empty()) {
    return {PresenterKind::kRenderer, facts.renderDriverHint,
            "SDL_RENDER_DRIVER asks for " + facts.renderDriverHint};
  }
  if (facts.softwareGlForced) {
    return WithoutOpenGl(facts.onX11, "LIBGL_ALWAYS_SOFTWARE makes OpenGL a software one");
  }
  if (!facts.gpuDevicePresent) {
    return WithoutOpenGl(facts.onX11,
                         "no GPU device (/dev/dri/renderD*, /dev/nvidia*): OpenGL could only run on the CPU");
  }
  return {PresenterKind::kRenderer, "opengl", "a GPU device is present; OpenGL to be probed", true};
}

PresenterChoice ChooseAfterProbe(std::string_view glRenderer, bool onX11) {
  if (glRenderer.empty()) return WithoutOpenGl(onX11, "no OpenGL renderer could be made");
  if (IsSoftwareGlRenderer(glRenderer)) {
    return WithoutOpenGl(onX11,
                         "the OpenGL renderer is " + std::string(glRenderer) + ", a software one");
  }
  return {PresenterKind::kRenderer, "opengl",
          "the OpenGL renderer " + std::string(glRenderer) + " runs on the GPU"};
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
    case PresenterKind::kRenderer:
      how = "SDL renderer " + (choice.renderDriver.empty() ? std::string("of SDL's own choice")
                                                           : choice.renderDriver);
      break;
  }
  return how + ": " + choice.reason;
}

}  // namespace d3d9
