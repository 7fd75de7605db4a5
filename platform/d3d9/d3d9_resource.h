// What textures, surfaces and buffers share: a reference on their device while the program
// holds one on them, as in Direct3D 9.
#pragma once

#include "platform/d3d9/com_object.h"
#include "platform/d3d9/d3d9.h"

namespace d3d9 {

class Device;

IDirect3DDevice9* AsInterface(Device* device);

template <typename Base>
class Resource : public ComObject<Base> {
 public:
  explicit Resource(Device* device) : device_(device) {}

  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override {
    if (ppDevice == nullptr) return D3DERR_INVALIDCALL;
    *ppDevice = AsInterface(device_);
    (*ppDevice)->AddRef();
    return S_OK;
  }

  Device* Owner() const { return device_; }

 protected:
  void OnFirstReference() override { AsInterface(device_)->AddRef(); }
  void OnLastReference() override { AsInterface(device_)->Release(); }

 private:
  Device* device_;
};

}  // namespace d3d9
