// IDirect3DTexture9: A8R8G8B8 levels in memory, zero at creation, kept for the texture's life.
#pragma once

#include <vector>

#include "platform/d3d9/d3d9_resource.h"
#include "platform/d3d9/raster/pixel_buffer.h"
#include "platform/d3d9/raster/rasterizer.h"

namespace d3d9 {

constexpr UINT kMaxTextureSize = 8192;

// The number of levels of a full chain down to 1x1.
UINT FullChainLength(UINT width, UINT height);

class Texture final : public Resource<IDirect3DTexture9> {
 public:
  // Null when the memory is not there. Levels is already resolved (never 0).
  static Texture* Create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool);

  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
  HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
  HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
  HRESULT UnlockRect(UINT Level) override;

  // The levels as the rasterizer reads them.
  const std::vector<TexelLevel>& Levels() const { return views_; }
  D3DFORMAT Format() const { return format_; }
  // Changes with every lock, and differs between textures: equal ids mean equal texels.
  std::uint64_t ContentId() const { return contentId_; }

 private:
  Texture(Device* device, std::vector<PixelBuffer> levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);

  std::vector<PixelBuffer> levels_;
  std::vector<TexelLevel> views_;
  std::vector<bool> locked_;
  DWORD usage_;
  D3DFORMAT format_;
  D3DPOOL pool_;
  std::uint64_t contentId_;
};

}  // namespace d3d9
