#include "tools/render/png_output.h"

#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "platform/rtl/ErrorLines.h"

namespace {

constexpr std::uint8_t kFilterNone = 0, kFilterUp = 2;
// Measured on the render benchmark: libdeflate's level 1 compresses its drawn pictures and noise
// about half again as fast as zlib's level 1 (itself five to fifteen times faster than libpng's
// default of level 6), to within a twentieth of its size, and faster than its other levels; on
// frames, whose rows repeat (scaled, and the margins), level 2 is half again as fast as level 1
// and levels 3 and up slower again.
constexpr int kLevelUnrepeated = 1, kLevelRepeated = 2;
// A run keeps the buffers of a picture up to this size for the next one, on each thread; a
// larger one's are given back at once, so that a run of large pictures holds no more than one.
constexpr std::size_t kKeptBytes = std::size_t{32} << 20;
// IDAT chunks of at most this much, as libpng writes them: a reader that takes a chunk whole
// takes little at a time.
constexpr std::size_t kChunkBytes = 8192;

struct FreeCompressor {
  void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// One thread's compressor and buffers, made for its first picture and used again for each after.
struct Encoder {
  std::unique_ptr<libdeflate_compressor, FreeCompressor> unrepeated, repeated;
  std::unique_ptr<std::uint8_t[]> rows, packed;
  std::size_t rowsSize = 0, packedSize = 0;

  // Space for size bytes, not cleared: every byte is written before it is read.
  static std::uint8_t* Room(std::unique_ptr<std::uint8_t[]>& buffer, std::size_t& held, std::size_t size) {
    if (held < size) {
      buffer.reset();
      buffer.reset(new std::uint8_t[size]);
      held = size;
    }
    return buffer.get();
  }
  void Release() {
    if (rowsSize > kKeptBytes) {
      rows.reset();
      rowsSize = 0;
    }
    if (packedSize > kKeptBytes) {
      packed.reset();
      packedSize = 0;
    }
  }
};

// Each row as PNG stores it, its filter byte first. A row that repeats the one above (a zoomed or
// scaled picture, a frame's margins) is all zeros under Up; any other is stored unfiltered, which
// measured faster than Sub at level 1 on drawn pictures and on noise, for files a third larger.
// Says whether any row repeats.
bool FilterRows(const RgbImage& image, std::uint8_t* out) {
  const std::size_t row = static_cast<std::size_t>(image.width) * 3;
  const std::uint8_t* above = nullptr;
  bool repeats = false;
  for (int y = 0; y < image.height; ++y, out += row + 1) {
    const std::uint8_t* pixels = image.rgb.data() + static_cast<std::size_t>(y) * row;
    if (above != nullptr && std::memcmp(pixels, above, row) == 0) {
      out[0] = kFilterUp;
      std::memset(out + 1, 0, row);
      repeats = true;
    } else {
      out[0] = kFilterNone;
      std::memcpy(out + 1, pixels, row);
    }
    above = pixels;
  }
  return repeats;
}

// Length, type, data and the CRC of type and data.
bool PutChunk(std::FILE* file, const char* type, const std::uint8_t* data, std::size_t size) {
  std::uint8_t head[8], tail[4];
  PutBe32(head, static_cast<std::uint32_t>(size));
  std::memcpy(head + 4, type, 4);
  PutBe32(tail, PngChunkCrc(type, data, size));
  return std::fwrite(head, 1, sizeof head, file) == sizeof head &&
         (size == 0 || std::fwrite(data, 1, size, file) == size) && std::fwrite(tail, 1, sizeof tail, file) == sizeof tail;
}

}  // namespace

void PutBe32(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 24);
  at[1] = static_cast<std::uint8_t>(value >> 16);
  at[2] = static_cast<std::uint8_t>(value >> 8);
  at[3] = static_cast<std::uint8_t>(value);
}

std::uint32_t PngChunkCrc(const char* type, const std::uint8_t* data, std::size_t size) {
  const std::uint32_t crc = libdeflate_crc32(0, type, 4);
  return size > 0 ? libdeflate_crc32(crc, data, size) : crc;
}

bool WritePng(std::FILE* file, const RgbImage& image, std::string* reason) {
  if (image.width <= 0 || image.height <= 0 || image.rgb.size() < static_cast<std::size_t>(image.width) * image.height * 3) {
    *reason = "the picture is empty";
    return false;
  }
  thread_local Encoder encoder;
  if (!encoder.unrepeated) encoder.unrepeated.reset(libdeflate_alloc_compressor(kLevelUnrepeated));
  if (!encoder.repeated) encoder.repeated.reset(libdeflate_alloc_compressor(kLevelRepeated));
  const std::size_t rowsSize = (static_cast<std::size_t>(image.width) * 3 + 1) * static_cast<std::size_t>(image.height);
  std::uint8_t* rows = nullptr;
  std::uint8_t* packed = nullptr;
  std::size_t packedSize = 0;
  try {
    if (encoder.unrepeated && encoder.repeated) {
      rows = Encoder::Room(encoder.rows, encoder.rowsSize, rowsSize);
      packedSize = std::max(libdeflate_zlib_compress_bound(encoder.unrepeated.get(), rowsSize),
                            libdeflate_zlib_compress_bound(encoder.repeated.get(), rowsSize));
      packed = Encoder::Room(encoder.packed, encoder.packedSize, packedSize);
    }
  } catch (const std::bad_alloc&) {
    encoder.Release();
    rows = nullptr;
  }
  if (rows == nullptr || packed == nullptr) {
    *reason = "not enough memory";
    return false;
  }
  libdeflate_compressor* compressor = FilterRows(image, rows) ? encoder.repeated.get() : encoder.unrepeated.get();
  const std::size_t size = libdeflate_zlib_compress(compressor, rows, rowsSize, packed, packedSize);

  std::uint8_t header[13];
  PutBe32(header, static_cast<std::uint32_t>(image.width));
  PutBe32(header + 4, static_cast<std::uint32_t>(image.height));
  header[8] = 8;   // bits per component
  header[9] = 2;   // RGB
  header[10] = 0;  // deflate
  header[11] = 0;  // the five filters, chosen per row
  header[12] = 0;  // not interlaced
  errno = 0;
  bool written = size > 0 && std::fwrite(kPngSignature, 1, sizeof kPngSignature, file) == sizeof kPngSignature &&
                 PutChunk(file, "IHDR", header, sizeof header);
  for (std::size_t at = 0; written && at < size; at += kChunkBytes)
    written = PutChunk(file, "IDAT", packed + at, size - at < kChunkBytes ? size - at : kChunkBytes);
  written = written && PutChunk(file, "IEND", nullptr, 0) && std::fflush(file) == 0 && !std::ferror(file);
  const int writeErrno = errno;
  encoder.Release();
  if (written) return true;
  *reason = size == 0 ? "the picture cannot be compressed" : writeErrno != 0 ? std::strerror(writeErrno) : "the file cannot be written";
  return false;
}

OutputFile PngFile(const std::string& path, const RgbImage& image) {
  return {path, [&image](std::FILE* file, std::string* reason) { return WritePng(file, image, reason); }};
}

bool WritePngFiles(const std::vector<PngOutput>& outputs, std::string* error) {
  std::vector<OutputFile> files;
  for (const PngOutput& output : outputs) {
    if (output.image == nullptr || output.image->width <= 0 || output.image->height <= 0) {
      *error = "cannot write " + QuotedPath(output.path) + ": the picture is empty";
      return false;
    }
    files.push_back(PngFile(output.path, *output.image));
  }
  return WriteOutputFiles(files, error);
}
