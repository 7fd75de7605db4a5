// Screen files: a 17-byte Hobeta header followed by a ZX Spectrum screen memory image.
//
// The bitmap is 192 lines of 32 bytes, most significant bit leftmost, in the ULA's interleaved
// order: three thirds of 64 lines; inside a third the first line of each of the eight character
// rows comes first, then the second line of each, and so on. That is
//   17 + 2048·(y / 64) + 256·(y % 8) + 32·((y % 64) / 8) + c.
// The 768 attribute bytes follow, one per 8×8 cell: bits 0-2 ink, 3-5 paper, 6 BRIGHT,
// 7 FLASH (which the viewer ignores).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::size_t kScreenHeaderSize = 17;
inline constexpr std::size_t kScreenBitmapOffset = kScreenHeaderSize;
inline constexpr std::size_t kScreenAttributeOffset = kScreenBitmapOffset + 6144;
inline constexpr std::size_t kScreenImageSize = 6929;

// The first kScreenImageSize bytes of a screen file, header included; zero beyond a short file.
struct ScreenImage {
  std::array<std::uint8_t, kScreenImageSize> bytes{};
};

// Reads up to kScreenImageSize bytes of the file. A missing file, a folder in its place or a
// read error raises EInOutError naming the file and the reason. The file is opened read-only.
ScreenImage ReadScreenFile(const std::string& path);

// Offsets into ScreenImage::bytes of the bitmap and attribute bytes of line y (0-191) and byte
// column c (0-31).
std::size_t BitmapOffset(int y, int c);
std::size_t AttributeOffset(int y, int c);

// Palette indices 0-15 (8-15 are the BRIGHT versions) of an attribute's ink and paper.
int InkIndex(std::uint8_t attribute);
int PaperIndex(std::uint8_t attribute);
