#include "platform/d3d9/display/headless/headless_display.h"

#include <cstring>
#include <new>

#include "platform/d3d9/display/result_codes.h"

namespace d3d9 {

void HeadlessState::MakeLost() {
  lost = true;
  restorable = false;
  if (fullscreen) {
    currentMode = previousMode;
    fullscreen = false;
    fullscreenWindow = nullptr;
  }
}

HeadlessDisplay::HeadlessDisplay(std::shared_ptr<HeadlessState> state) : state_(std::move(state)) {}

HRESULT HeadlessDisplay::CurrentMode(DisplayMode* mode) {
  if (mode == nullptr) return E_POINTER;
  *mode = state_->currentMode;
  return S_OK;
}

std::vector<DisplayMode> HeadlessDisplay::Modes() { return UniqueModes(state_->modes); }

HRESULT HeadlessDisplay::EnterFullscreen(HWND window, const DisplayMode& mode) {
  HeadlessState& s = *state_;
  const UINT rate = mode.refreshRate != 0 ? mode.refreshRate : s.currentMode.refreshRate;
  const DisplayMode* match = nullptr;
  for (const DisplayMode& m : s.modes) {
    if (m.width != mode.width || m.height != mode.height) continue;
    if (m.refreshRate == 0 || m.refreshRate == rate) {
      match = &m;
      break;
    }
  }
  if (match == nullptr) return D3DERR_NOTAVAILABLE;
  if (!s.fullscreen) s.previousMode = s.currentMode;
  s.currentMode = *match;
  s.fullscreen = true;
  s.fullscreenMode = {mode.width, mode.height, rate};
  s.fullscreenWindow = window;
  s.accounting.emplace(RefreshPeriod(rate));
  return S_OK;
}

HRESULT HeadlessDisplay::EnterWindowed(HWND window) {
  if (window == nullptr) return D3DERR_INVALIDCALL;
  LeaveFullscreen();
  HeadlessState& s = *state_;
  s.windowed = true;
  s.windowedWindow = window;
  s.accounting.emplace(RefreshPeriod(s.currentMode.refreshRate));
  return S_OK;
}

HRESULT HeadlessDisplay::ClientSize(HWND window, UINT* width, UINT* height) {
  if (window == nullptr || width == nullptr || height == nullptr) return E_POINTER;
  const HeadlessState& s = *state_;
  *width = s.clientWidth != 0 ? s.clientWidth : s.currentMode.width;
  *height = s.clientHeight != 0 ? s.clientHeight : s.currentMode.height;
  return S_OK;
}

void HeadlessDisplay::LeaveFullscreen() {
  HeadlessState& s = *state_;
  s.windowed = false;
  s.windowedWindow = nullptr;
  if (!s.fullscreen) return;
  s.currentMode = s.previousMode;
  s.fullscreen = false;
  s.fullscreenWindow = nullptr;
}

HRESULT HeadlessDisplay::PresentFrame(const FrameView& frame) {
  HeadlessState& s = *state_;
  if (s.lost) return D3DERR_DEVICELOST;
  try {
    HeadlessFrame copy;
    // The memory of the frame that leaves the kept ones takes the new one: a frame of the same
    // size is copied without being allocated and zeroed first.
    if (s.keepFrames != 0 && s.frames.size() >= s.keepFrames) {
      copy.pixels = std::move(s.frames.front().pixels);
      s.frames.pop_front();
    }
    copy.width = frame.width;
    copy.height = frame.height;
    copy.frameId = frame.frameId;
    if (s.keepPixels) {
      copy.pixels.resize(static_cast<std::size_t>(frame.width) * frame.height);
      for (UINT y = 0; y < frame.height; ++y)
        std::memcpy(copy.pixels.data() + static_cast<std::size_t>(y) * frame.width, frame.pixels + frame.pitch * y,
                    static_cast<std::size_t>(frame.width) * 4);
    } else {
      copy.pixels = {};
    }
    s.frames.push_back(std::move(copy));
    if (s.keepFrames != 0)
      while (s.frames.size() > s.keepFrames) s.frames.pop_front();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  ++s.presentCount;
  if (s.accounting) {
    const auto when = s.clock ? s.clock() : std::chrono::steady_clock::now();
    if (s.counter) {
      s.accounting->ShownOnRefresh(s.counter(), when);
    } else {
      s.accounting->Shown(when);
    }
  }
  return S_OK;
}

bool HeadlessDisplay::IsLost() { return state_->lost; }

FrameCounts HeadlessDisplay::Counts() {
  return state_->accounting ? state_->accounting->Counts() : FrameCounts{};
}

std::string HeadlessDisplay::Presenter() { return "headless: frames kept in memory, no screen"; }

bool HeadlessDisplay::CanRestore() { return state_->lost && state_->restorable; }

bool HeadlessDisplay::Restore() {
  if (!CanRestore()) return false;
  state_->lost = false;
  return true;
}

DisplayFactory HeadlessDisplayFactory(std::shared_ptr<HeadlessState> state) {
  return [state]() -> std::unique_ptr<Display> { return std::make_unique<HeadlessDisplay>(state); };
}

}  // namespace d3d9
