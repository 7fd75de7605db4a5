// A window system without a screen, for tests and for running the forms where there is no
// display: windows are records, events are queued by whoever drives it (and by the requests that
// would cause them on a real desktop), message boxes are kept and count as answered at once.
//
// The creator keeps the shared HeadlessWindowState, so that what happened can be read after the
// application is gone.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/window_system.h"

namespace vcl {

struct HeadlessWindow {
  WindowDesc desc;  // as created
  std::string caption;
  WindowIcon icon;
  Point position, size;
  bool bordered = true, resizable = false, alwaysOnTop = false;
  WindowShow state = WindowShow::Normal;
  bool visible = false;
  bool fullscreen = false;      // set by the driver, as a display taking the window would
  bool rendererOwned = false;   // set by the driver: something else draws the window
  TColor painted = -1;          // the last colour filled in, -1 for none
  int fills = 0;
  int geometryRequests = 0;     // moves, resizes and both at once, since creation
};

struct HeadlessMessageBox {
  std::string title, text;
  WindowId parent = 0;
};

struct HeadlessWindowState {
  // What the creator sets up.
  std::string openError;        // non-empty: Open fails with this line
  Point desktop{1024, 768};
  // Called when the application waits with nothing queued; it may queue events. A wait that
  // still finds nothing returns without one.
  std::function<void()> onWait;

  // What happened.
  bool open = false;
  std::map<WindowId, HeadlessWindow> windows;
  WindowId focused = 0;
  std::deque<WindowEvent> events;
  std::vector<HeadlessMessageBox> boxes;
  std::uint64_t waits = 0;

  HeadlessWindow* Find(WindowId window);
  void Push(const WindowEvent& event) { events.push_back(event); }

 private:
  friend class HeadlessWindowSystem;
  WindowId nextId = 1;
};

class HeadlessWindowSystem final : public WindowSystem {
 public:
  explicit HeadlessWindowSystem(std::shared_ptr<HeadlessWindowState> state);

  bool Open(std::string* error) override;
  void Close() override;
  WindowId CreateWindow(const WindowDesc& desc) override;
  void DestroyWindow(WindowId window) override;
  HWND Handle(WindowId window) override;
  void SetCaption(WindowId window, const std::string& caption) override;
  void SetIcon(WindowId window, const WindowIcon& icon) override;
  void SetBordered(WindowId window, bool bordered) override;
  void SetResizable(WindowId window, bool resizable) override;
  void SetAlwaysOnTop(WindowId window, bool onTop) override;
  WindowShow State(WindowId window) override;
  void SetState(WindowId window, WindowShow state) override;
  bool Fullscreen(WindowId window) override;
  Point Position(WindowId window) override;
  void SetPosition(WindowId window, Point position) override;
  void Centre(WindowId window) override;
  Point Size(WindowId window) override;
  void SetSize(WindowId window, Point size) override;
  void SetBounds(WindowId window, Point position, Point size) override;
  FrameExtents Frame(WindowId window) override;
  void Show(WindowId window) override;
  void Hide(WindowId window) override;
  void Activate(WindowId window) override;
  bool Fill(WindowId window, TColor rgb) override;
  bool NextEvent(WindowEvent* event, bool wait) override;
  bool ShowMessageBox(const std::string& title, const std::string& text, WindowId parent) override;

 private:
  void Focus(WindowId window);
  std::shared_ptr<HeadlessWindowState> state_;
};

// A factory for SetWindowSystemFactory whose window systems all share `state`.
WindowSystemFactory HeadlessWindowSystemFactory(std::shared_ptr<HeadlessWindowState> state);

}  // namespace vcl
