// The pictures of one 256 × 192 canvas beyond the plain screen: .scr of every size, multicolour
// files, attribute-only pictures and the two-screen attribute files.
#include <algorithm>
#include <array>

#include "pictures/parse_support.h"
#include "pictures/picture_formats.h"

namespace {

using parse::kBitmapBytes;
using parse::kScreenBytes;
using parse::Parsed;
using parse::PlainPlanes;
using parse::Refused;
using parse::WrongSize;

constexpr std::size_t kPaletteBytes = 64;
constexpr std::size_t kHiColourBytes = 2 * kBitmapBytes;  // 12288
constexpr int kColumns = 32;
constexpr int kLines = 192;
constexpr std::uint8_t kBrightWhiteOnBlack = 0x47;
constexpr std::array<std::uint8_t, 7> kHlrSignature = {0x76, 0xAF, 0xD3, 0xFE, 0x21, 0x00, 0x58};
constexpr std::size_t kHlrBytes = 1628, kHlrPattern = 84, kHlrAttributes = 92;
constexpr std::size_t kStlBytes = 3072;

// A bitmap with attribute rows of cellHeight lines in plain order after it.
ScreenPlanes Multicolour(std::span<const std::uint8_t> bytes, int cellHeight, ByteOrder bitmapOrder) {
  ScreenPlanes planes;
  planes.bitmapOrder = bitmapOrder;
  std::copy_n(bytes.begin(), kBitmapBytes, planes.bitmap.begin());
  planes.cellHeight = cellHeight;
  planes.attributes.assign(bytes.begin() + kBitmapBytes,
                           bytes.begin() + static_cast<std::ptrdiff_t>(kBitmapBytes + kColumns * (kLines / cellHeight)));
  return planes;
}

// Timex hi-colour: one attribute per 8×1 cell, at the offset of the bitmap byte it colours.
ScreenPlanes HiColour(std::span<const std::uint8_t> bytes) {
  ScreenPlanes planes = Multicolour(bytes, 1, ByteOrder::Interleaved);
  planes.attributeOrder = ByteOrder::Interleaved;
  return planes;
}

ScreenPlanes WithPalette(ScreenPlanes planes, std::span<const std::uint8_t> palette) {
  planes.palette.assign(palette.begin(), palette.begin() + kPaletteBytes);
  return planes;
}

// Every cell shows one 8-pixel line pattern per line, the same in every column.
std::vector<std::uint8_t> PatternBitmap(const std::array<std::uint8_t, 8>& pattern) {
  std::vector<std::uint8_t> bitmap(kBitmapBytes);
  for (int y = 0; y < kLines; ++y) {
    std::fill_n(bitmap.begin() + kColumns * y, kColumns, pattern[static_cast<std::size_t>(y % 8)]);
  }
  return bitmap;
}

// A screen of plain 8×8 attributes over a pattern laid out line by line.
ScreenPlanes AttributesOver(const std::vector<std::uint8_t>& bitmap, std::span<const std::uint8_t> attributes) {
  ScreenPlanes planes;
  planes.bitmap = bitmap;
  planes.bitmapOrder = ByteOrder::Linear;
  planes.attributes.assign(attributes.begin(), attributes.begin() + parse::kPlainAttributeBytes);
  return planes;
}

}  // namespace

ParsedPicture ParseScreen(std::span<const std::uint8_t> bytes) {
  switch (bytes.size()) {
    case kScreenBytes:
    case kScreenBytes + 1: return Parsed({PlainPlanes(bytes)});
    case kBitmapBytes: return Parsed({MonochromePlanes(bytes, kBrightWhiteOnBlack)});
    case kScreenBytes + kPaletteBytes: return Parsed({WithPalette(PlainPlanes(bytes), bytes.subspan(kScreenBytes))});
    case kHiColourBytes: return Parsed({HiColour(bytes)});
    case kHiColourBytes + 1: return parse::HiResScreen(bytes);
    case kHiColourBytes + kPaletteBytes: return Parsed({WithPalette(HiColour(bytes), bytes.subspan(kHiColourBytes))});
    default: break;
  }
  return Refused(std::to_string(bytes.size()) + " bytes where a .scr has 6144, 6912, 6913, 6976, 12288, 12289 or 12352");
}

