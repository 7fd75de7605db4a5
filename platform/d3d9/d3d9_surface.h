// IDirect3DSurface9: the device's back buffer. It lives as long as its device; a reference
// the program holds on it holds one on the device.
#pragma once

#include "platform/d3d9/d3d9_resource.h"
#include "platform/d3d9/raster/deferred_clear.h"
#include "platform/d3d9/raster/pixel_buffer.h"

namespace d3d9 {

// The rectangle a lock covers, or an error for one outside the surface; null means all of it.
HRESULT CheckLockRect(const RECT* rect, UINT width, UINT height, RECT* out);

class Surface final : public Resource<IDirect3DSurface9> {
 public:
  // The device keeps a private reference on the surface from the start.
  Surface(Device* device, PixelBuffer pixels, DeferredClear clear, bool lockable, D3DFORMAT format);

  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
  HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
  HRESULT UnlockRect() override;

  // The pixels as they are in memory, with the clear they may still owe.
  PixelView View() const { return pixels_.View(); }
  DeferredClear& Pending() { return clear_; }
  // The pixels with every owed clear carried out.
  PixelView Resolved() {
    clear_.ResolveAll(pixels_.View());
    return pixels_.View();
  }
  // For the device's scene memo: the memory, resolved, handed over, and memory of the same size
  // put in its place, whose content the device accounts for.
  PixelBuffer TakePixels() {
    Resolved();
    return std::move(pixels_);
  }
  void ExchangePixels(PixelBuffer pixels) { pixels_ = std::move(pixels); }

 private:
  PixelBuffer pixels_;
  DeferredClear clear_;
  bool lockable_;
  D3DFORMAT format_;
  bool locked_ = false;
};

}  // namespace d3d9
