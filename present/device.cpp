#include "present/present.h"

#include "screen/screen_file.h"

namespace {

constexpr BOOL kAllBitsTrue = -1;

// Locks level 0, has the builder write the picture at the locked base and pitch, unlocks.
// A failed lock leaves the texture alone: its base is not to be written.
HRESULT FillTexture(IDirect3DTexture9& texture, Picture picture, const ScreenPlanes& screen0,
                    const ScreenPlanes& screen1, const ViewerSettings& settings, const ColourTables& tables) {
  D3DSURFACE_DESC desc{};
  HRESULT hr = texture.GetLevelDesc(0, &desc);
  if (FAILED(hr)) return hr;
  D3DLOCKED_RECT locked{};
  hr = texture.LockRect(0, &locked, nullptr, 0);
  if (FAILED(hr)) return hr;
  const FrameImage target{static_cast<std::uint8_t*>(locked.pBits), locked.Pitch, static_cast<int>(desc.Width),
                          static_cast<int>(desc.Height)};
  BuildFramePair(picture, screen0, screen1, settings, tables, target);
  return texture.UnlockRect(0);
}

}  // namespace

D3DPRESENT_PARAMETERS PresentParameters(const ViewerSettings& settings, HWND window) {
  D3DPRESENT_PARAMETERS parameters{};
  parameters.BackBufferWidth = settings.width;
  parameters.BackBufferHeight = settings.height;
  parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
  parameters.BackBufferCount = 1;
  parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
  parameters.MultiSampleQuality = 0;
  parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters.hDeviceWindow = window;
  parameters.Windowed = FALSE;
  parameters.EnableAutoDepthStencil = kAllBitsTrue;
  parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
  parameters.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  parameters.FullScreen_RefreshRateInHz = settings.frequency;
  parameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
  if (settings.window != 0) {
    parameters.Windowed = TRUE;
    parameters.FullScreen_RefreshRateInHz = 0;
  }
  return parameters;
}

HRESULT InitD3D(DeviceObjects& objects, const ViewerSettings& settings, HWND window,
                const std::function<void()>& prepareWindow) {
  objects.device.Reset();
  objects.vertexBuffer.Reset();
  objects.direct3d.Reset();

  if (prepareWindow) prepareWindow();

  objects.direct3d = Com<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
  if (!objects.direct3d) return E_FAIL;

  D3DDISPLAYMODE mode{};
  HRESULT hr = objects.direct3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
  if (FAILED(hr)) return hr;

  D3DPRESENT_PARAMETERS parameters = PresentParameters(settings, window);

  hr = objects.direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                      D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, objects.device.put());
  if (FAILED(hr)) return hr;

  objects.device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);

  const UINT n = settings.texturemode;
  objects.device->CreateTexture(256 * n, 192 * n, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, objects.TextureA.put(),
                                nullptr);
  objects.device->CreateTexture(256 * n, 192 * n, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, objects.TextureB.put(),
                                nullptr);
  return hr;
}

HRESULT LoadScreens(DeviceObjects& objects, const std::string& screen0Path, const std::string& screen1Path,
                    const ViewerSettings& settings, const ColourTables& tables) {
  const ScreenImage screen0 = ReadScreenFile(screen0Path);
  const ScreenImage screen1 = ReadScreenFile(screen1Path);
  return FillTextures(objects, PlanesOf(screen0), PlanesOf(screen1), settings, tables);
}

HRESULT FillTextures(DeviceObjects& objects, const ScreenPlanes& screen0, const ScreenPlanes& screen1,
                     const ViewerSettings& settings, const ColourTables& tables) {
  if (objects.TextureA) FillTexture(*objects.TextureA.get(), Picture::A, screen0, screen1, settings, tables);
  if (!objects.TextureB) return E_FAIL;
  return FillTexture(*objects.TextureB.get(), Picture::B, screen0, screen1, settings, tables);
}

void ReleaseDevice(DeviceObjects& objects) {
  objects.vertexBuffer.Reset();
  objects.device.Reset();
  objects.direct3d.Reset();
}
