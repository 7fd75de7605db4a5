#include "platform/d3d9/display/sdl2/sdl2_display.h"

#include "platform/d3d9/d3d9.h"

namespace d3d9 {
namespace {

class Sdl2Display final : public Display {
 public:
  HRESULT CurrentMode(DisplayMode* mode) override {
    if (mode == nullptr) return E_POINTER;
    *mode = {};
    return S_OK;
  }
  HRESULT EnterFullscreen(HWND, const DisplayMode&) override { return D3DERR_NOTAVAILABLE; }
  void LeaveFullscreen() override {}
  HRESULT PresentFrame(const FrameView&) override { return D3DERR_DEVICELOST; }
  bool IsLost() override { return true; }
};

}  // namespace

std::unique_ptr<Display> CreateSdl2Display() { return std::make_unique<Sdl2Display>(); }

}  // namespace d3d9