ParsedPicture ParseMlt(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kHiColourBytes) return WrongSize(bytes.size(), "an .mlt", kHiColourBytes);
  return Parsed({Multicolour(bytes, 1, ByteOrder::Interleaved)});
}

ParsedPicture ParseMc(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kHiColourBytes) return WrongSize(bytes.size(), "an .mc", kHiColourBytes);
  return Parsed({Multicolour(bytes, 1, ByteOrder::Linear)});
}

ParsedPicture ParseIfl(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kSize = kBitmapBytes + kColumns * kLines / 2;
  if (bytes.size() != kSize) return WrongSize(bytes.size(), "an .ifl", kSize);
  return Parsed({Multicolour(bytes, 2, ByteOrder::Interleaved)});
}

ParsedPicture ParseMc4(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kSize = kBitmapBytes + kColumns * kLines / 4;
  if (bytes.size() != kSize) return WrongSize(bytes.size(), "an .mc4", kSize);
  return Parsed({Multicolour(bytes, 4, ByteOrder::Interleaved)});
}

ParsedPicture ParseAttributes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != parse::kPlainAttributeBytes) {
    return WrongSize(bytes.size(), "an attribute picture (.atr, .53c)", parse::kPlainAttributeBytes);
  }
  // The checkerboard: on even lines the odd pixels are set, on odd lines the even ones.
  static const std::vector<std::uint8_t> kChecks = PatternBitmap({0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA});
  return Parsed({AttributesOver(kChecks, bytes)});
}

bool HasHlrSignature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kHlrSignature.size() && std::equal(kHlrSignature.begin(), kHlrSignature.end(), bytes.begin());
}

ParsedPicture ParseHlr(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kHlrBytes) return WrongSize(bytes.size(), "an .hlr", kHlrBytes);
  if (!HasHlrSignature(bytes)) return Refused("no .hlr signature (76 AF D3 FE 21 00 58) at its start");
  std::array<std::uint8_t, 8> pattern{};
  std::copy_n(bytes.begin() + kHlrPattern, pattern.size(), pattern.begin());
  const std::vector<std::uint8_t> bitmap = PatternBitmap(pattern);
  return Parsed({AttributesOver(bitmap, bytes.subspan(kHlrAttributes)),
                  AttributesOver(bitmap, bytes.subspan(kHlrAttributes + parse::kPlainAttributeBytes))});
}

// Each byte colours two 4×4 blocks side by side: its left four pixels paper (bits 3-5), its
// right four ink (bits 0-2), bit 6 bright. Block row r, 8-pixel column c of screen f is byte
// 64r + 4(c / 2) + 2f + c % 2, so cells 8 × 4 with the bitmap 0x0F everywhere show them.
ParsedPicture ParseStl(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kStlBytes) return WrongSize(bytes.size(), "an .stl", kStlBytes);
  std::vector<ScreenPlanes> screens(2);
  for (std::size_t f = 0; f < 2; ++f) {
    ScreenPlanes& screen = screens[f];
    std::fill(screen.bitmap.begin(), screen.bitmap.end(), std::uint8_t{0x0F});
    screen.cellHeight = 4;
    screen.attributes.resize(kColumns * kLines / 4);
    for (std::size_t r = 0; r < kLines / 4; ++r) {
      for (std::size_t c = 0; c < kColumns; ++c) {
        screen.attributes[kColumns * r + c] = bytes[64 * r + 4 * (c / 2) + 2 * f + c % 2] & 0x7F;
      }
    }
  }
  return Parsed(std::move(screens));
}
