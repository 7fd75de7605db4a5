// The Direct3D steps of the viewer: device and textures, the screen quad, one frame.
//
// The steps know nothing of the window they draw into beyond its handle. What they do when an
// earlier step failed: a missing device, vertex buffer or texture is never touched; steps that
// need one return E_FAIL or skip the work that needed it.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>

#include "platform/d3d9/com.h"
#include "platform/d3d9/d3d9.h"
#include "screen/frame_pair.h"
#include "screen/screen_file.h"
#include "screen/settings.h"

// The counted references the main window holds. ReleaseDevice lets go of the first three;
// the textures last until their holder ends.
struct DeviceObjects {
  Com<IDirect3D9> direct3d;
  Com<IDirect3DDevice9> device;
  Com<IDirect3DVertexBuffer9> vertexBuffer;
  Com<IDirect3DTexture9> TextureA;
  Com<IDirect3DTexture9> TextureB;
  Com<IDirect3DTexture9> TextureC;    // the third picture of a three-screen picture, made by FillTextures
  Com<IDirect3DTexture9> TextureMix;  // the pictures mixed, made by BuildMix (view_state.h)
  Com<IDirect3DTexture9> TextureFlicker;  // where they flicker, made by BuildFlickerMap (view_state.h)
  // Set once a picture's canvas has made TextureA and TextureB again: from then on FillTextures
  // makes a missing one anew, so that a canvas too large for the device blanks only its picture.
  bool texturesFollowCanvas = false;
};

struct ViewState;

// One pre-transformed, textured corner of the screen quad.
struct ScreenVertex {
  float x, y, z, rhw;
  float u, v;
};
static_assert(sizeof(ScreenVertex) == 24);

inline constexpr DWORD kScreenVertexFvf = D3DFVF_XYZRHW | D3DFVF_TEX1;
inline constexpr UINT kScreenVertexCount = 4;
inline constexpr UINT kScreenQuadBytes = kScreenVertexCount * sizeof(ScreenVertex);

// False: the next frame of the alternation shows TextureA. Only DrawScene reads and flips it.
extern bool ShowB;

// The presentation InitD3D asks for: the settings' mode, exclusive, one 32-bit back buffer with
// depth and stencil, one present per refresh. With "window" set, the same in a window whose
// client area is the back buffer ("width" × "height" to begin with), at the desktop's rate.
D3DPRESENT_PARAMETERS PresentParameters(const ViewerSettings& settings, HWND window);

// Releases what is held, runs prepareWindow (which gives the window its full-screen shape), then
// takes the display in the settings' mode and creates the device and both textures. E_FAIL when
// no Direct3D object can be made; otherwise the first failure of GetAdapterDisplayMode or
// CreateDevice, in which case no texture is created. Texture creation failures are not reported.
HRESULT InitD3D(DeviceObjects& objects, const ViewerSettings& settings, HWND window,
                const std::function<void()>& prepareWindow);

// Reads both screen files, then fills TextureA with picture A and, only after unlocking it,
// TextureB with picture B. The screen reader's EInOutError passes through, with no texture
// written. Returns the result of the last UnlockRect; E_FAIL when TextureB is missing, or the
// failure of a LockRect (whose texture is then left unwritten).
HRESULT LoadScreens(DeviceObjects& objects, const std::string& screen0Path, const std::string& screen1Path,
                    const ViewerSettings& settings, const ColourTables& tables);

// The filling half of LoadScreens, from screens already read (of any attribute-cell height): the
// same order, the same results.
HRESULT FillTextures(DeviceObjects& objects, const ScreenPlanes& screen0, const ScreenPlanes& screen1,
                     const ViewerSettings& settings, const ColourTables& tables);

// The same for a picture of two or three screens on its canvas: TextureA, TextureB and, for a
// third screen, TextureC hold picture k of screen k, each canvas.width·N × canvas.height·N. A
// texture of another size is made again at this one's (and the mix and flicker map, made from
// them, are let go); TextureC is let go for two screens. The 256 × 192 canvas of two screens is
// the call above.
HRESULT FillTextures(DeviceObjects& objects, std::span<const ScreenPlanes> screens, const Canvas& canvas,
                     const ViewerSettings& settings, const ColourTables& tables);

// Locks level 0, has write fill the picture at the locked base and pitch, unlocks. A failed lock
// leaves the texture alone: its base is not to be written.
HRESULT WriteTopLevel(IDirect3DTexture9& texture, const std::function<void(const FrameImage&)>& write);

// The textures FillTextures fills, of width × height: TextureA and TextureB where held (or once
// they follow the canvas) and TextureC
// for three screens are made again where of another size (and the mix and flicker map let go);
// TextureC is let go for two.
void PrepareTextures(DeviceObjects& objects, UINT width, UINT height, std::size_t screens);

// A texture of one level, the size and format of TextureA and managed like it, where missing:
// the mix and the flicker map. Needs the device and TextureA.
HRESULT CreateLikeA(DeviceObjects& objects, Com<IDirect3DTexture9>& texture);

// Releases the vertex buffer, the device and the Direct3D object, in that order, each if held.
void ReleaseDevice(DeviceObjects& objects);

// Builds the four-vertex strip covering the geometry's rectangle, right and bottom edges one
// pixel inside. E_FAIL without a device.
HRESULT InitGeometry(DeviceObjects& objects, const DisplayGeometry& geometry);

// One frame: processMessages first (window events may run here), then clear, scene, DrawScene
// and Present. E_FAIL without a device; otherwise the first failure of Clear, BeginScene,
// EndScene, or the result of Present.
HRESULT Render(DeviceObjects& objects, const ViewerSettings& settings, const std::function<void()>& processMessages);
// The same frame in the view and cadence of views (view_state.h); with a ViewState as it starts, it
// is the designed frame.
HRESULT Render(DeviceObjects& objects, const ViewerSettings& settings, ViewState& views,
               const std::function<void()>& processMessages);

// Binds the quad and the texture the previous frame did not show, sets the filter by
// settings.filter (values other than 0, 1, 2 leave the device's filters alone) and draws.
// The result of DrawPrimitive; E_FAIL without a device, in which case ShowB keeps its value.
HRESULT DrawScene(DeviceObjects& objects, const ViewerSettings& settings);
// The same, binding the texture NextTexture (view_state.h) chooses.
HRESULT DrawScene(DeviceObjects& objects, const ViewerSettings& settings, ViewState& views);
