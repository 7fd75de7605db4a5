#include "platform/d3d9/pixel_buffer.h"

namespace d3d9 {

std::ptrdiff_t PitchFor(UINT width) {
  std::size_t pitch = (static_cast<std::size_t>(width) * 4 + 63) & ~std::size_t{63};
  if (pitch >= 1024 && (pitch & (pitch - 1)) == 0) pitch += 64;
  return static_cast<std::ptrdiff_t>(pitch);
}

PixelBuffer PixelBuffer::Allocate(UINT width, UINT height) {
  PixelBuffer buffer;
  const std::ptrdiff_t pitch = PitchFor(width);
  const std::size_t rows = height == 0 ? 1 : height;
  // calloc gives zeroed pages lazily, which keeps a full mip chain cheap to create.
  void* memory = std::calloc(rows, static_cast<std::size_t>(pitch));
  if (memory == nullptr) return buffer;
  buffer.memory_.reset(static_cast<std::uint8_t*>(memory));
  buffer.pitch_ = pitch;
  buffer.width_ = width;
  buffer.height_ = height;
  return buffer;
}

}  // namespace d3d9
