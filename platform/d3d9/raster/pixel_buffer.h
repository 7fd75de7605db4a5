// Pixel memory for surfaces and texture levels: A8R8G8B8 texels, stored little-endian, rows
// a pitch apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/win/windows.h"

namespace d3d9 {

// A plain view of 32-bit pixels: base, pitch in bytes, width, height.
struct PixelView {
  std::uint8_t* base = nullptr;
  std::ptrdiff_t pitch = 0;
  UINT width = 0;
  UINT height = 0;

  std::uint32_t* Row(UINT y) const { return reinterpret_cast<std::uint32_t*>(base + pitch * static_cast<std::ptrdiff_t>(y)); }
};

// The pitch of a row of `width` 32-bit pixels. Rows start on a 64-byte boundary, and a row
// whose length is a power of two of at least 1 KiB is padded by one more cache line, so
// that successive rows do not fall into the same cache sets; callers must step by the pitch.
std::ptrdiff_t PitchFor(UINT width);

class PixelBuffer {
 public:
  // When the system gives the memory its pages: as each is first written (cheap for a texture
  // whose small levels are never drawn), or at once, so that the first frame drawn into it does
  // not wait for them.
  enum class Pages { kOnFirstWrite, kNow };

  // Zeroed pixels, or an empty buffer (Valid() false) when the memory is not there.
  static PixelBuffer Allocate(UINT width, UINT height, Pages pages = Pages::kOnFirstWrite);

  PixelBuffer() = default;
  bool Valid() const { return memory_ != nullptr; }
  PixelView View() const { return {memory_.get(), pitch_, width_, height_}; }
  UINT Width() const { return width_; }
  UINT Height() const { return height_; }
  std::ptrdiff_t Pitch() const { return pitch_; }

 private:
  struct Free {
    std::size_t mapped;  // the length of a mapping of its own; 0 for the heap's memory
    void operator()(std::uint8_t* p) const;
  };
  std::unique_ptr<std::uint8_t, Free> memory_;
  std::ptrdiff_t pitch_ = 0;
  UINT width_ = 0;
  UINT height_ = 0;
};

}  // namespace d3d9
