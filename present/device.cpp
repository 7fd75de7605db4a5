#include "present/present.h"

#include "screen/screen_file.h"

namespace {

constexpr BOOL kAllBitsTrue = -1;

HRESULT FillTexture(IDirect3DTexture9& texture, std::size_t shown, std::span<const ScreenPlanes> screens,
                    const Canvas& canvas, const ViewerSettings& settings, const ColourTables& tables) {
  return WriteTopLevel(texture,
                       [&](const FrameImage& target) { BuildFrame(shown, screens, canvas, settings, tables, target); });
}

// A texture of width × height where the one held has another size; the one held otherwise.
// Without a device, or when the new one cannot be made, nothing is held.
bool TextureOfSize(DeviceObjects& objects, Com<IDirect3DTexture9>& texture, UINT width, UINT height) {
  if (texture) {
    D3DSURFACE_DESC desc{};
    if (SUCCEEDED(texture->GetLevelDesc(0, &desc)) && desc.Width == width && desc.Height == height) return false;
  }
  texture.Reset();
  if (objects.device) {
    objects.device->CreateTexture(width, height, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.put(), nullptr);
  }
  return true;
}

}  // namespace

HRESULT WriteTopLevel(IDirect3DTexture9& texture, const std::function<void(const FrameImage&)>& write) {
  D3DSURFACE_DESC desc{};
  HRESULT hr = texture.GetLevelDesc(0, &desc);
  if (FAILED(hr)) return hr;
  D3DLOCKED_RECT locked{};
  hr = texture.LockRect(0, &locked, nullptr, 0);
  if (FAILED(hr)) return hr;
  write(FrameImage{static_cast<std::uint8_t*>(locked.pBits), locked.Pitch, static_cast<int>(desc.Width),
                   static_cast<int>(desc.Height)});
  return texture.UnlockRect(0);
}

void PrepareTextures(DeviceObjects& objects, UINT width, UINT height, std::size_t screens) {
  // The designed textures are made by InitD3D at this size; only a canvas of another makes them again.
  bool remade = false;
  if (objects.TextureA || objects.texturesFollowCanvas)
    remade = TextureOfSize(objects, objects.TextureA, width, height) || remade;
  if (objects.TextureB || objects.texturesFollowCanvas)
    remade = TextureOfSize(objects, objects.TextureB, width, height) || remade;
  if (remade) objects.texturesFollowCanvas = true;
  if (screens > 2) {
    remade = TextureOfSize(objects, objects.TextureC, width, height) || remade;
  } else if (objects.TextureC) {
    objects.TextureC.Reset();
    remade = true;
  }
  if (remade) {
    objects.TextureMix.Reset();
    objects.TextureFlicker.Reset();
  }
}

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
  const ScreenPlanes screens[] = {screen0, screen1};
  return FillTextures(objects, screens, Canvas{}, settings, tables);
}

HRESULT FillTextures(DeviceObjects& objects, std::span<const ScreenPlanes> screens, const Canvas& canvas,
                     const ViewerSettings& settings, const ColourTables& tables) {
  if (screens.size() < 2) return E_FAIL;
  const UINT n = settings.texturemode;
  PrepareTextures(objects, static_cast<UINT>(canvas.width) * n, static_cast<UINT>(canvas.height) * n, screens.size());
  if (objects.TextureA) FillTexture(*objects.TextureA.get(), 0, screens, canvas, settings, tables);
  if (!objects.TextureB) return E_FAIL;
  if (screens.size() > 2 && objects.TextureC) FillTexture(*objects.TextureC.get(), 2, screens, canvas, settings, tables);
  return FillTexture(*objects.TextureB.get(), 1, screens, canvas, settings, tables);
}

void ReleaseDevice(DeviceObjects& objects) {
  objects.vertexBuffer.Reset();
  objects.device.Reset();
  objects.direct3d.Reset();
}
