// The device's render, stage and sampler states, the resources it makes and the ones bound to it.
#include "platform/d3d9/d3d9_device.h"

#include <new>

#include "platform/d3d9/draw_setup.h"

namespace d3d9 {

HRESULT Device::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) {
  if (ppTexture == nullptr) return D3DERR_INVALIDCALL;
  *ppTexture = nullptr;
  if (pSharedHandle != nullptr) return D3DERR_INVALIDCALL;
  if (Width == 0 || Height == 0 || Width > kMaxTextureSize || Height > kMaxTextureSize) return D3DERR_INVALIDCALL;
  if (Format != D3DFMT_A8R8G8B8 && Format != D3DFMT_X8R8G8B8) return D3DERR_INVALIDCALL;
  if (Pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  if (Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
  // The usages of buffers, and bits Direct3D 9 does not know, are refused for textures.
  if (Usage & ~(D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DMAP))
    return D3DERR_INVALIDCALL;
  if ((Usage & D3DUSAGE_DYNAMIC) && Pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  const bool autogen = (Usage & D3DUSAGE_AUTOGENMIPMAP) != 0;
  if (autogen && (Levels > 1 || Pool == D3DPOOL_SYSTEMMEM)) return D3DERR_INVALIDCALL;
  const UINT full = FullChainLength(Width, Height);
  if (Levels > full) return D3DERR_INVALIDCALL;
  // An automatic chain is made by the device below the one level the program sees; this
  // device samples the top level alone.
  const UINT levels = autogen ? 1 : Levels == 0 ? full : Levels;
  try {
    Texture* texture = Texture::Create(this, Width, Height, levels, Usage, Format, Pool);
    if (texture == nullptr) return E_OUTOFMEMORY;
    *ppTexture = texture;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT Device::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                   IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) {
  if (ppVertexBuffer == nullptr) return D3DERR_INVALIDCALL;
  *ppVertexBuffer = nullptr;
  if (pSharedHandle != nullptr || Length == 0) return D3DERR_INVALIDCALL;
  if (FVF != 0 && Length < FvfVertexSize(FVF)) return D3DERR_INVALIDCALL;
  if (Pool >= D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  if ((Usage & D3DUSAGE_DYNAMIC) && Pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  try {
    VertexBuffer* buffer = VertexBuffer::Create(this, Length, Usage, FVF, Pool);
    if (buffer == nullptr) return E_OUTOFMEMORY;
    *ppVertexBuffer = buffer;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) {
  if (State >= kRenderStateCount) return D3DERR_INVALIDCALL;
  state_.render[State] = Value;
  return S_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) {
  if (pValue == nullptr) return D3DERR_INVALIDCALL;
  *pValue = 0;
  if (State >= kRenderStateCount) return D3DERR_INVALIDCALL;
  *pValue = state_.render[State];
  return S_OK;
}

HRESULT Device::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) {
  const int slot = SamplerSlot(Stage);
  if (slot < 0) return D3DERR_INVALIDCALL;
  Texture* texture = nullptr;
  if (pTexture != nullptr) {
    texture = dynamic_cast<Texture*>(pTexture);
    if (texture == nullptr || texture->Owner() != this) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    if (desc.Pool == D3DPOOL_SYSTEMMEM || desc.Pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  }
  textures_[slot] = PrivateRef<Texture>(texture);
  return S_OK;
}

HRESULT Device::GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) {
  if (ppTexture == nullptr) return D3DERR_INVALIDCALL;
  *ppTexture = nullptr;
  const int slot = SamplerSlot(Stage);
  if (slot < 0) return D3DERR_INVALIDCALL;
  if (Texture* texture = textures_[slot].get()) {
    texture->AddRef();
    *ppTexture = texture;
  }
  return S_OK;
}

HRESULT Device::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) {
  if (Stage >= kTextureStageCount || Type == 0 || Type >= kTextureStageStateCount) return D3DERR_INVALIDCALL;
  state_.stage[Stage][Type] = Value;
  return S_OK;
}

HRESULT Device::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) {
  if (pValue == nullptr) return D3DERR_INVALIDCALL;
  *pValue = 0;
  if (Stage >= kTextureStageCount || Type == 0 || Type >= kTextureStageStateCount) return D3DERR_INVALIDCALL;
  *pValue = state_.stage[Stage][Type];
  return S_OK;
}

HRESULT Device::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) {
  const int slot = SamplerSlot(Sampler);
  if (slot < 0 || Type == 0 || Type >= kSamplerStateCount) return D3DERR_INVALIDCALL;
  state_.sampler[slot][Type] = Value;
  return S_OK;
}

HRESULT Device::GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) {
  if (pValue == nullptr) return D3DERR_INVALIDCALL;
  *pValue = 0;
  const int slot = SamplerSlot(Sampler);
  if (slot < 0 || Type == 0 || Type >= kSamplerStateCount) return D3DERR_INVALIDCALL;
  *pValue = state_.sampler[slot][Type];
  return S_OK;
}

HRESULT Device::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                                UINT Stride) {
  if (StreamNumber >= kStreamCount || OffsetInBytes % 4 != 0) return D3DERR_INVALIDCALL;
  VertexBuffer* buffer = nullptr;
  if (pStreamData != nullptr) {
    buffer = dynamic_cast<VertexBuffer*>(pStreamData);
    if (buffer == nullptr || buffer->Owner() != this) return D3DERR_INVALIDCALL;
  }
  Stream& stream = streams_[StreamNumber];
  // SetStreamSource(n, NULL, 0, 0), how programs let go of a buffer, keeps the offset and
  // stride it was bound with, as GetStreamSource then reports them.
  const bool unbindOnly = buffer == nullptr && stream.buffer && OffsetInBytes == 0 && Stride == 0;
  stream.buffer = PrivateRef<VertexBuffer>(buffer);
  if (unbindOnly) return S_OK;
  stream.offset = OffsetInBytes;
  stream.stride = Stride;
  return S_OK;
}

HRESULT Device::GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                                UINT* pStride) {
  if (ppStreamData != nullptr) *ppStreamData = nullptr;
  if (pOffsetInBytes != nullptr) *pOffsetInBytes = 0;
  if (pStride != nullptr) *pStride = 0;
  if (ppStreamData == nullptr || pOffsetInBytes == nullptr || pStride == nullptr || StreamNumber >= kStreamCount)
    return D3DERR_INVALIDCALL;
  const Stream& stream = streams_[StreamNumber];
  if (VertexBuffer* buffer = stream.buffer.get()) {
    buffer->AddRef();
    *ppStreamData = buffer;
  }
  *pOffsetInBytes = stream.offset;
  *pStride = stream.stride;
  return S_OK;
}

HRESULT Device::SetFVF(DWORD FVF) {
  state_.fvf = FVF;
  return S_OK;
}

HRESULT Device::GetFVF(DWORD* pFVF) {
  if (pFVF == nullptr) return D3DERR_INVALIDCALL;
  *pFVF = state_.fvf;
  return S_OK;
}

}  // namespace d3d9
