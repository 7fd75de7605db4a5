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

PresenterChoice ChooseBeforeProbe(const MachineFacts& facts) {
  if (!facts.renderDriverHint.empty()) {
    return {PresenterKind::kRenderer, facts.renderDriverHint,
            "SDL_RENDER_DRIVER asks for " + facts.renderDriverHint};
  }
  if (facts.softwareGlForced) {
    return {PresenterKind::kWindowSurface, "", "LIBGL_ALWAYS_SOFTWARE makes OpenGL a software one"};
  }
  if (!facts.gpuDevicePresent) {
    return {PresenterKind::kWindowSurface, "",
            "no GPU device (/dev/dri/renderD*, /dev/nvidia*): OpenGL could only run on the CPU"};
  }
  return {PresenterKind::kRenderer, "opengl", "a GPU device is present; OpenGL to be probed", true};
}

PresenterChoice ChooseAfterProbe(std::string_view glRenderer) {
  if (glRenderer.empty()) {
    return {PresenterKind::kWindowSurface, "", "no OpenGL renderer could be made"};
  }
  if (IsSoftwareGlRenderer(glRenderer)) {
    return {PresenterKind::kWindowSurface, "",
            "the OpenGL renderer is " + std::string(glRenderer) + ", a software one"};
  }
  return {PresenterKind::kRenderer, "opengl",
          "the OpenGL renderer " + std::string(glRenderer) + " runs on the GPU"};
}

std::string Describe(const PresenterChoice& choice) {
  const std::string how = choice.kind == PresenterKind::kWindowSurface
                              ? "window surface"
                              : "SDL renderer " + (choice.renderDriver.empty()
                                                       ? std::string("of SDL's own choice")
                                                       : choice.renderDriver);
  return how + ": " + choice.reason;
}

}  // namespace d3d9
