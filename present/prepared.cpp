#include "present/prepared.h"

#include <cstring>

namespace {

FrameImage ImageOf(std::vector<std::uint32_t>& texels, int width, int height) {
  return {reinterpret_cast<std::uint8_t*>(texels.data()), static_cast<std::ptrdiff_t>(width) * 4, width, height};
}

HRESULT CopyInto(IDirect3DTexture9& texture, const std::vector<std::uint32_t>& texels, int width, int height) {
  return WriteTopLevel(texture, [&](const FrameImage& target) {
    if (target.width != width || target.height != height) return;
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
      std::memcpy(target.base + static_cast<std::ptrdiff_t>(y) * target.pitch,
                  texels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width), rowBytes);
  });
}

}  // namespace

bool PreparePictures(std::span<const ScreenPlanes> screens, const Canvas& canvas, const ViewerSettings& settings,
                     const ColourTables& tables, const MixTable& mixing, PreparedPictures* out) {
  const int width = canvas.width * settings.texturemode, height = canvas.height * settings.texturemode;
  if (screens.size() < 2 || width <= 0 || height <= 0) return false;
  for (const ScreenPlanes& screen : screens)
    if (!PlanesFit(screen, canvas)) return false;
  PreparedPictures prepared;
  prepared.width = width;
  prepared.height = height;
  const std::size_t texels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<FrameImage> images;
  prepared.pictures.resize(screens.size() > 2 ? 3 : 2);
  for (std::size_t k = 0; k < prepared.pictures.size(); ++k) {
    prepared.pictures[k].resize(texels);
    images.push_back(ImageOf(prepared.pictures[k], width, height));
    BuildFrame(k, screens, canvas, settings, tables, images.back());
  }
  prepared.mix.resize(texels);
  const FrameImage mix = ImageOf(prepared.mix, width, height);
  if (images.size() > 2) {
    MixPictures(images, mix);
  } else {
    MixPictures(images[0], images[1], mix, mixing);
  }
  *out = std::move(prepared);
  return true;
}

HRESULT FillTextures(DeviceObjects& objects, const PreparedPictures& prepared) {
  const auto width = static_cast<UINT>(prepared.width), height = static_cast<UINT>(prepared.height);
  if (prepared.pictures.size() < 2) return E_FAIL;
  PrepareTextures(objects, width, height, prepared.pictures.size());
  const int w = prepared.width, h = prepared.height;
  if (objects.TextureA) CopyInto(*objects.TextureA.get(), prepared.pictures[0], w, h);
  if (!objects.TextureB) return E_FAIL;
  if (prepared.pictures.size() > 2 && objects.TextureC) CopyInto(*objects.TextureC.get(), prepared.pictures[2], w, h);
  const HRESULT hr = CopyInto(*objects.TextureB.get(), prepared.pictures[1], w, h);
  if (objects.device && objects.TextureA && SUCCEEDED(CreateLikeA(objects, objects.TextureMix)))
    CopyInto(*objects.TextureMix.get(), prepared.mix, w, h);
  return hr;
}
