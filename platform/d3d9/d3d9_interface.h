// IDirect3D9: one adapter, the display chosen when it was made.
#pragma once

#include <memory>

#include "platform/d3d9/com_object.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/display/display.h"

namespace d3d9 {

class Direct3D9 final : public ComObject<IDirect3D9> {
 public:
  explicit Direct3D9(std::unique_ptr<Display> display);

  UINT GetAdapterCount() override { return 1; }
  // The display's full-screen modes; only X8R8G8B8 has any.
  UINT GetAdapterModeCount(UINT Adapter, D3DFORMAT Format) override;
  HRESULT EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode, D3DDISPLAYMODE* pMode) override;
  HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override;
  HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                       D3DPRESENT_PARAMETERS* pPresentationParameters,
                       IDirect3DDevice9** ppReturnedDeviceInterface) override;

  Display& GetDisplay() { return *display_; }
  // Only one device at a time may hold the display in full-screen.
  bool fullscreenTaken = false;

 private:
  std::unique_ptr<Display> display_;
};

}  // namespace d3d9
