// What textures, surfaces and buffers share: a reference on their device while the program
// holds one on them, as in Direct3D 9.
#pragma once

#include "platform/d3d9/com_object.h"
#include "platform/d3d9/d3d9.h"

namespace d3d9 {

class Device;

IDirect3DDevice9* AsInterface(Device* device);
// Counts a resource of D3DPOOL_DEFAULT the program starts (+1) or stops (-1) holding.
void NoteDefaultPool(Device* device, int change);

template <typename Base>
class Resource : public ComObject<Base> {
 public:
  // `defaultPool`: the resource is one that Reset wants the program to have let go of.
  explicit Resource(Device* device, bool defaultPool = false) : device_(device), defaultPool_(defaultPool) {}

  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override {
    if (ppDevice == nullptr) return D3DERR_INVALIDCALL;
    *ppDevice = AsInterface(device_);
    (*ppDevice)->AddRef();
    return S_OK;
  }

  Device* Owner() const { return device_; }

 protected:
  void OnFirstReference() override {
    if (defaultPool_) NoteDefaultPool(device_, +1);
    AsInterface(device_)->AddRef();
  }
  void OnLastReference() override {
    if (defaultPool_) NoteDefaultPool(device_, -1);
    AsInterface(device_)->Release();
  }

 private:
  Device* device_;
  bool defaultPool_;
};

}  // namespace d3d9
