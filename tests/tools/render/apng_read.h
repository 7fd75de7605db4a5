// Reads an animated PNG back chunk by chunk, on its own: the chunks and their CRCs, the
// animation's control chunks, and each frame's pixels inflated with zlib and unfiltered here, so
// that the writer under test is checked by nothing it shares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/render/rgb_image.h"

struct ApngFrameRead {
  std::uint32_t width = 0, height = 0, x = 0, y = 0;
  std::uint16_t delayNumerator = 0, delayDenominator = 0;
  std::uint8_t dispose = 0, blend = 0;
  RgbImage image;
};

struct ApngRead {
  std::uint32_t width = 0, height = 0;
  std::uint32_t frameCount = 0;  // as acTL states it
  std::uint32_t plays = 0;       // 0: forever
  bool firstFrameIsDefaultImage = false;  // a fcTL comes before the IDAT chunks
  std::vector<std::string> chunkTypes;    // in file order
  std::vector<ApngFrameRead> frames;
};

// False with the reason for anything the format does not allow or this reader does not read: a
// bad CRC, sequence numbers that do not count up from 0, a frame count that acTL does not state,
// anything but 8-bit RGB without interlace, image data that does not inflate to whole rows.
bool ReadApng(const std::string& path, ApngRead* apng, std::string* error);
