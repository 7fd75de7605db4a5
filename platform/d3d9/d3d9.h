// A software Direct3D 9 for Linux: the subset a full-screen, pre-transformed,
// textured-quad program needs, with Direct3D 9's names, values and result codes.
//
// Implemented:
//   - Direct3DCreate9 (D3D_SDK_VERSION, with or without the debug bit; 31 as well)
//   - IDirect3D9: GetAdapterCount, GetAdapterModeCount, EnumAdapterModes (X8R8G8B8),
//     GetAdapterDisplayMode, CreateDevice (HAL, full-screen
//     or windowed, any one vertex processing; A8R8G8B8 or X8R8G8B8 back buffer, D24S8 or
//     D24X8 depth-stencil, presentation interval default or one)
//   - IDirect3DDevice9: TestCooperativeLevel, Reset, GetBackBuffer, CreateTexture, CreateVertexBuffer,
//     BeginScene, EndScene, Clear (whole target or a list of rectangles), Set/GetRenderState,
//     Set/GetTexture, Set/GetTextureStageState, Set/GetSamplerState, Set/GetStreamSource,
//     Set/GetFVF, DrawPrimitive (triangle list, strip and fan), Present
//   - IDirect3DTexture9: GetLevelCount, GetLevelDesc, LockRect, UnlockRect (A8R8G8B8 or
//     X8R8G8B8, full mip chains, every pool; the default and managed ones can be bound)
//   - IDirect3DSurface9: GetDesc, LockRect, UnlockRect (the back buffer, when lockable)
//   - IDirect3DVertexBuffer9: GetDesc, Lock, Unlock
//   - every resource: GetDevice, GetType
//   - vertex formats with D3DFVF_XYZRHW, optional D3DFVF_DIFFUSE and up to eight texture
//     coordinate sets (the one stage 0 names is used)
//   - drawing: culling, flat or Gouraud colour, the depth test with every comparison, stage 0
//     of the texture blending (DISABLE, SELECTARG1/2, MODULATE, MODULATE2X/4X, ADD,
//     ADDSIGNED, SUBTRACT on DIFFUSE, CURRENT, TEXTURE, TFACTOR), point and bilinear
//     sampling (D3DTEXF_ANISOTROPIC samples as bilinear), wrap, mirror, clamp, border and
//     mirror-once addressing, nearest-level mip selection, the alpha test, alpha blending
//     (every blend factor and operation of one colour-and-alpha blend) and the colour write mask
// Not implemented: QueryInterface, shaders, index buffers, transformed vertices,
// points and lines, the stencil test (its states are kept), fog, separate alpha blending,
// blending between mip levels, presentation rectangles.
//
// Objects are reference counted as in COM: each starts with one reference held
// by the creator, and a resource holds a reference on its device.
#pragma once

#include <cstdint>

#include "platform/d3d9/display/result_codes.h"
#include "platform/d3d9/types/d3d9types.h"
#include "platform/win/windows.h"

constexpr UINT D3D_SDK_VERSION = 0x80000020u;  // 32 with the debug bit set, as passed in practice
constexpr UINT D3DADAPTER_DEFAULT = 0;

struct RGNDATA;

struct IDirect3DDevice9;

struct IUnknown {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

struct IDirect3DResource9 : IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
  virtual D3DRESOURCETYPE GetType() = 0;

 protected:
  ~IDirect3DResource9() = default;
};

struct IDirect3DSurface9 : IDirect3DResource9 {
  virtual HRESULT GetDesc(D3DSURFACE_DESC* pDesc) = 0;
  virtual HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) = 0;
  virtual HRESULT UnlockRect() = 0;

 protected:
  ~IDirect3DSurface9() = default;
};

struct IDirect3DBaseTexture9 : IDirect3DResource9 {
  virtual DWORD GetLevelCount() = 0;

 protected:
  ~IDirect3DBaseTexture9() = default;
};

struct IDirect3DTexture9 : IDirect3DBaseTexture9 {
  virtual HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) = 0;
  virtual HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) = 0;
  virtual HRESULT UnlockRect(UINT Level) = 0;

 protected:
  ~IDirect3DTexture9() = default;
};

struct IDirect3DVertexBuffer9 : IDirect3DResource9 {
  virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) = 0;
  virtual HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) = 0;
  virtual HRESULT Unlock() = 0;

 protected:
  ~IDirect3DVertexBuffer9() = default;
};

struct IDirect3DDevice9 : IUnknown {
  virtual HRESULT TestCooperativeLevel() = 0;
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) = 0;
  virtual HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                IDirect3DSurface9** ppBackBuffer) = 0;
  virtual HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) = 0;
  virtual HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                     IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) = 0;
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  virtual HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                        DWORD Stencil) = 0;
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) = 0;
  virtual HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) = 0;
  virtual HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) = 0;
  virtual HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) = 0;
  virtual HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) = 0;
  virtual HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) = 0;
  virtual HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) = 0;
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) = 0;
  virtual HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                                  UINT Stride) = 0;
  virtual HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData,
                                  UINT* pOffsetInBytes, UINT* pStride) = 0;
  virtual HRESULT SetFVF(DWORD FVF) = 0;
  virtual HRESULT GetFVF(DWORD* pFVF) = 0;
  virtual HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                          const RGNDATA* pDirtyRegion) = 0;

 protected:
  ~IDirect3DDevice9() = default;
};

struct IDirect3D9 : IUnknown {
  virtual UINT GetAdapterCount() = 0;
  virtual UINT GetAdapterModeCount(UINT Adapter, D3DFORMAT Format) = 0;
  virtual HRESULT EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode, D3DDISPLAYMODE* pMode) = 0;
  virtual HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) = 0;
  virtual HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                               D3DPRESENT_PARAMETERS* pPresentationParameters,
                               IDirect3DDevice9** ppReturnedDeviceInterface) = 0;

 protected:
  ~IDirect3D9() = default;
};

// Returns a new Direct3D object on the display chosen by d3d9::SetDisplayFactory, or nullptr
// for an SDK version this implementation does not speak or where no display was chosen or none
// could be made.
IDirect3D9* Direct3DCreate9(UINT SDKVersion);
