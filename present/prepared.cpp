#include "present/prepared.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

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

std::size_t PreparedBytes(const PreparedPictures& prepared) {
  return (prepared.pictures.size() + 1) * static_cast<std::size_t>(prepared.width) *
         static_cast<std::size_t>(prepared.height) * 4;
}

namespace {

bool OfSize(IDirect3DTexture9* texture, int width, int height, UINT levels) {
  D3DSURFACE_DESC desc{};
  return texture != nullptr && SUCCEEDED(texture->GetLevelDesc(0, &desc)) && static_cast<int>(desc.Width) == width &&
         static_cast<int>(desc.Height) == height && texture->GetLevelCount() == levels;
}

// The top level of each texture in memory, whole pages only.
struct Pages {
  std::uint8_t* base;
  std::size_t bytes;
};

Pages PagesOf(IDirect3DTexture9& texture, int height) {
  D3DLOCKED_RECT locked{};
  if (FAILED(texture.LockRect(0, &locked, nullptr, 0))) return {nullptr, 0};
  texture.UnlockRect(0);
  constexpr std::uintptr_t kPage = 4096;
  const auto start = reinterpret_cast<std::uintptr_t>(locked.pBits);
  const std::uintptr_t end = start + static_cast<std::uintptr_t>(locked.Pitch) * static_cast<std::uintptr_t>(height);
  const std::uintptr_t first = (start + kPage - 1) & ~(kPage - 1), last = end & ~(kPage - 1);
  if (last <= first) return {nullptr, 0};
  return {reinterpret_cast<std::uint8_t*>(first), last - first};
}

}  // namespace

SlicedUpload::~SlicedUpload() { WaitForPages(); }

void SlicedUpload::WaitForPages() {
  if (paging_.joinable()) paging_.join();
}

bool SlicedUpload::Start(DeviceObjects& objects, std::shared_ptr<const PreparedPictures> prepared) {
  prepared_.reset();
  row_ = 0;
  if (!prepared || !MakeSpares(objects, prepared->width, prepared->height, prepared->pictures.size())) return false;
  prepared_ = std::move(prepared);
  return true;
}

void SlicedUpload::Reserve(DeviceObjects& objects, std::size_t beyond) {
  D3DSURFACE_DESC desc{};
  if (Busy() || !objects.TextureA || !objects.TextureB || FAILED(objects.TextureA->GetLevelDesc(0, &desc))) return;
  const std::size_t pictures = objects.TextureC ? 3 : 2;
  if ((pictures + 1) * desc.Width * std::size_t{desc.Height} * 4 <= beyond) return;
  MakeSpares(objects, static_cast<int>(desc.Width), static_cast<int>(desc.Height), pictures);
}

bool SlicedUpload::MakeSpares(DeviceObjects& objects, int w, int h, std::size_t pictures) {
  if (!objects.device || pictures < 2) return false;
  const auto width = static_cast<UINT>(w), height = static_cast<UINT>(h);
  // The pictures have the full chain of levels InitD3D gives them; the mix one, as BuildMix.
  UINT chain = 1;
  for (UINT size = std::max(width, height); size > 1; size >>= 1) ++chain;
  std::vector<Pages> fresh;
  for (std::size_t k = 0; k < 4; ++k) {
    const bool needed = k != 2 || pictures > 2;
    const UINT levels = k == 3 ? 1 : chain;
    if (!needed) {
      spare_[k].Reset();
      continue;
    }
    if (OfSize(spare_[k].get(), w, h, levels)) continue;
    spare_[k].Reset();
    if (FAILED(objects.device->CreateTexture(width, height, k == 3 ? 1 : 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                             spare_[k].put(), nullptr)))
      return false;
    fresh.push_back(PagesOf(*spare_[k].get(), h));
  }
  // Pages of textures never written come in on the first write to each, which on this thread
  // would be the copy's, hundreds of megabytes of them at large texture modes. Another thread
  // asks the kernel for them ahead; that writes nothing, so the copy may overtake it anywhere,
  // and pages of a texture let go meanwhile are only missing (or another buffer's, brought in).
  if (!fresh.empty()) {
    WaitForPages();
    paging_ = std::thread([fresh = std::move(fresh)] {
      for (const Pages& pages : fresh)
        if (pages.bytes != 0) madvise(pages.base, pages.bytes, MADV_POPULATE_WRITE);
    });
  }
  return true;
}

bool SlicedUpload::Step(std::size_t bytes) {
  if (!prepared_) return true;
  const PreparedPictures& p = *prepared_;
  const auto h = static_cast<std::size_t>(p.height);
  const std::size_t planes = p.pictures.size() + 1, total = planes * h;
  std::size_t rows = std::max<std::size_t>(1, bytes / (static_cast<std::size_t>(p.width) * 4));
  while (rows > 0 && row_ < total) {
    const std::size_t plane = row_ / h, top = row_ % h, count = std::min(rows, h - top);
    const std::vector<std::uint32_t>& texels = plane < p.pictures.size() ? p.pictures[plane] : p.mix;
    IDirect3DTexture9* texture = spare_[plane < p.pictures.size() ? plane : 3].get();
    const RECT rect{0, static_cast<LONG>(top), p.width, static_cast<LONG>(top + count)};
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(texture->LockRect(0, &locked, &rect, 0))) {
      for (std::size_t y = 0; y < count; ++y)
        std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + static_cast<std::ptrdiff_t>(y) * locked.Pitch,
                    texels.data() + (top + y) * static_cast<std::size_t>(p.width), static_cast<std::size_t>(p.width) * 4);
      texture->UnlockRect(0);
    }
    row_ += count;
    rows -= count;
  }
  return row_ >= total;
}

HRESULT SlicedUpload::Finish(DeviceObjects& objects) {
  if (!prepared_) return E_FAIL;
  Step(SIZE_MAX);
  // As FillTextures: textures of another size than the ones shown follow the canvas from now on.
  if (!OfSize(objects.TextureA.get(), prepared_->width, prepared_->height, spare_[0]->GetLevelCount()))
    objects.texturesFollowCanvas = true;
  Com<IDirect3DTexture9>* shown[] = {&objects.TextureA, &objects.TextureB, &objects.TextureC, &objects.TextureMix};
  for (std::size_t k = 0; k < 4; ++k) std::swap(*shown[k], spare_[k]);
  objects.TextureFlicker.Reset();
  prepared_.reset();
  return S_OK;
}
