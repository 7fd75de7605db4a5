// The device's state tables, each entry starting at Direct3D 9's documented default.
#pragma once

#include <array>

#include "platform/d3d9/d3d9.h"

namespace d3d9 {

constexpr DWORD kRenderStateCount = 256;
constexpr DWORD kTextureStageCount = 8;
constexpr DWORD kTextureStageStateCount = D3DTSS_CONSTANT + 1;
constexpr DWORD kPixelSamplerCount = 16;
constexpr DWORD kSamplerSlotCount = kPixelSamplerCount + 1 + (D3DVERTEXTEXTURESAMPLER3 - D3DDMAPSAMPLER);
constexpr DWORD kSamplerStateCount = D3DSAMP_DMAPOFFSET + 1;
constexpr DWORD kStreamCount = 16;

// Slot of a sampler or texture stage number, or -1 where Direct3D 9 has none: 0-15 are the pixel
// samplers, 256 the displacement-map sampler and 257-260 the vertex samplers.
int SamplerSlot(DWORD sampler);

struct DeviceState {
  std::array<DWORD, kRenderStateCount> render{};
  std::array<std::array<DWORD, kTextureStageStateCount>, kTextureStageCount> stage{};
  std::array<std::array<DWORD, kSamplerStateCount>, kSamplerSlotCount> sampler{};
  DWORD fvf = 0;

  // Direct3D 9's defaults; the depth test starts on exactly when the device has an automatic
  // depth-stencil buffer.
  static DeviceState Defaults(bool autoDepthStencil);
};

}  // namespace d3d9
