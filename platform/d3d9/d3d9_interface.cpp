#include "platform/d3d9/d3d9_interface.h"

#include <mutex>
#include <new>
#include <vector>

#include "platform/d3d9/d3d9_device.h"

namespace d3d9 {

namespace {

std::mutex factoryMutex;
DisplayFactory& CurrentFactory() {
  static DisplayFactory factory;
  return factory;
}

std::unique_ptr<Display> MakeDisplay() {
  DisplayFactory factory;
  {
    std::lock_guard lock(factoryMutex);
    factory = CurrentFactory();
  }
  return factory ? factory() : nullptr;
}

}  // namespace

void SetDisplayFactory(DisplayFactory factory) {
  std::lock_guard lock(factoryMutex);
  CurrentFactory() = std::move(factory);
}

Direct3D9::Direct3D9(std::unique_ptr<Display> display) : display_(std::move(display)) { TakeCreatorReference(); }

UINT Direct3D9::GetAdapterModeCount(UINT Adapter, D3DFORMAT Format) {
  if (Adapter != D3DADAPTER_DEFAULT || Format != D3DFMT_X8R8G8B8) return 0;
  return static_cast<UINT>(display_->Modes().size());
}

HRESULT Direct3D9::EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode, D3DDISPLAYMODE* pMode) {
  if (pMode == nullptr) return D3DERR_INVALIDCALL;
  *pMode = {};
  if (Adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
  // The display's modes are all X8R8G8B8; any other format has none to enumerate.
  if (Format != D3DFMT_X8R8G8B8) return D3DERR_INVALIDCALL;
  const std::vector<DisplayMode> modes = display_->Modes();
  if (Mode >= modes.size()) return D3DERR_INVALIDCALL;
  const DisplayMode& mode = modes[Mode];
  *pMode = {mode.width, mode.height, mode.refreshRate, D3DFMT_X8R8G8B8};
  return S_OK;
}

HRESULT Direct3D9::GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) {
  if (pMode == nullptr) return D3DERR_INVALIDCALL;
  *pMode = {};
  if (Adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
  DisplayMode mode;
  if (const HRESULT hr = display_->CurrentMode(&mode); FAILED(hr)) return hr;
  *pMode = {mode.width, mode.height, mode.refreshRate, D3DFMT_X8R8G8B8};
  return S_OK;
}

HRESULT Direct3D9::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                D3DPRESENT_PARAMETERS* pPresentationParameters,
                                IDirect3DDevice9** ppReturnedDeviceInterface) {
  if (ppReturnedDeviceInterface == nullptr) return D3DERR_INVALIDCALL;
  *ppReturnedDeviceInterface = nullptr;
  try {
    return Device::Create(this, Adapter, DeviceType, hFocusWindow, BehaviorFlags, pPresentationParameters,
                          ppReturnedDeviceInterface);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return D3DERR_DRIVERINTERNALERROR;
  }
}

}  // namespace d3d9

IDirect3D9* Direct3DCreate9(UINT SDKVersion) {
  // The SDK version is 32 for the final Direct3D 9 headers (31 before), with the top bit set in
  // debug builds.
  const UINT version = SDKVersion & 0x7FFFFFFFu;
  if (version != 32 && version != 31) return nullptr;
  try {
    std::unique_ptr<d3d9::Display> display = d3d9::MakeDisplay();
    if (!display) return nullptr;
    return new d3d9::Direct3D9(std::move(display));
  } catch (...) {
    return nullptr;
  }
}
