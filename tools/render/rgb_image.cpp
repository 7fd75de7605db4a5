#include "tools/render/rgb_image.h"

#include <cstring>

RgbImage RgbFromXrgb(const std::uint8_t* base, std::ptrdiff_t pitch, int width, int height) {
  RgbImage image;
  if (base == nullptr || width <= 0 || height <= 0) return image;
  image.width = width;
  image.height = height;
  image.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* texel = base + y * pitch;
    std::uint8_t* out = image.Pixel(0, y);
    for (int x = 0; x < width; ++x, texel += 4, out += 3) {
      out[0] = texel[2];
      out[1] = texel[1];
      out[2] = texel[0];
    }
  }
  return image;
}

RgbImage Enlarge(const RgbImage& image, int scale) {
  if (scale == 1 || image.width == 0 || image.height == 0) return image;
  RgbImage large;
  if (scale < 1) return large;
  large.width = image.width * scale;
  large.height = image.height * scale;
  large.rgb.resize(static_cast<std::size_t>(large.width) * large.height * 3);
  const std::size_t rowBytes = static_cast<std::size_t>(large.width) * 3;
  for (int y = 0; y < image.height; ++y) {
    std::uint8_t* row = large.Pixel(0, y * scale);
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* source = image.Pixel(x, y);
      for (int i = 0; i < scale; ++i, row += 3) std::memcpy(row, source, 3);
    }
    for (int j = 1; j < scale; ++j) std::memcpy(large.Pixel(0, y * scale + j), large.Pixel(0, y * scale), rowBytes);
  }
  return large;
}

std::uint8_t MixComponent(std::uint8_t a, std::uint8_t b, MixMode mode) {
  if (mode == MixMode::Stored) return static_cast<std::uint8_t>((a + b + 1) / 2);
  return LinearMixComponent(a, b);
}

RgbImage Mix(const RgbImage& a, const RgbImage& b, MixMode mode) {
  if (mode == MixMode::Linear) return Mix(a, b, LinearMixTable());
  RgbImage mixed;
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return mixed;
  mixed.width = a.width;
  mixed.height = a.height;
  mixed.rgb.resize(a.rgb.size());
  for (std::size_t i = 0; i < a.rgb.size(); ++i) mixed.rgb[i] = static_cast<std::uint8_t>((a.rgb[i] + b.rgb[i] + 1) / 2);
  return mixed;
}

RgbImage Mix(const RgbImage& a, const RgbImage& b, const RgbImage& c, MixMode mode) {
  RgbImage mixed;
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size() || c.width != a.width ||
      c.height != a.height || c.rgb.size() != a.rgb.size()) {
    return mixed;
  }
  if (mode == MixMode::Stored) {
    mixed = a;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
      mixed.rgb[i] = static_cast<std::uint8_t>((a.rgb[i] + b.rgb[i] + c.rgb[i] + 1) / 3);
    }
    return mixed;
  }
  XrgbPicture pictures[] = {XrgbPicture(a), XrgbPicture(b), XrgbPicture(c)};
  XrgbPicture out(a);
  const FrameImage images[] = {pictures[0].Image(), pictures[1].Image(), pictures[2].Image()};
  MixPictures(images, out.Image());
  const FrameImage result = out.Image();
  return RgbFromXrgb(result.base, result.pitch, result.width, result.height);
}

RgbImage Mix(const RgbImage& a, const RgbImage& b, const MixTable& table) {
  RgbImage mixed;
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return mixed;
  mixed.width = a.width;
  mixed.height = a.height;
  mixed.rgb.resize(a.rgb.size());
  for (std::size_t i = 0; i < a.rgb.size(); ++i) mixed.rgb[i] = table[a.rgb[i] * 256 + b.rgb[i]];
  return mixed;
}

XrgbPicture::XrgbPicture(const RgbImage& image)
    : width(image.width), height(image.height), texels(image.rgb.size() / 3) {
  for (std::size_t i = 0; i < texels.size(); ++i) {
    const std::uint8_t* p = image.rgb.data() + 3 * i;
    texels[i] = 0xFF000000u | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
  }
}

namespace {

bool OneSize(const std::vector<const RgbImage*>& screens) {
  if (screens.empty()) return false;
  for (const RgbImage* s : screens) {
    if (s->width != screens[0]->width || s->height != screens[0]->height || s->rgb.empty()) return false;
  }
  return true;
}

}  // namespace

RgbImage FlickerMapImage(const std::vector<const RgbImage*>& screens, const RgbImage& mix) {
  if (!OneSize(screens) || mix.width != screens[0]->width || mix.height != screens[0]->height) return {};
  std::vector<XrgbPicture> pictures;
  for (const RgbImage* s : screens) pictures.emplace_back(*s);
  std::vector<FrameImage> images;
  for (XrgbPicture& p : pictures) images.push_back(p.Image());
  XrgbPicture mixed(mix), map(mix);
  DrawFlickerMap(images, mixed.Image(), map.Image());
  return RgbFromXrgb(reinterpret_cast<const std::uint8_t*>(map.texels.data()), map.width * 4, map.width, map.height);
}

FlickerScore FlickerScoreOf(const std::vector<const RgbImage*>& screens) {
  if (!OneSize(screens)) return {};
  std::vector<XrgbPicture> pictures;
  for (const RgbImage* s : screens) pictures.emplace_back(*s);
  std::vector<FrameImage> images;
  for (XrgbPicture& p : pictures) images.push_back(p.Image());
  return ScoreFlicker(images);
}
