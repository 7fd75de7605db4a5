// A display without a screen, for tests and for rendering to files: its modes are given by its
// creator, and every presented frame is kept for inspection. Present never waits.
//
// The creator keeps the shared HeadlessState, so that what the display saw can be read after
// the device, the Direct3D object and the display itself are gone.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/d3d9/display/display.h"
#include "platform/d3d9/display/frame_accounting.h"

namespace d3d9 {

// A presented frame, copied: A8R8G8B8 pixels, row after row without padding.
struct HeadlessFrame {
  UINT width = 0;
  UINT height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint64_t frameId = 0;  // as the device gave it

  std::uint32_t At(UINT x, UINT y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct HeadlessState {
  // What the creator sets up.
  std::vector<DisplayMode> modes;  // a refresh rate of 0: the display reports none, any rate is accepted
  DisplayMode currentMode;
  std::size_t keepFrames = 0;  // keep only the last K frames; 0 keeps all
  // False: frames are kept with their size and id but without their pixels, for a measurement
  // of the device alone.
  bool keepPixels = true;
  // The moment of each present, for the frame counts; empty: the steady clock.
  std::function<std::chrono::steady_clock::time_point()> clock;
  // The refresh of a display counter each present is shown on, as a window system that reports
  // one would give it; empty: the presents are counted by the timer.
  std::function<std::uint64_t()> counter;

  // What the display did.
  bool fullscreen = false;
  bool windowed = false;        // a windowed session: frames shown in the window as it is
  HWND windowedWindow = nullptr;
  UINT clientWidth = 0;         // what ClientSize reports, set by the creator; 0: the current mode's
  UINT clientHeight = 0;
  DisplayMode fullscreenMode;  // as asked, valid while fullscreen
  HWND fullscreenWindow = nullptr;
  std::uint64_t presentCount = 0;
  std::deque<HeadlessFrame> frames;
  bool lost = false;
  bool restorable = false;  // set by the creator: the window of a lost display is back

  // The window leaves exclusive full-screen as if minimised or switched away from: the previous
  // mode comes back and the display is lost until it is restorable and restored.
  void MakeLost();

 private:
  friend class HeadlessDisplay;
  DisplayMode previousMode;
  std::optional<FrameAccounting> accounting;
};

class HeadlessDisplay : public Display {
 public:
  explicit HeadlessDisplay(std::shared_ptr<HeadlessState> state);

  HRESULT CurrentMode(DisplayMode* mode) override;
  std::vector<DisplayMode> Modes() override;
  HRESULT EnterFullscreen(HWND window, const DisplayMode& mode) override;
  void LeaveFullscreen() override;
  HRESULT EnterWindowed(HWND window) override;
  HRESULT ClientSize(HWND window, UINT* width, UINT* height) override;
  HRESULT PresentFrame(const FrameView& frame) override;
  bool IsLost() override;
  FrameCounts Counts() override;
  std::string Presenter() override;
  bool CanRestore() override;
  bool Restore() override;

 private:
  std::shared_ptr<HeadlessState> state_;
};

// A factory for SetDisplayFactory whose displays all share `state`.
DisplayFactory HeadlessDisplayFactory(std::shared_ptr<HeadlessState> state);

}  // namespace d3d9
