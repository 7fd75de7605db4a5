// A texture's top level read back, row by row at its locked pitch, as 32-bit texels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace reference {

// Empty for a missing texture or one that cannot be locked.
inline std::vector<std::uint32_t> TextureTexels(IDirect3DTexture9* texture) {
  std::vector<std::uint32_t> texels;
  D3DSURFACE_DESC desc{};
  D3DLOCKED_RECT locked{};
  if (texture == nullptr || FAILED(texture->GetLevelDesc(0, &desc)) ||
      FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
    return texels;
  for (UINT y = 0; y < desc.Height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(locked.pBits) +
                                                             static_cast<std::ptrdiff_t>(y) * locked.Pitch);
    texels.insert(texels.end(), row, row + desc.Width);
  }
  texture->UnlockRect(0);
  return texels;
}

}  // namespace reference
