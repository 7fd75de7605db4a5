// IDirect3DDevice9: a software device. The back buffer, depth buffer, textures and vertex
// buffers live in memory; drawing is the rasterizer's, recorded and run when its pixels are
// needed (scene_recorder.h); Present hands what the recorder says to show to the display of the
// Direct3D object that made the device, with a frame id that repeats for a scene shown before.
//
// One file per job: the device's life (d3d9_device.cpp), presenting (d3d9_device_present.cpp),
// states and resources (d3d9_device_state.cpp), drawing (d3d9_device_draw.cpp).
#pragma once

#include <memory>

#include "platform/d3d9/com_object.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_buffer.h"
#include "platform/d3d9/d3d9_state.h"
#include "platform/d3d9/d3d9_surface.h"
#include "platform/d3d9/d3d9_texture.h"
#include "platform/d3d9/raster/depth_buffer.h"
#include "platform/d3d9/raster/raster_workers.h"
#include "platform/d3d9/display/display.h"
#include "platform/d3d9/scene_recorder.h"

namespace d3d9 {

class Direct3D9;

class Device final : public ComObject<IDirect3DDevice9>, private SceneTarget {
 public:
  // Checks the arguments as Direct3D 9 does, takes the display into full-screen when asked and
  // makes the device; *ppDevice was cleared by the caller.
  static HRESULT Create(Direct3D9* parent, UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                        DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pPresentationParameters,
                        IDirect3DDevice9** ppDevice);
  ~Device() override;

  // Presenting (d3d9_device_present.cpp).
  HRESULT TestCooperativeLevel() override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
  HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                        IDirect3DSurface9** ppBackBuffer) override;
  HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                  const RGNDATA* pDirtyRegion) override;

  // States and resources (d3d9_device_state.cpp).
  HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                        IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override;
  HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                             IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
  HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
  HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override;
  HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
  HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
  HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
  HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override;
  HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                          UINT Stride) override;
  HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                          UINT* pStride) override;
  HRESULT SetFVF(DWORD FVF) override;
  HRESULT GetFVF(DWORD* pFVF) override;

  // Drawing (d3d9_device_draw.cpp).
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;

  // Draws what has been recorded, so that the back buffer holds its real pixels: before the
  // program locks the back buffer, and before a texture's pixels change under recorded draws.
  void BeforeBackBufferAccess() { recorder_.Settle(); }
  void RunPendingScene() { recorder_.RunPending(); }

 private:
  friend void NoteDefaultPool(Device* device, int change);

  // The memory a set of presentation parameters asks for.
  struct Buffers {
    PixelBuffer colour;
    DeferredClear clear;
    DepthBuffer depth;
    bool Allocate(const D3DPRESENT_PARAMETERS& p);
  };

  // Checks presentation parameters as Direct3D 9 does and fills in what they leave to it; the
  // window is the one presented into.
  static HRESULT CheckPresentation(Display& display, HWND focusWindow, D3DPRESENT_PARAMETERS* pp,
                                   D3DPRESENT_PARAMETERS* resolved, HWND* window);
  // What Direct3D 9 writes back into the parameters it was given.
  static void WriteBack(const D3DPRESENT_PARAMETERS& p, D3DPRESENT_PARAMETERS* pp);

  Device(Direct3D9* parent, HWND focusWindow, const D3DPRESENT_PARAMETERS& params, Buffers buffers);
  // Puts the device in the state of a new one with these parameters and buffers.
  void TakeBuffers(const D3DPRESENT_PARAMETERS& params, Buffers buffers);
  bool Lost();
  HRESULT DrawPrimitiveUnchecked(D3DPRIMITIVETYPE type, UINT start, UINT count);
  // SceneTarget: the recorded commands onto the back and depth buffers.
  void Run(const ClearCommand& clear) override;
  void Run(const DrawCommand& draw) override;

  Direct3D9* parent_;
  HWND focusWindow_;
  D3DPRESENT_PARAMETERS params_{};
  Surface* backBuffer_ = nullptr;  // private reference
  bool hasDepth_ = false;
  DepthBuffer depth_;
  bool fullscreen_ = false;
  DeviceState state_;
  bool needsReset_ = false;
  int defaultPoolHeld_ = 0;  // resources of D3DPOOL_DEFAULT the program holds
  PrivateRef<Texture> textures_[kSamplerSlotCount];
  struct Stream {
    PrivateRef<VertexBuffer> buffer;
    UINT offset = 0;
    UINT stride = 0;
  } streams_[kStreamCount];
  bool inScene_ = false;
  std::uint32_t stencil_ = 0;
  // Started with the first draw onto a back buffer large enough to share out; they live as long
  // as the device.
  std::unique_ptr<RasterWorkers> workers_;
  SceneRecorder recorder_{*this};
};

}  // namespace d3d9
