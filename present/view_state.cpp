#include "present/view_state.h"

#include <optional>
#include <vector>

#include "screen/linear_mix.h"

IDirect3DTexture9* NextTexture(const DeviceObjects& objects, ViewState& state) {
  switch (state.view) {
    case View::Mix: return objects.TextureMix.get();
    case View::PictureA: return objects.TextureA.get();
    case View::PictureB: return objects.TextureB.get();
    case View::PictureC: return objects.TextureC.get();
    case View::FlickerMap: return objects.TextureFlicker.get();
    case View::Alternation: break;
  }
  if (state.screens > 2) {
    IDirect3DTexture9* const textures[] = {objects.TextureA.get(), objects.TextureB.get(), objects.TextureC.get()};
    IDirect3DTexture9* current = textures[state.current % 3];
    if (++state.shown >= (state.hold == 0 ? 1 : state.hold)) {
      if (state.extraRefresh) {
        state.extraRefresh = false;
        --state.shown;
      } else {
        state.current = (state.current + 1) % 3;
        state.shown = 0;
      }
    }
    return current;
  }
  IDirect3DTexture9* shown = ShowB ? objects.TextureB.get() : objects.TextureA.get();
  const std::uint32_t hold = state.hold == 0 ? 1 : state.hold;
  if (++state.shown >= hold) {
    if (state.extraRefresh) {
      state.extraRefresh = false;
      --state.shown;
    } else {
      ShowB = !ShowB;
      state.shown = 0;
    }
  }
  return shown;
}

D3DCOLOR MarginColour(const ViewState& state) {
  switch (state.view) {
    case View::Mix: return state.marginMix;
    case View::PictureA: return state.marginA;
    case View::PictureB: return state.marginB;
    case View::PictureC: return state.marginC;
    case View::FlickerMap: return 0;
    case View::Alternation: break;
  }
  if (state.screens > 2) {
    const D3DCOLOR margins[] = {state.marginA, state.marginB, state.marginC};
    return margins[state.current % 3];
  }
  return ShowB ? state.marginB : state.marginA;
}

void SetMargins(ViewState& state, const ScreenPlanes& screen0, const ScreenPlanes& screen1, const ColourTables& tables,
                bool border, const MixTable& table) {
  const auto margin = [&](const ScreenPlanes& screen) -> D3DCOLOR {
    return border && screen.border >= 0 ? XrgbColour(tables, screen.border & 7) : 0;
  };
  state.marginA = margin(screen0);
  state.marginB = margin(screen1);
  state.marginMix = 0;
  if (state.marginA == 0 && state.marginB == 0) return;
  std::uint32_t a = state.marginA, b = state.marginB, mix = 0xFF000000u;
  const FrameImage texelA{reinterpret_cast<std::uint8_t*>(&a), 4, 1, 1};
  const FrameImage texelB{reinterpret_cast<std::uint8_t*>(&b), 4, 1, 1};
  MixPictures(texelA, texelB, FrameImage{reinterpret_cast<std::uint8_t*>(&mix), 4, 1, 1}, table);
  state.marginMix = mix;
}

void SetMargins(ViewState& state, std::span<const ScreenPlanes> screens, const ColourTables& tables, bool border,
                const MixTable& table) {
  state.screens = screens.size() > 2 ? 3 : 2;
  state.marginC = 0;
  if (screens.size() < 2) return;
  SetMargins(state, screens[0], screens[1], tables, border, table);
  if (screens.size() < 3) return;
  state.marginC = border && screens[2].border >= 0 ? XrgbColour(tables, screens[2].border & 7) : 0;
  if (state.marginA == 0 && state.marginB == 0 && state.marginC == 0) return;
  std::uint32_t texels[] = {state.marginA, state.marginB, state.marginC};
  const FrameImage each[] = {{reinterpret_cast<std::uint8_t*>(&texels[0]), 4, 1, 1},
                             {reinterpret_cast<std::uint8_t*>(&texels[1]), 4, 1, 1},
                             {reinterpret_cast<std::uint8_t*>(&texels[2]), 4, 1, 1}};
  std::uint32_t mix = 0xFF000000u;
  MixPictures(each, FrameImage{reinterpret_cast<std::uint8_t*>(&mix), 4, 1, 1});
  state.marginMix = mix;
}

