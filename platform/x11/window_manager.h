// What the SDL2 backends of the forms and of the display ask of an X server directly, about the
// window manager SDL does not tell them of: whether one runs, and geometry requests that no
// manager stands in the way of. Display* and Window are passed as void* and unsigned long, so
// that the X headers' macros stay out of the callers.
#pragma once

namespace x11 {

// Whether a window manager of the EWMH kind runs on the server of `display`: one that carries
// out full-screen requests, moving and sizing windows itself. False on a bare server (a kiosk,
// xinit), and where a manager that ended left its announcement behind.
bool WindowManagerRuns(void* display);

// While it lives, the geometry requests for a window that no window manager holds (one never
// mapped, or withdrawn) go straight to the server: redirected to a manager, each one would keep
// SDL waiting for the manager's answer. For a managed window, or a null one, it does nothing.
class UnredirectedGeometry {
 public:
  UnredirectedGeometry(void* display, unsigned long window);
  ~UnredirectedGeometry();
  UnredirectedGeometry(const UnredirectedGeometry&) = delete;
  UnredirectedGeometry& operator=(const UnredirectedGeometry&) = delete;

  // Whether the window was nobody's, and its requests go straight to the server.
  bool Active() const { return active_; }

 private:
  void* display_;
  unsigned long window_;
  bool active_ = false;
};

}  // namespace x11
