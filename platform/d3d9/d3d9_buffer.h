// IDirect3DVertexBuffer9: vertices in memory, locked by byte range.
#pragma once

#include <memory>
#include <vector>

#include "platform/d3d9/d3d9_resource.h"

namespace d3d9 {

class VertexBuffer final : public Resource<IDirect3DVertexBuffer9> {
 public:
  // Null when the memory is not there.
  static VertexBuffer* Create(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override;
  HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override;
  HRESULT Unlock() override;

  const std::uint8_t* Data() const { return data_.get(); }
  UINT Length() const { return length_; }

 private:
  VertexBuffer(Device* device, std::unique_ptr<std::uint8_t[]> data, UINT length, DWORD usage, DWORD fvf,
               D3DPOOL pool);

  std::unique_ptr<std::uint8_t[]> data_;
  UINT length_;
  DWORD usage_;
  DWORD fvf_;
  D3DPOOL pool_;
  UINT lockCount_ = 0;
};

}  // namespace d3d9
