// The device's presenting: the presentation parameters, loss and Reset, the back buffer and
// Present.
#include "platform/d3d9/d3d9_device.h"

#include <new>

#include "platform/d3d9/d3d9_interface.h"

namespace d3d9 {

namespace {

constexpr UINT kMaxBackBufferSize = 16384;

bool IsBackBufferFormat(D3DFORMAT format) { return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8; }

}  // namespace

HRESULT Device::CheckPresentation(Display& display, HWND focusWindow, D3DPRESENT_PARAMETERS* pp,
                                  D3DPRESENT_PARAMETERS* resolved, HWND* window) {
  D3DPRESENT_PARAMETERS p = *pp;
  const bool windowed = p.Windowed != FALSE;
  *window = p.hDeviceWindow != nullptr ? p.hDeviceWindow : focusWindow;
  if (*window == nullptr || (!windowed && focusWindow == nullptr)) return D3DERR_INVALIDCALL;
  if (p.BackBufferCount > D3DPRESENT_BACK_BUFFERS_MAX) {
    // Direct3D 9 writes the largest count it would take back before failing.
    pp->BackBufferCount = D3DPRESENT_BACK_BUFFERS_MAX;
    return D3DERR_INVALIDCALL;
  }
  if (p.BackBufferCount == 0) p.BackBufferCount = 1;
  if (p.SwapEffect != D3DSWAPEFFECT_DISCARD && p.SwapEffect != D3DSWAPEFFECT_FLIP && p.SwapEffect != D3DSWAPEFFECT_COPY)
    return D3DERR_INVALIDCALL;
  if (p.SwapEffect == D3DSWAPEFFECT_COPY && p.BackBufferCount > 1) return D3DERR_INVALIDCALL;
  if (p.MultiSampleType != D3DMULTISAMPLE_NONE || p.MultiSampleQuality != 0) return D3DERR_INVALIDCALL;
  if (p.Flags & ~(D3DPRESENTFLAG_LOCKABLE_BACKBUFFER | D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
  // Only presentation once per refresh is on offer.
  if (p.PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT && p.PresentationInterval != D3DPRESENT_INTERVAL_ONE)
    return D3DERR_INVALIDCALL;
  if (windowed) {
    if (p.FullScreen_RefreshRateInHz != 0) return D3DERR_INVALIDCALL;
    if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
      // The window's client area; a display that cannot tell gives its mode's size.
      UINT width = 0, height = 0;
      if (FAILED(display.ClientSize(*window, &width, &height))) {
        DisplayMode mode;
        if (FAILED(display.CurrentMode(&mode))) return D3DERR_INVALIDCALL;
        width = mode.width;
        height = mode.height;
      }
      if (width == 0 || height == 0) return D3DERR_INVALIDCALL;
      if (p.BackBufferWidth == 0) p.BackBufferWidth = width;
      if (p.BackBufferHeight == 0) p.BackBufferHeight = height;
    }
  } else if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
    return D3DERR_INVALIDCALL;
  }
  if (!IsBackBufferFormat(p.BackBufferFormat)) return D3DERR_INVALIDCALL;
  if (p.BackBufferWidth > kMaxBackBufferSize || p.BackBufferHeight > kMaxBackBufferSize) return D3DERR_INVALIDCALL;
  if (p.EnableAutoDepthStencil != FALSE && p.AutoDepthStencilFormat != D3DFMT_D24S8 &&
      p.AutoDepthStencilFormat != D3DFMT_D24X8)
    return D3DERR_INVALIDCALL;
  *resolved = p;
  return S_OK;
}

void Device::WriteBack(const D3DPRESENT_PARAMETERS& p, D3DPRESENT_PARAMETERS* pp) {
  pp->BackBufferCount = p.BackBufferCount;
  pp->BackBufferFormat = p.BackBufferFormat;
  pp->BackBufferWidth = p.BackBufferWidth;
  pp->BackBufferHeight = p.BackBufferHeight;
}

bool Device::Lost() {
  // A loss lasts, once seen, until a Reset, even where the display is back by then.
  if (parent_->GetDisplay().IsLost()) needsReset_ = true;
  return needsReset_;
}

HRESULT Device::TestCooperativeLevel() {
  if (!Lost()) return S_OK;
  Display& display = parent_->GetDisplay();
  return !display.IsLost() || display.CanRestore() ? D3DERR_DEVICENOTRESET : D3DERR_DEVICELOST;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) {
  if (pPresentationParameters == nullptr) return D3DERR_INVALIDCALL;
  Display& display = parent_->GetDisplay();
  if (display.IsLost() && !display.CanRestore()) return D3DERR_DEVICELOST;
  // A failed Reset leaves the device to be reset again, whatever the reason.
  needsReset_ = true;
  // Direct3D 9 gives the default pool up on a reset, so the program must have let go of it,
  // the back buffer included.
  if (defaultPoolHeld_ != 0 || backBuffer_->RefCount() != 0) return D3DERR_INVALIDCALL;
  D3DPRESENT_PARAMETERS p;
  HWND window = nullptr;
  if (const HRESULT hr = CheckPresentation(display, focusWindow_, pPresentationParameters, &p, &window); FAILED(hr))
    return hr;
  const bool windowed = p.Windowed != FALSE;
  if (!windowed && !fullscreen_ && parent_->fullscreenTaken) return D3DERR_INVALIDCALL;
  try {
    Buffers buffers;
    if (!buffers.Allocate(p)) return E_OUTOFMEMORY;
    if (display.IsLost() && !display.Restore()) return D3DERR_DEVICELOST;
    if (!windowed) {
      const HRESULT hr =
          display.EnterFullscreen(window, {p.BackBufferWidth, p.BackBufferHeight, p.FullScreen_RefreshRateInHz});
      if (FAILED(hr)) return hr;
    } else if (fullscreen_ || !parent_->fullscreenTaken) {
      // Leaves full-screen first; never the full-screen of another device on the display.
      display.EnterWindowed(window);
    }
    TakeBuffers(p, std::move(buffers));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  WriteBack(p, pPresentationParameters);
  return S_OK;
}

HRESULT Device::GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE /*Type*/,
                              IDirect3DSurface9** ppBackBuffer) {
  if (ppBackBuffer == nullptr) return D3DERR_INVALIDCALL;
  *ppBackBuffer = nullptr;
  // Direct3D 9 does not look at the type: stereo chains do not exist.
  if (iSwapChain != 0 || iBackBuffer >= params_.BackBufferCount) return D3DERR_INVALIDCALL;
  // Every back buffer of the chain is the same memory: the device draws into one and copies
  // it out on Present.
  backBuffer_->AddRef();
  *ppBackBuffer = backBuffer_;
  return S_OK;
}

HRESULT Device::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                        const RGNDATA* pDirtyRegion) {
  // Rectangles, regions and other windows are not supported: the whole back buffer goes to the
  // device's window.
  if (pSourceRect != nullptr || pDestRect != nullptr || hDestWindowOverride != nullptr || pDirtyRegion != nullptr)
    return D3DERR_INVALIDCALL;
  Display& display = parent_->GetDisplay();
  if (display.IsLost()) return D3DERR_DEVICELOST;
  const SceneRecorder::Shown shown = recorder_.Finish();
  const PixelView& view = shown.pixels;
  return display.PresentFrame({view.base, view.width, view.height, view.pitch, shown.frameId});
}

}  // namespace d3d9
