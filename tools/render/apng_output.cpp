#include "tools/render/apng_output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "tools/render/png_output.h"

namespace {

struct Chunk {
  std::string type;
  std::vector<std::uint8_t> data;
};

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t bytes[4];
  ::PutBe32(bytes, value);
  out.insert(out.end(), bytes, bytes + 4);
}

void PutBe16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

std::uint32_t Be32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | std::uint32_t{at[3]};
}

void PutChunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data) {
  PutBe32(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  PutBe32(out, PngChunkCrc(type.data(), data.data(), data.size()));
}

// The chunks of the PNG that WritePng makes of the image, in order, without the signature.
bool EncodeChunks(const RgbImage& image, std::vector<Chunk>* chunks, std::string* reason) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* memory = open_memstream(&buffer, &size);
  if (memory == nullptr) {
    *reason = std::strerror(errno);
    return false;
  }
  const bool written = WritePng(memory, image, reason);
  std::fclose(memory);
  const std::vector<std::uint8_t> bytes(buffer, buffer + (written ? size : 0));
  std::free(buffer);
  if (!written) return false;
  for (std::size_t at = sizeof kPngSignature; at + 12 <= bytes.size();) {
    const std::uint32_t length = Be32(&bytes[at]);
    if (length > bytes.size() - at - 12) break;
    const auto* data = &bytes[at + 8];
    chunks->push_back({std::string(reinterpret_cast<const char*>(&bytes[at + 4]), 4), {data, data + length}});
    at += 12 + length;
  }
  return true;
}

std::vector<std::uint8_t> FrameControl(std::uint32_t sequence, const RgbImage& image, const AnimationFrame& frame) {
  std::vector<std::uint8_t> data;
  PutBe32(data, sequence);
  PutBe32(data, static_cast<std::uint32_t>(image.width));
  PutBe32(data, static_cast<std::uint32_t>(image.height));
  PutBe32(data, 0);  // x offset
  PutBe32(data, 0);  // y offset
  PutBe16(data, frame.delayNumerator);
  PutBe16(data, frame.delayDenominator);
  data.push_back(0);  // APNG_DISPOSE_OP_NONE
  data.push_back(0);  // APNG_BLEND_OP_SOURCE
  return data;
}

}  // namespace

std::vector<AnimationFrame> ViewerCycle(const RgbImage& a, const RgbImage& b, int frequency, int hold) {
  if (frequency <= 0) return {};
  const auto refreshes = static_cast<std::uint16_t>(hold < 1 ? 1 : hold);
  const auto rate = static_cast<std::uint16_t>(frequency);
  return {{&a, refreshes, rate}, {&b, refreshes, rate}};
}

std::vector<AnimationFrame> ViewerCycle(const RgbImage& a, const RgbImage& b, const RgbImage& c, int frequency,
                                       int hold) {
  std::vector<AnimationFrame> cycle = ViewerCycle(a, b, frequency, hold);
  if (!cycle.empty()) cycle.push_back({&c, cycle[0].delayNumerator, cycle[0].delayDenominator});
  return cycle;
}

bool EncodeAnimatedPng(const std::vector<AnimationFrame>& frames, std::vector<std::uint8_t>* apng,
                       std::string* reason) {
  if (frames.empty()) {
    *reason = "the animation has no frame";
    return false;
  }
  const RgbImage& first = *frames.front().image;
  for (const AnimationFrame& frame : frames) {
    if (frame.image == nullptr || frame.image->width <= 0 || frame.image->height <= 0) {
      *reason = "a frame of the animation is empty";
      return false;
    }
    if (frame.image->width != first.width || frame.image->height != first.height) {
      *reason = "the frames of the animation differ in size";
      return false;
    }
    if (frame.delayDenominator == 0) {
      *reason = "a frame of the animation has no duration";
      return false;
    }
  }

  std::vector<std::uint8_t> out(std::begin(kPngSignature), std::end(kPngSignature));
  std::uint32_t sequence = 0;
  for (std::size_t index = 0; index < frames.size(); ++index) {
    std::vector<Chunk> chunks;
    if (!EncodeChunks(*frames[index].image, &chunks, reason)) return false;
    bool controlWritten = false;
    for (const Chunk& chunk : chunks) {
      if (chunk.type == "IDAT") {
        if (!controlWritten) {
          PutChunk(out, "fcTL", FrameControl(sequence++, first, frames[index]));
          controlWritten = true;
        }
        if (index == 0) {
          PutChunk(out, "IDAT", chunk.data);
        } else {
          std::vector<std::uint8_t> data;
          PutBe32(data, sequence++);
          data.insert(data.end(), chunk.data.begin(), chunk.data.end());
          PutChunk(out, "fdAT", data);
        }
      } else if (index == 0 && chunk.type != "IEND") {
        // acTL goes right after the header.
        PutChunk(out, chunk.type, chunk.data);
        if (chunk.type == "IHDR") {
          std::vector<std::uint8_t> control;
          PutBe32(control, static_cast<std::uint32_t>(frames.size()));
          PutBe32(control, 0);  // plays: 0 loops forever
          PutChunk(out, "acTL", control);
        }
      }
    }
  }
  PutChunk(out, "IEND", {});
  *apng = std::move(out);
  return true;
}

OutputFile AnimationFile(const std::string& path, const std::vector<AnimationFrame>& frames) {
  return {path, [&frames](std::FILE* file, std::string* reason) {
            std::vector<std::uint8_t> bytes;
            if (!EncodeAnimatedPng(frames, &bytes, reason)) return false;
            if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
              *reason = std::strerror(errno != 0 ? errno : EIO);
              return false;
            }
            return true;
          }};
}
