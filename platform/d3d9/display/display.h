// What the software device needs of a display: its current mode, exclusive
// full-screen in a given mode, and showing a finished frame once per refresh.
//
// Backends: sdl2/ (a real window) and headless/ (modes given by its creator,
// every presented frame kept for inspection).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/display/result_codes.h"
#include "platform/win/windows.h"

namespace d3d9 {

struct DisplayMode {
  UINT width = 0;
  UINT height = 0;
  UINT refreshRate = 0;  // Hz; 0 where the display does not report one
};

// A finished frame: 32-bit A8R8G8B8 pixels stored little-endian (B, G, R, A).
struct FrameView {
  const std::uint8_t* pixels = nullptr;
  UINT width = 0;
  UINT height = 0;
  std::ptrdiff_t pitch = 0;  // bytes from one row to the next
  // Frames presented with the same non-zero id have the same size and pixels, so a display may
  // show what it kept of the earlier one instead of taking the pixels again; 0 means unknown.
  std::uint64_t frameId = 0;
};

// What the frames were counted by: the display's own refresh counter, as the window system
// reports each frame shown, or the present-to-present times against the refresh period.
enum class FrameClock { kTimer, kDisplayCounter };

// What a display counted of the frames of its latest full-screen session. By the display's
// counter, a frame shown k refreshes after the one before missed k - 1, one shown on the same
// refresh is doubled. By the timer, a present k periods (to the nearest) after the refresh of the
// one before missed k - 1 refreshes; one within the same refresh is a doubled present.
struct FrameCounts {
  std::uint64_t presented = 0;
  std::uint64_t missed = 0;   // refreshes on which the previous picture stayed on screen again
  std::uint64_t doubled = 0;  // presents within the same refresh as the one before
  std::chrono::nanoseconds period{0};   // one refresh; 0: nothing to judge against, none counted
  std::chrono::nanoseconds longest{0};  // the longest present-to-present interval
  std::chrono::nanoseconds elapsed{0};  // from the first present to the latest
  FrameClock clock = FrameClock::kTimer;  // what the latest present was counted by
};

class Display {
 public:
  virtual ~Display() = default;

  // The mode the display shows now, or S_OK with a zero mode where none is known.
  virtual HRESULT CurrentMode(DisplayMode* mode) = 0;

  // The modes EnterFullscreen can take, each once, in the display's own order; empty where the
  // backend cannot tell.
  virtual std::vector<DisplayMode> Modes() { return {}; }

  // Takes the window into exclusive full-screen in exactly this mode. A rate of 0 means the
  // current one. D3DERR_NOTAVAILABLE where the display has no such mode; the display is then
  // left as it was.
  virtual HRESULT EnterFullscreen(HWND window, const DisplayMode& mode) = 0;

  // Gives the previous mode back; harmless when not in full-screen. Ends a windowed session too.
  virtual void LeaveFullscreen() = 0;

  // Shows frames in the window as the desktop has it: no mode switch, each frame one to one at
  // the top left of the client area (black beyond it), one per refresh of the desktop's mode.
  // Minimising a windowed display does not lose it. E_NOTIMPL where the backend has no windows
  // to show frames in.
  virtual HRESULT EnterWindowed(HWND window) {
    (void)window;
    return E_NOTIMPL;
  }

  // The size of the window's client area in pixels, for a back buffer that follows it; E_NOTIMPL
  // where the backend cannot tell.
  virtual HRESULT ClientSize(HWND window, UINT* width, UINT* height) {
    (void)window;
    (void)width;
    (void)height;
    return E_NOTIMPL;
  }

  // Shows the frame and returns once one refresh has passed since the previous frame was shown,
  // so that each frame stays on screen for exactly one refresh. D3DERR_DEVICELOST once the window
  // has left exclusive full-screen (minimised, or focus taken by another window); lost stays lost.
  virtual HRESULT PresentFrame(const FrameView& frame) = 0;

  // True once the display has been lost; checked by the device before drawing.
  virtual bool IsLost() = 0;

  // The counts of the latest full-screen session, kept after it ends until the next begins.
  virtual FrameCounts Counts() = 0;

  // How frames reach the screen and why that way, in one line for a person to read.
  virtual std::string Presenter() = 0;

  // True while a lost display could be taken again (its window is back in front). A backend
  // that cannot tell keeps a loss for good.
  virtual bool CanRestore() { return false; }

  // Ends the loss where CanRestore() allows it, true then; a full-screen device takes the display
  // again afterwards with EnterFullscreen.
  virtual bool Restore() { return false; }
};

// The modes each once, in the order given: several pixel formats of one size and rate are one
// mode to the device.
std::vector<DisplayMode> UniqueModes(const std::vector<DisplayMode>& modes);

using DisplayFactory = std::function<std::unique_ptr<Display>()>;

// Chooses the display that later Direct3DCreate9 calls put their devices on; each program
// chooses its own in main. With none chosen (or an empty factory), Direct3DCreate9 gives no
// object. A program that wants the counts keeps the display its factory made; the display lives
// as long as the Direct3D object it was made for.
void SetDisplayFactory(DisplayFactory factory);

}  // namespace d3d9
