// The device's life: its creation with the buffers its parameters ask for, the state of a new
// device, and its end.
#include "platform/d3d9/d3d9_device.h"

#include <bit>
#include <new>
#include <utility>

#include "platform/d3d9/d3d9_interface.h"

namespace d3d9 {

IDirect3DDevice9* AsInterface(Device* device) { return device; }

HRESULT Device::Create(Direct3D9* parent, UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                       DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pp, IDirect3DDevice9** ppDevice) {
  if (Adapter != D3DADAPTER_DEFAULT || pp == nullptr) return D3DERR_INVALIDCALL;
  if (DeviceType != D3DDEVTYPE_HAL) {
    const bool known = DeviceType == D3DDEVTYPE_REF || DeviceType == D3DDEVTYPE_SW || DeviceType == D3DDEVTYPE_NULLREF;
    return known ? D3DERR_NOTAVAILABLE : D3DERR_INVALIDCALL;
  }
  const DWORD processing = BehaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                            D3DCREATE_MIXED_VERTEXPROCESSING);
  if (std::popcount(processing) != 1) return D3DERR_INVALIDCALL;
  if ((BehaviorFlags & D3DCREATE_PUREDEVICE) && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING)
    return D3DERR_INVALIDCALL;

  D3DPRESENT_PARAMETERS p;
  HWND window = nullptr;
  if (const HRESULT hr = CheckPresentation(parent->GetDisplay(), hFocusWindow, pp, &p, &window); FAILED(hr)) return hr;
  const bool windowed = p.Windowed != FALSE;
  if (!windowed && parent->fullscreenTaken) return D3DERR_INVALIDCALL;
  Buffers buffers;
  if (!buffers.Allocate(p)) return E_OUTOFMEMORY;

  Display& display = parent->GetDisplay();
  if (!windowed) {
    const HRESULT hr = display.EnterFullscreen(window, {p.BackBufferWidth, p.BackBufferHeight, p.FullScreen_RefreshRateInHz});
    if (FAILED(hr)) return hr;
  } else if (!parent->fullscreenTaken) {
    // A display without windows of its own still takes the frames, as it always did; one that
    // another device holds in full-screen is left to it.
    display.EnterWindowed(window);
  }
  Device* device = new (std::nothrow) Device(parent, hFocusWindow, p, std::move(buffers));
  if (device == nullptr) {
    if (!windowed) display.LeaveFullscreen();
    return E_OUTOFMEMORY;
  }
  WriteBack(p, pp);
  *ppDevice = device;
  return S_OK;
}

bool Device::Buffers::Allocate(const D3DPRESENT_PARAMETERS& p) {
  colour = PixelBuffer::Allocate(p.BackBufferWidth, p.BackBufferHeight, PixelBuffer::Pages::kNow);
  if (!colour.Valid() || !clear.Allocate(p.BackBufferHeight)) return false;
  return p.EnableAutoDepthStencil == FALSE || depth.Allocate(p.BackBufferWidth, p.BackBufferHeight);
}

Device::Device(Direct3D9* parent, HWND focusWindow, const D3DPRESENT_PARAMETERS& params, Buffers buffers)
    : parent_(parent), focusWindow_(focusWindow) {
  parent_->AddRef();
  TakeBuffers(params, std::move(buffers));
  TakeCreatorReference();
}

void Device::TakeBuffers(const D3DPRESENT_PARAMETERS& params, Buffers buffers) {
  params_ = params;
  if (backBuffer_ != nullptr) backBuffer_->ReleasePrivate();
  backBuffer_ = new Surface(this, std::move(buffers.colour), std::move(buffers.clear),
                            (params.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0, params.BackBufferFormat);
  hasDepth_ = params.EnableAutoDepthStencil != FALSE;
  depth_ = std::move(buffers.depth);
  if (hasDepth_) depth_.Clear(kMaxDepth24);
  const bool fullscreen = params.Windowed == FALSE;
  if (fullscreen != fullscreen_) parent_->fullscreenTaken = fullscreen;
  fullscreen_ = fullscreen;
  state_ = DeviceState::Defaults(hasDepth_);
  for (auto& texture : textures_) texture = PrivateRef<Texture>();
  for (auto& stream : streams_) stream = Stream();
  inScene_ = false;
  stencil_ = 0;
  recorder_.Restart(backBuffer_, hasDepth_);
  needsReset_ = false;
}

Device::~Device() {
  for (auto& texture : textures_) texture = PrivateRef<Texture>();
  for (auto& stream : streams_) stream.buffer = PrivateRef<VertexBuffer>();
  backBuffer_->ReleasePrivate();
  if (fullscreen_) {
    parent_->GetDisplay().LeaveFullscreen();
    parent_->fullscreenTaken = false;
  }
  parent_->Release();
}

void NoteDefaultPool(Device* device, int change) { device->defaultPoolHeld_ += change; }

}  // namespace d3d9
