// What the forms stand-in needs of a window system: top-level windows, their events, a message
// box. The forms (Forms.h) keep every rule of the framework; a backend only carries requests to
// the window system and reports what happened there.
//
// Backends: sdl2/ (real windows through SDL2, on X11 or Wayland) and headless/ (windows kept in
// memory, events queued by whoever drives it, for tests and for rendering without a display).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/win/windows.h"

namespace vcl {

// A window of the backend; 0 names none.
using WindowId = unsigned;

enum class WindowShow { Normal, Minimized, Maximized };

// A square picture for the window's icon: size x size pixels, 0xAARRGGBB, rows top to bottom.
struct WindowIcon {
  int size = 0;
  std::vector<std::uint32_t> argb;
  bool operator==(const WindowIcon&) const = default;
};

struct WindowDesc {
  std::string caption;
  int left = 0, top = 0;         // where the window system should put the client area
  int width = 1, height = 1;     // client size
  bool centred = false;          // centre on the desktop instead of left/top
  bool placedBySystem = false;   // let the window system choose instead of left/top
  bool bordered = true;
  bool resizable = false;
  bool utility = false;
  bool alwaysOnTop = false;
  WindowShow show = WindowShow::Normal;
  WindowIcon icon{};             // none where size is 0
};

struct Point {
  int x = 0, y = 0;
};

// The window manager's frame around a client area.
struct FrameExtents {
  int left = 0, top = 0, right = 0, bottom = 0;
};

enum class EventKind {
  Paint,           // the window's content must be drawn again
  FocusGained,
  FocusLost,
  Minimized,
  Restored,        // back from minimised or maximised
  CloseRequested,  // the user asked the window to close
  KeyDown,
  FilesDropped,    // files were dropped onto the window from the desktop (drag and drop)
  Quit,            // the program was asked to end (a signal)
  Other,           // something the forms do not act on; it still ends a wait
};

struct WindowEvent {
  EventKind kind = EventKind::Paint;
  WindowId window = 0;     // 0 where the window system did not say (keys may come so)
  WORD key = 0;            // KeyDown: the virtual-key code, never 0
  TShiftState shift = 0;   // KeyDown
  int signal = 0;          // Quit: the signal that asked, 0 for none
  // FilesDropped: the local paths, in the order of the drop, and how many of its items named no
  // local file (another scheme's address, plain text), which are left out.
  std::vector<std::string> files{};
  int ignored = 0;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // Connects to the window system. True on success (also when already open); false with one
  // line in *error that names the display tried.
  virtual bool Open(std::string* error) = 0;
  // Destroys what is left and disconnects; harmless when not open.
  virtual void Close() = 0;

  // A new window, hidden; 0 where none can be made.
  virtual WindowId CreateWindow(const WindowDesc& desc) = 0;
  virtual void DestroyWindow(WindowId window) = 0;
  // The handle the Direct3D stand-in's display takes; nullptr for no such window.
  virtual HWND Handle(WindowId window) = 0;

  virtual void SetCaption(WindowId window, const std::string& caption) = 0;
  virtual void SetIcon(WindowId window, const WindowIcon& icon) = 0;
  virtual void SetBordered(WindowId window, bool bordered) = 0;
  virtual void SetResizable(WindowId window, bool resizable) = 0;
  virtual void SetAlwaysOnTop(WindowId window, bool onTop) = 0;
  // The state the window system reports now.
  virtual WindowShow State(WindowId window) = 0;
  virtual void SetState(WindowId window, WindowShow state) = 0;
  // True while the window covers its display in a full-screen mode.
  virtual bool Fullscreen(WindowId window) = 0;

  // The client area's corner and size as the window system has them.
  virtual Point Position(WindowId window) = 0;
  virtual void SetPosition(WindowId window, Point position) = 0;
  virtual void Centre(WindowId window) = 0;
  virtual Point Size(WindowId window) = 0;
  virtual void SetSize(WindowId window, Point size) = 0;
  // Both at once: one request to the window system, where a window manager may answer each.
  virtual void SetBounds(WindowId window, Point position, Point size) = 0;
  // The frame where the window system can tell it, else none.
  virtual FrameExtents Frame(WindowId window) = 0;

  virtual void Show(WindowId window) = 0;
  virtual void Hide(WindowId window) = 0;
  // Raises the window and asks for the input focus, which comes as a FocusGained event.
  virtual void Activate(WindowId window) = 0;
  // Fills the client area with a 0x00BBGGRR colour, unless something else owns what the window
  // shows (a renderer, or a display that keeps the frame it showed there and puts it back itself
  // when the window is exposed); false when it did not paint.
  virtual bool Fill(WindowId window, TColor rgb) = 0;

  // The next event: at once when one is pending, else after waiting for one when wait is true.
  // False when none came.
  virtual bool NextEvent(WindowEvent* event, bool wait) = 0;

  // Shows a modal box with an OK button, above parent (0: no parent), and returns once it is
  // answered or cannot be shown. False where it could not be shown.
  virtual bool ShowMessageBox(const std::string& title, const std::string& text, WindowId parent) = 0;
};

using WindowSystemFactory = std::function<std::unique_ptr<WindowSystem>()>;

// Chooses the window system that a TApplication made without one opens when it is initialised;
// each program chooses its own in main. With none chosen (or an empty factory) there is none.
void SetWindowSystemFactory(WindowSystemFactory factory);
std::unique_ptr<WindowSystem> CreateWindowSystem();

}  // namespace vcl
