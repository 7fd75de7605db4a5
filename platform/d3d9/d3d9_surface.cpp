#include "platform/d3d9/d3d9_surface.h"

#include "platform/d3d9/d3d9_device.h"

namespace d3d9 {

HRESULT CheckLockRect(const RECT* rect, UINT width, UINT height, RECT* out) {
  if (rect == nullptr) {
    *out = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    return S_OK;
  }
  if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
      rect->right > static_cast<LONG>(width) || rect->bottom > static_cast<LONG>(height))
    return D3DERR_INVALIDCALL;
  *out = *rect;
  return S_OK;
}

Surface::Surface(Device* device, PixelBuffer pixels, DeferredClear clear, bool lockable, D3DFORMAT format)
    : Resource(device), pixels_(std::move(pixels)), clear_(std::move(clear)), lockable_(lockable), format_(format) {
  AddRefPrivate();
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* pDesc) {
  if (pDesc == nullptr) return D3DERR_INVALIDCALL;
  *pDesc = {format_, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, 0,
            pixels_.Width(), pixels_.Height()};
  return S_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD /*Flags*/) {
  if (pLockedRect == nullptr) return D3DERR_INVALIDCALL;
  pLockedRect->pBits = nullptr;
  pLockedRect->Pitch = 0;
  if (!lockable_ || locked_) return D3DERR_INVALIDCALL;
  RECT r;
  if (const HRESULT hr = CheckLockRect(pRect, pixels_.Width(), pixels_.Height(), &r); FAILED(hr)) return hr;
  Owner()->BeforeBackBufferAccess();
  const PixelView view = Resolved();
  pLockedRect->pBits = view.base + view.pitch * r.top + 4 * r.left;
  pLockedRect->Pitch = static_cast<std::int32_t>(view.pitch);
  locked_ = true;
  return S_OK;
}

HRESULT Surface::UnlockRect() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  return S_OK;
}

}  // namespace d3d9
