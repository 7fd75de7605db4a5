#include "platform/d3d9/d3d9_buffer.h"

#include <new>

namespace d3d9 {

VertexBuffer* VertexBuffer::Create(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool) {
  std::unique_ptr<std::uint8_t[]> data(new (std::nothrow) std::uint8_t[length]());
  if (!data) return nullptr;
  return new (std::nothrow) VertexBuffer(device, std::move(data), length, usage, fvf, pool);
}

VertexBuffer::VertexBuffer(Device* device, std::unique_ptr<std::uint8_t[]> data, UINT length, DWORD usage,
                           DWORD fvf, D3DPOOL pool)
    : Resource(device, pool == D3DPOOL_DEFAULT), data_(std::move(data)), length_(length), usage_(usage), fvf_(fvf), pool_(pool) {
  TakeCreatorReference();
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* pDesc) {
  if (pDesc == nullptr) return D3DERR_INVALIDCALL;
  *pDesc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage_, pool_, length_, fvf_};
  return S_OK;
}

HRESULT VertexBuffer::Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD /*Flags*/) {
  if (ppbData == nullptr) return D3DERR_INVALIDCALL;
  *ppbData = nullptr;
  if (OffsetToLock > length_) return D3DERR_INVALIDCALL;
  // A size of 0 locks from the offset to the end.
  if (SizeToLock != 0 && SizeToLock > length_ - OffsetToLock) return D3DERR_INVALIDCALL;
  ++lockCount_;
  *ppbData = data_.get() + OffsetToLock;
  return S_OK;
}

HRESULT VertexBuffer::Unlock() {
  if (lockCount_ == 0) return D3DERR_INVALIDCALL;
  --lockCount_;
  return S_OK;
}

}  // namespace d3d9
