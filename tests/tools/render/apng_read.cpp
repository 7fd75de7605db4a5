#include "tests/tools/render/apng_read.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

std::uint32_t Be32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | std::uint32_t{at[3]};
}

std::uint16_t Be16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] << 8 | at[1]); }

bool Inflate(const std::vector<std::uint8_t>& compressed, std::size_t expected, std::vector<std::uint8_t>* raw) {
  raw->assign(expected + 1, 0);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = raw->data();
  stream.avail_out = static_cast<uInt>(raw->size());
  const int result = inflate(&stream, Z_FINISH);
  const std::size_t produced = raw->size() - stream.avail_out;
  inflateEnd(&stream);
  raw->resize(produced);
  return result == Z_STREAM_END && produced == expected;
}

int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes the five PNG row filters of 3-byte pixels.
bool Unfilter(const std::vector<std::uint8_t>& raw, std::uint32_t width, std::uint32_t height, RgbImage* image) {
  const std::size_t stride = std::size_t{width} * 3;
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->rgb.assign(stride * height, 0);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    const std::uint8_t* in = &raw[y * (stride + 1) + 1];
    std::uint8_t* row = &image->rgb[y * stride];
    const std::uint8_t* up = y > 0 ? row - stride : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      const int a = i >= 3 ? row[i - 3] : 0;
      const int b = up != nullptr ? up[i] : 0;
      const int c = i >= 3 && up != nullptr ? up[i - 3] : 0;
      int predicted = 0;
      switch (filter) {
        case 0: predicted = 0; break;
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: predicted = Paeth(a, b, c); break;
        default: return false;
      }
      row[i] = static_cast<std::uint8_t>(in[i] + predicted);
    }
  }
  return true;
}

bool Fail(std::string* error, const std::string& reason) {
  *error = reason;
  return false;
}

}  // namespace

bool ReadApng(const std::string& path, ApngRead* apng, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return Fail(error, "no PNG signature");

  ApngRead read;
  std::uint32_t nextSequence = 0;
  bool sawIdat = false, sawEnd = false;
  std::vector<std::vector<std::uint8_t>> compressed;  // per frame
  for (std::size_t at = 8; at < bytes.size();) {
    if (sawEnd) return Fail(error, "bytes after IEND");
    if (bytes.size() - at < 12) return Fail(error, "a cut chunk at " + std::to_string(at));
    const std::uint32_t length = Be32(&bytes[at]);
    if (length > bytes.size() - at - 12) return Fail(error, "a chunk longer than the file at " + std::to_string(at));
    const std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
    const std::uint8_t* data = &bytes[at + 8];
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), &bytes[at + 4], length + 4);
    if (Be32(data + length) != static_cast<std::uint32_t>(crc)) return Fail(error, "a bad CRC on " + type);
    read.chunkTypes.push_back(type);
    at += 12 + length;

    if (type == "IHDR") {
      if (length != 13) return Fail(error, "IHDR of " + std::to_string(length) + " bytes");
      read.width = Be32(data);
      read.height = Be32(data + 4);
      if (data[8] != 8 || data[9] != 2 || data[12] != 0) return Fail(error, "not 8-bit RGB without interlace");
    } else if (type == "acTL") {
      if (length != 8) return Fail(error, "acTL of " + std::to_string(length) + " bytes");
      read.frameCount = Be32(data);
      read.plays = Be32(data + 4);
    } else if (type == "fcTL") {
      if (length != 26) return Fail(error, "fcTL of " + std::to_string(length) + " bytes");
      if (Be32(data) != nextSequence++) return Fail(error, "fcTL out of sequence");
      ApngFrameRead frame;
      frame.width = Be32(data + 4);
      frame.height = Be32(data + 8);
      frame.x = Be32(data + 12);
      frame.y = Be32(data + 16);
      frame.delayNumerator = Be16(data + 20);
      frame.delayDenominator = Be16(data + 22);
      frame.dispose = data[24];
      frame.blend = data[25];
      if (!sawIdat && read.frames.empty()) read.firstFrameIsDefaultImage = true;
      read.frames.push_back(frame);
      compressed.emplace_back();
    } else if (type == "IDAT") {
      if (read.frames.size() > 1) return Fail(error, "IDAT after the second fcTL");
      sawIdat = true;
      if (read.firstFrameIsDefaultImage) compressed.front().insert(compressed.front().end(), data, data + length);
    } else if (type == "fdAT") {
      if (length < 4) return Fail(error, "fdAT without a sequence number");
      if (read.frames.empty() || !sawIdat) return Fail(error, "fdAT before the default image");
      if (Be32(data) != nextSequence++) return Fail(error, "fdAT out of sequence");
      compressed.back().insert(compressed.back().end(), data + 4, data + length);
    } else if (type == "IEND") {
      sawEnd = true;
    }
  }
  if (!sawEnd) return Fail(error, "no IEND");
  if (read.frames.size() != read.frameCount)
    return Fail(error, "acTL states " + std::to_string(read.frameCount) + " frames, the file has " +
                           std::to_string(read.frames.size()));
  for (std::size_t i = 0; i < read.frames.size(); ++i) {
    ApngFrameRead& frame = read.frames[i];
    if (frame.x + frame.width > read.width || frame.y + frame.height > read.height)
      return Fail(error, "frame " + std::to_string(i) + " reaches past the image");
    std::vector<std::uint8_t> raw;
    if (!Inflate(compressed[i], (std::size_t{frame.width} * 3 + 1) * frame.height, &raw))
      return Fail(error, "frame " + std::to_string(i) + " does not inflate to whole rows");
    if (!Unfilter(raw, frame.width, frame.height, &frame.image))
      return Fail(error, "frame " + std::to_string(i) + " has an unknown row filter");
  }
  *apng = std::move(read);
  return true;
}
