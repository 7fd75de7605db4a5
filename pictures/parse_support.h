// What the picture parsers share: refusals with their reason, and a plain screen's planes.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "pictures/picture_formats.h"

namespace parse {

inline constexpr std::size_t kBitmapBytes = 6144;
inline constexpr std::size_t kPlainAttributeBytes = 768;
inline constexpr std::size_t kScreenBytes = kBitmapBytes + kPlainAttributeBytes;  // 6912

ParsedPicture Refused(std::string problem);
// "N bytes where WHAT has EXPECTED".
ParsedPicture WrongSize(std::size_t size, std::string_view what, std::size_t expected);
// The first 6912 bytes: a bitmap in the screen's order and 768 attributes of 8×8 cells.
ScreenPlanes PlainPlanes(std::span<const std::uint8_t> screen);
// A parsed picture of those screens on the 256 × 192 canvas.
ParsedPicture Parsed(std::vector<ScreenPlanes> screens);

// A Timex hi-res screen of 12289 bytes on its 512 × 384 canvas.
ParsedPicture HiResScreen(std::span<const std::uint8_t> bytes);

int LittleEndian16(std::span<const std::uint8_t> bytes, std::size_t at);

}  // namespace parse
