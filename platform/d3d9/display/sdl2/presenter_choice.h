// How the SDL2 display puts frames on screen, decided by what the machine has.
//
// An OpenGL renderer only where it runs on a GPU: Mesa's software rasterisers convert and
// draw every texel on the CPU, several times the cost of a plain copy into the window surface.
// Everywhere else nothing of OpenGL is loaded: on X11 the frames are kept in pixmaps on the
// server and copied into the window there; elsewhere they are copied into the window surface,
// without SDL's framebuffer acceleration (which would bring an OpenGL renderer back in).
#pragma once

#include <string>
#include <string_view>

namespace d3d9 {

enum class PresenterKind { kWindowSurface, kX11Pixmaps, kRenderer };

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
  std::string presenterAsked;     // QM_PRESENTER: "window-surface" or "x11-pixmaps"; empty: none
};

// The choice where the facts settle it, or the call to probe OpenGL.
PresenterChoice ChooseBeforeProbe(const MachineFacts& facts);
// The choice once an OpenGL renderer was made and its GL_RENDERER string read (empty where it
// could not be made or read).
PresenterChoice ChooseAfterProbe(std::string_view glRenderer, bool onX11);

// Mesa's software rasterisers: llvmpipe, softpipe, swrast (and the generic "Software Rasterizer").
bool IsSoftwareGlRenderer(std::string_view glRenderer);

// "<how>: <why>", the line QM_DEBUG_PRESENTER prints.
std::string Describe(const PresenterChoice& choice);

}  // namespace d3d9