namespace {

// A whole top level, locked for as long as the object lives.
class LockedLevel {
 public:
  LockedLevel(IDirect3DTexture9& texture, DWORD flags) : texture_(texture) {
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    result_ = texture.GetLevelDesc(0, &desc);
    if (SUCCEEDED(result_)) result_ = texture.LockRect(0, &locked, nullptr, flags);
    if (FAILED(result_)) return;
    image_ = {static_cast<std::uint8_t*>(locked.pBits), locked.Pitch, static_cast<int>(desc.Width),
              static_cast<int>(desc.Height)};
  }
  ~LockedLevel() {
    if (SUCCEEDED(result_)) texture_.UnlockRect(0);
  }
  LockedLevel(const LockedLevel&) = delete;
  LockedLevel& operator=(const LockedLevel&) = delete;

  HRESULT Result() const { return result_; }
  const FrameImage& Image() const { return image_; }
  HRESULT Unlock() {
    if (FAILED(result_)) return result_;
    result_ = E_FAIL;
    return texture_.UnlockRect(0);
  }

 private:
  IDirect3DTexture9& texture_;
  HRESULT result_ = E_FAIL;
  FrameImage image_;
};

}  // namespace

HRESULT CreateLikeA(DeviceObjects& objects, Com<IDirect3DTexture9>& texture) {
  if (texture) return S_OK;
  D3DSURFACE_DESC desc{};
  const HRESULT hr = objects.TextureA->GetLevelDesc(0, &desc);
  if (FAILED(hr)) return hr;
  return objects.device->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format, desc.Pool, texture.put(), nullptr);
}

HRESULT BuildMix(DeviceObjects& objects, const MixTable& table) {
  if (!objects.device || !objects.TextureA || !objects.TextureB) return E_FAIL;
  const HRESULT hr = CreateLikeA(objects, objects.TextureMix);
  if (FAILED(hr)) return hr;
  LockedLevel a(*objects.TextureA.get(), D3DLOCK_READONLY);
  if (FAILED(a.Result())) return a.Result();
  LockedLevel b(*objects.TextureB.get(), D3DLOCK_READONLY);
  if (FAILED(b.Result())) return b.Result();
  LockedLevel mix(*objects.TextureMix.get(), 0);
  if (FAILED(mix.Result())) return mix.Result();
  if (objects.TextureC) {
    LockedLevel c(*objects.TextureC.get(), D3DLOCK_READONLY);
    if (FAILED(c.Result())) return c.Result();
    const FrameImage pictures[] = {a.Image(), b.Image(), c.Image()};
    MixPictures(pictures, mix.Image());
    return mix.Unlock();
  }
  MixPictures(a.Image(), b.Image(), mix.Image(), table);
  return mix.Unlock();
}

HRESULT BuildFlickerMap(DeviceObjects& objects, FlickerScore* score) {
  if (!objects.device || !objects.TextureA || !objects.TextureB || !objects.TextureMix) return E_FAIL;
  const HRESULT hr = CreateLikeA(objects, objects.TextureFlicker);
  if (FAILED(hr)) return hr;
  LockedLevel a(*objects.TextureA.get(), D3DLOCK_READONLY);
  if (FAILED(a.Result())) return a.Result();
  LockedLevel b(*objects.TextureB.get(), D3DLOCK_READONLY);
  if (FAILED(b.Result())) return b.Result();
  LockedLevel mix(*objects.TextureMix.get(), D3DLOCK_READONLY);
  if (FAILED(mix.Result())) return mix.Result();
  std::vector<FrameImage> screens = {a.Image(), b.Image()};
  std::optional<LockedLevel> c;
  if (objects.TextureC) {
    c.emplace(*objects.TextureC.get(), D3DLOCK_READONLY);
    if (FAILED(c->Result())) return c->Result();
    screens.push_back(c->Image());
  }
  LockedLevel map(*objects.TextureFlicker.get(), 0);
  if (FAILED(map.Result())) return map.Result();
  DrawFlickerMap(screens, mix.Image(), map.Image());
  const HRESULT unlocked = map.Unlock();
  if (SUCCEEDED(unlocked) && score != nullptr) *score = ScoreFlicker(screens);
  return unlocked;
}
