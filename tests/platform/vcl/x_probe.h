// What the tests see of the X server from their own connection: window names and properties,
// pixels of the root window, and keys sent through XTest.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using XWindow = unsigned long;
struct _XDisplay;

class XProbe {
 public:
  XProbe();
  ~XProbe();
  XProbe(const XProbe&) = delete;
  XProbe& operator=(const XProbe&) = delete;

  // Xlib is used from several threads, each with its own connection.
  static void InitThreads();

  bool Ok() const { return display_ != nullptr; }
  XWindow Root() const;
  void ScreenSize(int* width, int* height);
  // Has the server send the window an exposure of its whole area.
  void ExposeAll(XWindow window);

  // The UTF-8 _NET_WM_NAME, or "" when absent.
  std::string NetWmName(XWindow window);
  // The Latin-1 WM_NAME, or "" when absent.
  std::string WmName(XWindow window);
  // Atom names in a window's _NET_WM_STATE.
  std::vector<std::string> NetWmState(XWindow window);
  // The decorations field of _MOTIF_WM_HINTS, or -1 when the window has no such hints.
  long MotifDecorations(XWindow window);
  // Searches the whole tree below the root for a viewable window with this name.
  XWindow FindViewableByName(const std::string& name);
  bool Viewable(XWindow window);
  bool Exists(XWindow window);
  // The window's client area on the root: x, y, width, height.
  bool Geometry(XWindow window, int* x, int* y, int* width, int* height);
  // 0xRRGGBB of one pixel of the screen.
  std::uint32_t RootPixel(int x, int y);
  bool HasWindowManager();

  void Key(unsigned long keysym, bool press);
  // Presses the modifiers, taps the key, releases the modifiers in reverse.
  void Tap(unsigned long keysym, const std::vector<unsigned long>& modifiers = {});
  void Iconify(XWindow window);
  // Asks the window manager to activate (and so de-iconify) the window.
  void Activate(XWindow window);
  // Asks the window manager to close the window, as its close button does.
  void RequestClose(XWindow window);
  void Focus(XWindow window);
  // Closes the connection of the client that made the window.
  void KillClientOf(XWindow window);
  void Sync();

 private:
  XWindow FindViewable(const std::string& name);
  bool ViewableUnchecked(XWindow window);
  void RootMessage(XWindow window, const char* type, long data0, long data1);
  _XDisplay* display_;
};

// Polls cond until it holds or the deadline passes; each round runs step first.
bool WaitFor(const std::function<bool()>& cond, const std::function<void()>& step,
             std::chrono::milliseconds deadline = std::chrono::milliseconds(10000));
