#include "platform/d3d9/d3d9_texture.h"

#include <algorithm>
#include <new>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_surface.h"
#include "platform/d3d9/scene_memo.h"

namespace d3d9 {

UINT FullChainLength(UINT width, UINT height) {
  UINT levels = 1;
  for (UINT size = std::max(width, height); size > 1; size >>= 1) ++levels;
  return levels;
}

Texture* Texture::Create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool) {
  std::vector<PixelBuffer> buffers;
  buffers.reserve(levels);
  for (UINT i = 0; i < levels; ++i) {
    PixelBuffer level = PixelBuffer::Allocate(std::max(1u, width >> i), std::max(1u, height >> i));
    if (!level.Valid()) return nullptr;
    buffers.push_back(std::move(level));
  }
  return new (std::nothrow) Texture(device, std::move(buffers), usage, format, pool);
}

Texture::Texture(Device* device, std::vector<PixelBuffer> levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : Resource(device, pool == D3DPOOL_DEFAULT), levels_(std::move(levels)), locked_(levels_.size(), false), usage_(usage),
      format_(format), pool_(pool), contentId_(NextUniqueId()) {
  for (const PixelBuffer& level : levels_) {
    const PixelView view = level.View();
    views_.push_back({view.base, view.pitch, view.width, view.height});
  }
  TakeCreatorReference();
}

HRESULT Texture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) {
  if (pDesc == nullptr) return D3DERR_INVALIDCALL;
  *pDesc = {};
  if (Level >= levels_.size()) return D3DERR_INVALIDCALL;
  *pDesc = {format_, D3DRTYPE_SURFACE, usage_, pool_, D3DMULTISAMPLE_NONE, 0, levels_[Level].Width(),
            levels_[Level].Height()};
  return S_OK;
}

HRESULT Texture::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD /*Flags*/) {
  if (pLockedRect == nullptr) return D3DERR_INVALIDCALL;
  // A level already locked leaves the caller's result as it was.
  if (Level < levels_.size() && locked_[Level]) return D3DERR_INVALIDCALL;
  pLockedRect->pBits = nullptr;
  pLockedRect->Pitch = 0;
  if (Level >= levels_.size()) return D3DERR_INVALIDCALL;
  RECT r;
  const PixelView view = levels_[Level].View();
  if (const HRESULT hr = CheckLockRect(pRect, view.width, view.height, &r); FAILED(hr)) return hr;
  // Draws recorded before the lock read the texels as they are now.
  Owner()->RunPendingScene();
  contentId_ = NextUniqueId();
  pLockedRect->pBits = view.base + view.pitch * r.top + 4 * r.left;
  pLockedRect->Pitch = static_cast<std::int32_t>(view.pitch);
  locked_[Level] = true;
  return S_OK;
}

HRESULT Texture::UnlockRect(UINT Level) {
  // Unlocking a level that is not locked succeeds, unlike a surface.
  if (Level >= levels_.size()) return D3DERR_INVALIDCALL;
  locked_[Level] = false;
  return S_OK;
}

}  // namespace d3d9
