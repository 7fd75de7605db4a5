#include "platform/d3d9/d3d9_device.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <new>
#include <vector>

#include "platform/d3d9/d3d9_interface.h"
#include "platform/d3d9/draw_setup.h"
#include "platform/d3d9/rasterizer.h"
#include "platform/d3d9/span_ops.h"

namespace d3d9 {

namespace {

constexpr UINT kMaxBackBufferSize = 16384;

bool IsBackBufferFormat(D3DFORMAT format) { return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8; }

std::uint32_t Depth24(float z) { return static_cast<std::uint32_t>(std::lround(static_cast<double>(z) * kMaxDepth24)); }

}  // namespace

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

HRESULT Device::CheckPresentation(Display& display, HWND focusWindow, D3DPRESENT_PARAMETERS* pp,
                                  D3DPRESENT_PARAMETERS* resolved, HWND* window) {
  D3DPRESENT_PARAMETERS p = *pp;
  const bool windowed = p.Windowed != FALSE;
  *window = p.hDeviceWindow != nullptr ? p.hDeviceWindow : focusWindow;
  if (*window == nullptr || (!windowed && focusWindow == nullptr)) return D3DERR_INVALIDCALL;
  if (p.BackBufferCount > D3DPRESENT_BACK_BUFFERS_MAX) {
    // Direct3D 9 writes the largest count it would take back before failing.
    pp->BackBufferCount = D3DPRESENT_BACK_BUFFERS_MAX;
    return D3DERR_INVALIDCALL;
  }
  if (p.BackBufferCount == 0) p.BackBufferCount = 1;
  if (p.SwapEffect != D3DSWAPEFFECT_DISCARD && p.SwapEffect != D3DSWAPEFFECT_FLIP && p.SwapEffect != D3DSWAPEFFECT_COPY)
    return D3DERR_INVALIDCALL;
  if (p.SwapEffect == D3DSWAPEFFECT_COPY && p.BackBufferCount > 1) return D3DERR_INVALIDCALL;
  if (p.MultiSampleType != D3DMULTISAMPLE_NONE || p.MultiSampleQuality != 0) return D3DERR_INVALIDCALL;
  if (p.Flags & ~(D3DPRESENTFLAG_LOCKABLE_BACKBUFFER | D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
  // Only presentation once per refresh is on offer.
  if (p.PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT && p.PresentationInterval != D3DPRESENT_INTERVAL_ONE)
    return D3DERR_INVALIDCALL;
  if (windowed) {
    if (p.FullScreen_RefreshRateInHz != 0) return D3DERR_INVALIDCALL;
    if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
      // The window's client area; a display that cannot tell gives its mode's size.
      UINT width = 0, height = 0;
      if (FAILED(display.ClientSize(*window, &width, &height))) {
        DisplayMode mode;
        if (FAILED(display.CurrentMode(&mode))) return D3DERR_INVALIDCALL;
        width = mode.width;
        height = mode.height;
      }
      if (width == 0 || height == 0) return D3DERR_INVALIDCALL;
      if (p.BackBufferWidth == 0) p.BackBufferWidth = width;
      if (p.BackBufferHeight == 0) p.BackBufferHeight = height;
    }
  } else if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
    return D3DERR_INVALIDCALL;
  }
  if (!IsBackBufferFormat(p.BackBufferFormat)) return D3DERR_INVALIDCALL;
  if (p.BackBufferWidth > kMaxBackBufferSize || p.BackBufferHeight > kMaxBackBufferSize) return D3DERR_INVALIDCALL;
  if (p.EnableAutoDepthStencil != FALSE && p.AutoDepthStencilFormat != D3DFMT_D24S8 &&
      p.AutoDepthStencilFormat != D3DFMT_D24X8)
    return D3DERR_INVALIDCALL;
  *resolved = p;
  return S_OK;
}

void Device::WriteBack(const D3DPRESENT_PARAMETERS& p, D3DPRESENT_PARAMETERS* pp) {
  pp->BackBufferCount = p.BackBufferCount;
  pp->BackBufferFormat = p.BackBufferFormat;
  pp->BackBufferWidth = p.BackBufferWidth;
  pp->BackBufferHeight = p.BackBufferHeight;
}

bool Device::Buffers::Allocate(const D3DPRESENT_PARAMETERS& p) {
  colour = PixelBuffer::Allocate(p.BackBufferWidth, p.BackBufferHeight);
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

bool Device::Lost() {
  // A loss lasts, once seen, until a Reset, even where the display is back by then.
  if (parent_->GetDisplay().IsLost()) needsReset_ = true;
  return needsReset_;
}

HRESULT Device::TestCooperativeLevel() {
  if (!Lost()) return S_OK;
  Display& display = parent_->GetDisplay();
  return !display.IsLost() || display.CanRestore() ? D3DERR_DEVICENOTRESET : D3DERR_DEVICELOST;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) {
  if (pPresentationParameters == nullptr) return D3DERR_INVALIDCALL;
  Display& display = parent_->GetDisplay();
  if (display.IsLost() && !display.CanRestore()) return D3DERR_DEVICELOST;
  // A failed Reset leaves the device to be reset again, whatever the reason.
  needsReset_ = true;
  // Direct3D 9 gives the default pool up on a reset, so the program must have let go of it,
  // the back buffer included.
  if (defaultPoolHeld_ != 0 || backBuffer_->RefCount() != 0) return D3DERR_INVALIDCALL;
  D3DPRESENT_PARAMETERS p;
  HWND window = nullptr;
  if (const HRESULT hr = CheckPresentation(display, focusWindow_, pPresentationParameters, &p, &window); FAILED(hr))
    return hr;
  const bool windowed = p.Windowed != FALSE;
  if (!windowed && !fullscreen_ && parent_->fullscreenTaken) return D3DERR_INVALIDCALL;
  try {
    Buffers buffers;
    if (!buffers.Allocate(p)) return E_OUTOFMEMORY;
    if (display.IsLost() && !display.Restore()) return D3DERR_DEVICELOST;
    if (!windowed) {
      const HRESULT hr =
          display.EnterFullscreen(window, {p.BackBufferWidth, p.BackBufferHeight, p.FullScreen_RefreshRateInHz});
      if (FAILED(hr)) return hr;
    } else if (fullscreen_ || !parent_->fullscreenTaken) {
      // Leaves full-screen first; never the full-screen of another device on the display.
      display.EnterWindowed(window);
    }
    TakeBuffers(p, std::move(buffers));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  WriteBack(p, pPresentationParameters);
  return S_OK;
}

void NoteDefaultPool(Device* device, int change) { device->defaultPoolHeld_ += change; }

HRESULT Device::GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE /*Type*/,
                              IDirect3DSurface9** ppBackBuffer) {
  if (ppBackBuffer == nullptr) return D3DERR_INVALIDCALL;
  *ppBackBuffer = nullptr;
  // Direct3D 9 does not look at the type: stereo chains do not exist.
  if (iSwapChain != 0 || iBackBuffer >= params_.BackBufferCount) return D3DERR_INVALIDCALL;
  // Every back buffer of the chain is the same memory: the device draws into one and copies
  // it out on Present.
  backBuffer_->AddRef();
  *ppBackBuffer = backBuffer_;
  return S_OK;
}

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

HRESULT Device::BeginScene() {
  if (Lost()) return D3DERR_DEVICELOST;
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return S_OK;
}

HRESULT Device::EndScene() {
  if (Lost()) return D3DERR_DEVICELOST;
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return S_OK;
}

HRESULT Device::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) {
  if (Flags == 0 || (Flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0) return D3DERR_INVALIDCALL;
  if ((Flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !hasDepth_) return D3DERR_INVALIDCALL;
  if ((Flags & D3DCLEAR_ZBUFFER) && !(Z >= 0.0f && Z <= 1.0f)) return D3DERR_INVALIDCALL;
  if (Lost()) return D3DERR_DEVICELOST;
  if (Flags & D3DCLEAR_STENCIL) stencil_ = Stencil & 0xFF;
  // Direct3D 9 clears everything where there is no list, whatever the count, and nothing for a
  // list of no rectangles.
  if (pRects != nullptr && Count == 0) return S_OK;
  ClearCommand clear;
  clear.flags = Flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
  clear.colour = Color;
  clear.depth = Depth24(Z);
  if (clear.flags == 0) return S_OK;
  try {
    if (pRects != nullptr) clear.rects.assign(pRects, pRects + Count);
    recorder_.Record(std::move(clear));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void Device::Run(const ClearCommand& clear) {
  const PixelView target = backBuffer_->View();
  if (clear.rects.empty()) {
    if (clear.flags & D3DCLEAR_TARGET) backBuffer_->Pending().Clear(clear.colour);
    if (clear.flags & D3DCLEAR_ZBUFFER) depth_.Clear(clear.depth);
    return;
  }
  for (const D3DRECT& r : clear.rects) {
    const UINT x0 = static_cast<UINT>(std::clamp<LONG>(r.x1, 0, static_cast<LONG>(target.width)));
    const UINT x1 = static_cast<UINT>(std::clamp<LONG>(r.x2, 0, static_cast<LONG>(target.width)));
    const UINT y0 = static_cast<UINT>(std::clamp<LONG>(r.y1, 0, static_cast<LONG>(target.height)));
    const UINT y1 = static_cast<UINT>(std::clamp<LONG>(r.y2, 0, static_cast<LONG>(target.height)));
    if (x0 >= x1 || y0 >= y1) continue;
    for (UINT y = y0; y < y1; ++y) {
      if (clear.flags & D3DCLEAR_TARGET) {
        backBuffer_->Pending().BeforeWrite(target, y, x0, x1);
        FillPixels(target.Row(y) + x0, x1 - x0, clear.colour);
      }
      if (clear.flags & D3DCLEAR_ZBUFFER) depth_.ClearSpan(y, x0, x1, clear.depth);
    }
  }
}

void Device::Run(const DrawCommand& draw) {
  DrawSetup setup = draw.setup;
  SamplerSetup sampler = draw.sampler;
  if (draw.textured) {
    sampler.levels = draw.texture->Levels().data();
    setup.sampler = &sampler;
  }
  const RasterTarget target{backBuffer_->View(), hasDepth_ ? &depth_ : nullptr, &backBuffer_->Pending()};
  const std::vector<Triangle> triangles = AssembleTriangles(draw.type, draw.vertices.data(), draw.count);
  DrawTriangles(target, setup, triangles.data(), triangles.size());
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

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) {
  try {
    return DrawPrimitiveUnchecked(PrimitiveType, StartVertex, PrimitiveCount);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT Device::DrawPrimitiveUnchecked(D3DPRIMITIVETYPE type, UINT start, UINT count) {
  if (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP && type != D3DPT_TRIANGLEFAN)
    return D3DERR_INVALIDCALL;
  if (count == 0) return S_OK;
  const DWORD fvf = state_.fvf;
  if ((fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZRHW) return D3DERR_INVALIDCALL;
  const FvfLayout layout = LayoutOf(fvf);
  const Stream& stream = streams_[0];
  if (!stream.buffer || stream.stride < layout.size) return D3DERR_INVALIDCALL;
  const std::uint64_t vertices = VertexCount(type, count);
  const std::uint64_t end = stream.offset + (std::uint64_t{start} + vertices - 1) * stream.stride + layout.size;
  if (end > stream.buffer->Length()) return D3DERR_INVALIDCALL;
  if (Lost()) return S_OK;

  DrawCommand draw;
  draw.type = type;
  draw.count = count;
  draw.vertices =
      FetchVertices(stream.buffer->Data() + stream.offset + std::size_t{start} * stream.stride, stream.stride,
                    static_cast<std::size_t>(vertices), layout, state_.stage[0][D3DTSS_TEXCOORDINDEX] & 0xFFFF);
  draw.setup = SetupFor(state_, hasDepth_, layout.diffuse >= 0);
  if (Texture* texture = textures_[0].get()) {
    draw.textured = true;
    draw.sampler = SamplerFor(state_, {}, texture->Format());
    draw.sampler.levelCount = static_cast<UINT>(texture->Levels().size());
    draw.texture = PrivateRef<Texture>(texture);
    draw.textureContent = texture->ContentId();
  }
  recorder_.Record(std::move(draw));
  return S_OK;
}

HRESULT Device::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                        const RGNDATA* pDirtyRegion) {
  // Rectangles, regions and other windows are not supported: the whole back buffer goes to the
  // device's window.
  if (pSourceRect != nullptr || pDestRect != nullptr || hDestWindowOverride != nullptr || pDirtyRegion != nullptr)
    return D3DERR_INVALIDCALL;
  Display& display = parent_->GetDisplay();
  if (display.IsLost()) return D3DERR_DEVICELOST;
  const SceneRecorder::Shown shown = recorder_.Finish();
  const PixelView& view = shown.pixels;
  return display.PresentFrame({view.base, view.width, view.height, view.pitch, shown.frameId});
}

}  // namespace d3d9
