// PNG files that appear whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/render/output_files.h"
#include "tools/render/rgb_image.h"

struct PngOutput {
  std::string path;
  const RgbImage* image = nullptr;
};

// What every PNG file starts with.
inline constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The four bytes of value at `at`, most significant first, as PNG stores its numbers.
void PutBe32(std::uint8_t* at, std::uint32_t value);
// The CRC a chunk ends with: of its four-letter type and its data, not its length.
std::uint32_t PngChunkCrc(const char* type, const std::uint8_t* data, std::size_t size);

// Writes the image to file as an 8-bit RGB PNG, its rows filtered and compressed in memory and
// written in one go; false with the reason (no memory, or that of a failed write underneath).
bool WritePng(std::FILE* file, const RgbImage& image, std::string* reason);

// The image as one of the files WriteOutputFiles puts in place; image must outlive it.
OutputFile PngFile(const std::string& path, const RgbImage& image);

// Writes every image as an 8-bit RGB PNG through WriteOutputFiles: all of them or none. An empty
// image is refused before anything is written.
bool WritePngFiles(const std::vector<PngOutput>& outputs, std::string* error);
