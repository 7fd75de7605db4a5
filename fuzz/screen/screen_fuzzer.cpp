// Two screen files of any length and content, and random settings: ReadScreenFile keeps exactly
// the file's first bytes, and BuildFramePair writes every texel of the picture as the reference
// rules say and not one byte outside it, with padding after each row and guard bytes around
// the target.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/support/scratch.h"
#include "platform/rtl/SysUtils.h"
#include "screen/frame_pair.h"
#include "screen/screen_file.h"
#include "screen/settings.h"

namespace {

constexpr std::uint8_t kGuard = 0xA5;
constexpr std::size_t kGuardBytes = 64;
constexpr std::size_t kSettingsBytes = 12;

enum class Shape { Exact, OneColumnShort, OneRowShort, NullBase };

ScreenImage ReadChecked(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
  fuzz::WriteWhole(path, bytes, size);
  ScreenImage image;
  try {
    image = ReadScreenFile(path);
  } catch (const EInOutError& error) {
    std::fprintf(stderr, "%s\n", error.Message.c_str());
    fuzz::Fail("a readable regular file raised an I/O error");
  }
  const std::size_t kept = std::min(size, kScreenImageSize);
  if (std::memcmp(image.bytes.data(), bytes, kept) != 0) fuzz::Fail("screen image differs from the file");
  for (std::size_t i = kept; i < kScreenImageSize; ++i) {
    if (image.bytes[i] != 0) fuzz::Fail("screen image not zero beyond a short file");
  }
  return image;
}

// The rules, one pixel at a time: the line's source, its bitmap and attribute bytes in the
// Spectrum's interleaved layout, ink or paper, each component 0 or its half's level.
std::uint32_t ReferenceTexel(Picture picture, const ScreenImage& s0, const ScreenImage& s1,
                             const ViewerSettings& settings, int x, int y) {
  bool second = false;
  switch (settings.blinkmode) {
    case 1: second = (y & 1) != 0; break;
    case 2: second = (y & 2) != 0; break;
    default: break;
  }
  if (picture == Picture::B) second = !second;
  const ScreenImage& source = second ? s1 : s0;
  const int c = x / 8;
  const std::uint8_t pixels = source.bytes[static_cast<std::size_t>(17 + 2048 * (y / 64) + 256 * (y % 8) + 32 * ((y % 64) / 8) + c)];
  const std::uint8_t attribute = source.bytes[static_cast<std::size_t>(6161 + 32 * (y / 8) + c)];
  const bool ink = (pixels & (0x80 >> (x % 8))) != 0;
  const int colour = ink ? (attribute & 7) : ((attribute >> 3) & 7);
  const std::uint32_t level = (attribute & 0x40) != 0 ? settings.gamma_bright_on : settings.gamma_bright_off;
  const std::uint32_t red = (colour & 2) != 0 ? level : 0;
  const std::uint32_t green = (colour & 4) != 0 ? level : 0;
  const std::uint32_t blue = (colour & 1) != 0 ? level : 0;
  return 0xFF000000u | red << 16 | green << 8 | blue;
}

void CheckPicture(Picture picture, const ScreenImage& s0, const ScreenImage& s1, const ViewerSettings& settings,
                  const ColourTables& tables, Shape shape, std::size_t padding) {
  const int n = settings.texturemode;
  const int width = 256 * n;
  const int height = 192 * n;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  const std::size_t pitch = rowBytes + padding;
  // An empty picture still gets a block of memory, so "nothing written" is observable.
  const std::size_t rows = height > 0 ? static_cast<std::size_t>(height) : 4;
  const std::size_t body = std::max<std::size_t>(rows * pitch, 256);
  std::vector<std::uint8_t> memory(kGuardBytes + body + kGuardBytes, kGuard);

  FrameImage target;
  target.base = shape == Shape::NullBase ? nullptr : memory.data() + kGuardBytes;
  target.pitch = static_cast<std::ptrdiff_t>(pitch);
  target.width = width - (shape == Shape::OneColumnShort ? 1 : 0);
  target.height = height - (shape == Shape::OneRowShort ? 1 : 0);
  BuildFramePair(picture, s0, s1, settings, tables, target);

  const bool written = n > 0 && shape == Shape::Exact;
  if (!written) {
    if (std::any_of(memory.begin(), memory.end(), [](std::uint8_t b) { return b != kGuard; })) {
      fuzz::Fail("a target too small for the picture, or N = 0, was written");
    }
    return;
  }
  for (std::size_t i = 0; i < kGuardBytes; ++i) {
    if (memory[i] != kGuard || memory[kGuardBytes + rows * pitch + i] != kGuard) {
      fuzz::Fail("guard bytes around the target were written");
    }
  }
  std::vector<std::uint32_t> expected(static_cast<std::size_t>(width));
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 256; ++x) {
      std::fill_n(expected.begin() + x * n, n, ReferenceTexel(picture, s0, s1, settings, x, y));
    }
    for (int j = 0; j < n; ++j) {
      const std::uint8_t* row = memory.data() + kGuardBytes + static_cast<std::size_t>(y * n + j) * pitch;
      if (std::memcmp(row, expected.data(), rowBytes) != 0) {
        std::fprintf(stderr, "picture %c, N %d, blinkmode %d, line %d, block row %d\n",
                     picture == Picture::A ? 'A' : 'B', n, settings.blinkmode, y, j);
        fuzz::Fail("texels differ from the reference");
      }
      if (std::any_of(row + rowBytes, row + pitch, [](std::uint8_t b) { return b != kGuard; })) {
        fuzz::Fail("pitch padding after a row was written");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kSettingsBytes) return 0;
  ViewerSettings settings;
  // Scales above 8 cost up to hundreds of megabytes per run, so one run in 32 reaches them.
  settings.texturemode = static_cast<std::uint8_t>(data[0] < 0xF8 ? data[0] % 9 : 9 + (data[0] - 0xF8) * 3 + data[9] / 4 % 3);
  settings.blinkmode = data[1];
  settings.gamma_bright_on = data[2];
  settings.gamma_bright_off = data[3];
  settings.filter = data[4];
  settings.frequency = data[5];
  settings.width = static_cast<std::uint16_t>(data[6] << 8 | data[7]);
  const std::size_t padding = static_cast<std::size_t>(data[8] % 17) * 4;
  const auto shape = static_cast<Shape>(data[9] % 4);
  const std::size_t rest = size - kSettingsBytes;
  const std::size_t split = rest == 0 ? 0 : static_cast<std::size_t>(data[10] << 8 | data[11]) % (rest + 1);

  const std::string folder = fuzz::ScratchFolder().string() + "/";
  const std::uint8_t* files = data + kSettingsBytes;
  const ScreenImage s0 = ReadChecked(folder + "texture0.$c", files, split);
  const ScreenImage s1 = ReadChecked(folder + "texture1.$c", files + split, rest - split);

  const ColourTables tables = BuildColourTables(settings);
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t level = i >= 8 ? settings.gamma_bright_on : settings.gamma_bright_off;
    const std::uint32_t want = 0xFF000000u | ((i & 2) ? level << 16 : 0) | ((i & 4) ? level << 8 : 0) | ((i & 1) ? level : 0);
    if (XrgbColour(tables, i) != want) fuzz::Fail("colour table entry differs from the reference");
  }
  CheckPicture(Picture::A, s0, s1, settings, tables, shape, padding);
  CheckPicture(Picture::B, s0, s1, settings, tables, shape, padding);
  return 0;
}
