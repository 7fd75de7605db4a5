#include "platform/d3d9/display/sdl2/sdl2_presenter.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/d3d9/display/sdl2/renderer_presenter.h"
#include "platform/d3d9/display/sdl2/surface_presenter.h"
#include "platform/d3d9/display/sdl2/wayland_shm_presenter.h"
#include "platform/d3d9/display/sdl2/x11_pixmap_presenter.h"
#include "platform/d3d9/display/sdl2/x11_present.h"

namespace d3d9 {
namespace {

int FindRenderDriver(std::string_view name) {
  const int count = SDL_GetNumRenderDrivers();
  for (int i = 0; i < count; ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && name == info.name) return i;
  }
  return -1;
}

// Without PRESENTVSYNC: SDL would otherwise fall back to a vsync of its own timing where the
// driver has none, and that one keeps neither the mode's rate nor the frame's length.
SDL_Renderer* MakeRenderer(SDL_Window* window, const std::string& driver) {
  // SDL makes no second renderer for a window: the one the presenter kept through a switch holds.
  if (SDL_Renderer* held = RendererPresenter::HeldRenderer(window)) return held;
  // A name SDL does not know gets SDL's own first choice, as SDL_RENDER_DRIVER would.
  return SDL_CreateRenderer(window, FindRenderDriver(driver), 0);
}

bool AnyEntryStartsWith(const char* folder, std::string_view prefix) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().filename().string().starts_with(prefix)) return true;
  }
  return false;
}

MachineFacts LookAtMachine(SDL_Window* window) {
  MachineFacts facts;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  facts.onX11 = SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
  facts.x11Present = facts.onX11 && X11PresentQueue::ServerHasPresent(info.info.x11.display);
  facts.onWayland = info.subsystem == SDL_SYSWM_WAYLAND;
  if (const char* asked = std::getenv("QM_PRESENTER")) facts.presenterAsked = asked;
  if (const char* hint = SDL_GetHint(SDL_HINT_RENDER_DRIVER)) facts.renderDriverHint = hint;
  const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  facts.softwareGlForced = software != nullptr && *software != '\0' && std::strcmp(software, "0") != 0;
  facts.gpuDevicePresent = AnyEntryStartsWith("/dev/dri", "renderD") ||
                           AnyEntryStartsWith("/dev", "nvidia");
  return facts;
}

bool DebugPresenter() {
  const char* value = std::getenv("QM_DEBUG_PRESENTER");
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

}  // namespace

void Sdl2Presenter::SetDescription(std::string description) {
  if (description == description_) return;
  description_ = std::move(description);
  if (DebugPresenter()) std::fprintf(stderr, "display presenter: %s\n", description_.c_str());
}

bool Sdl2Presenter::Fits(const FrameView& frame, UINT width, UINT height) {
  return frame.pixels != nullptr && frame.width == width && frame.height == height &&
         frame.pitch >= static_cast<std::ptrdiff_t>(std::size_t{width} * 4) &&
         frame.pitch <= INT_MAX;
}

void Sdl2Presenter::CopyRows(std::uint8_t* to, std::ptrdiff_t toPitch, const std::uint8_t* from,
                             std::ptrdiff_t fromPitch, std::size_t rowBytes, UINT rows) {
  if (toPitch == fromPitch && static_cast<std::size_t>(toPitch) == rowBytes) {
    std::memcpy(to, from, rowBytes * rows);
    return;
  }
  for (UINT y = 0; y < rows; ++y) {
    std::memcpy(to, from, rowBytes);
    to += toPitch;
    from += fromPitch;
  }
}

std::unique_ptr<Sdl2Presenter> Sdl2Presenter::Create(SDL_Window* window, UINT width, UINT height,
                                                     const PresenterChoice& choice,
                                                     std::size_t slots, UINT modeRate) {
  if (window == nullptr || width == 0 || height == 0 || width > INT_MAX / 4 || height > INT_MAX) {
    return nullptr;
  }
  std::unique_ptr<Sdl2Presenter> presenter;
  if (choice.kind == PresenterKind::kWindowSurface) {
    presenter = SurfacePresenter::Create(window, width, height);
  } else if (choice.kind == PresenterKind::kWaylandShm) {
    presenter = WaylandShmPresenter::Create(window, width, height, slots, modeRate);
  } else if (choice.kind == PresenterKind::kX11Pixmaps || choice.kind == PresenterKind::kX11Present) {
    presenter = X11PixmapPresenter::Create(window, width, height, slots,
                                           choice.kind == PresenterKind::kX11Present, modeRate);
  } else if (SDL_Renderer* renderer = MakeRenderer(window, choice.renderDriver)) {
    presenter = RendererPresenter::Create(window, renderer, width, height, slots);
  }
  if (presenter) presenter->description_ = Describe(choice);
  return presenter;
}

std::unique_ptr<Sdl2Presenter> Sdl2Presenter::Create(SDL_Window* window, UINT width,
                                                     UINT height, std::size_t slots, UINT modeRate) {
  if (window == nullptr || width == 0 || height == 0 || width > INT_MAX / 4 || height > INT_MAX) {
    return nullptr;
  }
  const MachineFacts facts = LookAtMachine(window);
  PresenterChoice choice = ChooseBeforeProbe(facts);
  std::unique_ptr<Sdl2Presenter> presenter;
  if (choice.kind == PresenterKind::kRenderer && choice.renderDriver == "opengl" &&
      choice.probe) {
    // The renderer is made once: it is the probe, and kept where it passes.
    SDL_Renderer* renderer = MakeRenderer(window, "opengl");
    choice = ChooseAfterProbe(renderer != nullptr ? GlRendererName(renderer) : std::string(),
                              facts.onX11, facts.x11Present, facts.onWayland);
    if (choice.kind == PresenterKind::kRenderer) {
      presenter = RendererPresenter::Create(window, renderer, width, height, slots);
      if (presenter) presenter->description_ = Describe(choice);
    } else if (renderer != nullptr && renderer != RendererPresenter::HeldRenderer(window)) {
      SDL_DestroyRenderer(renderer);
    }
  }
  if (!presenter) presenter = Create(window, width, height, choice, slots, modeRate);
  if (!presenter && choice.kind == PresenterKind::kX11Present) {
    choice = {PresenterKind::kX11Pixmaps, "", choice.reason + "; Present refused this window: the timer paces the frames"};
    presenter = Create(window, width, height, choice, slots);
  }
  if (!presenter && choice.kind == PresenterKind::kWaylandShm) {
    choice = {PresenterKind::kWindowSurface, "", choice.reason + "; the compositor offers no shared memory"};
    presenter = Create(window, width, height, choice, true);
  }
  if (!presenter && choice.kind == PresenterKind::kX11Pixmaps) {
    choice = {PresenterKind::kWindowSurface, "", choice.reason + "; no pixmaps for this window"};
    presenter = Create(window, width, height, choice, slots);
  }
  if (!presenter && choice.kind == PresenterKind::kWindowSurface) {
    choice = {PresenterKind::kRenderer, "", choice.reason + "; the window has no surface to give"};
    presenter = Create(window, width, height, choice, slots);
  }
  if (DebugPresenter()) {
    std::fprintf(stderr, "display presenter: %s\n",
                 presenter ? presenter->Description().c_str() : "none could be made");
  }
  return presenter;
}

}  // namespace d3d9
