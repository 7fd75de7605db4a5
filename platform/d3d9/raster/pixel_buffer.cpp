#include "platform/d3d9/raster/pixel_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

namespace d3d9 {

namespace {
// Buffers from 8 MiB up (a 1920 x 1080 back buffer, a texture of 4096 x 512 or more) get a
// mapping of their own, in 2 MiB pages where the system gives them; not under AddressSanitizer,
// which watches the heap's blocks only.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kSmallPage = 4096;
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kHugeBufferBytes = SIZE_MAX;
#else
constexpr std::size_t kHugeBufferBytes = std::size_t{8} << 20;
#endif
}  // namespace

void PixelBuffer::Free::operator()(std::uint8_t* p) const {
  if (mapped != 0)
    munmap(p, mapped);
  else
    std::free(p);
}

std::ptrdiff_t PitchFor(UINT width) {
  std::size_t pitch = (static_cast<std::size_t>(width) * 4 + 63) & ~std::size_t{63};
  if (pitch >= 1024 && (pitch & (pitch - 1)) == 0) pitch += 64;
  return static_cast<std::ptrdiff_t>(pitch);
}

PixelBuffer PixelBuffer::Allocate(UINT width, UINT height, Pages pages) {
  PixelBuffer buffer;
  const std::ptrdiff_t pitch = PitchFor(width);
  const std::size_t rows = height == 0 ? 1 : height;
  const std::size_t bytes = rows * static_cast<std::size_t>(pitch);
  std::uint8_t* memory = nullptr;
  std::size_t mapped = 0;
  if (bytes >= kHugeBufferBytes) {
    // A large texture read with rows skipped touches a new page on nearly every row it reads;
    // with 4 KiB pages each is a page walk. Large pages, where the system gives them, make
    // those few. Fresh mappings read as zero until written, as calloc's pages do.
    mapped = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    // Mapped a large page longer and trimmed, so that it starts on a large page's boundary.
    void* map = mmap(nullptr, mapped + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return buffer;
    auto* start = static_cast<std::uint8_t*>(map);
    const std::size_t head = (kHugePage - reinterpret_cast<std::uintptr_t>(start) % kHugePage) % kHugePage;
    if (head != 0) munmap(start, head);
    munmap(start + head + mapped, kHugePage - head);
    memory = start + head;
    madvise(memory, mapped, MADV_HUGEPAGE);
    // One write per small page brings each in (a large one with the first of its writes).
    if (pages == Pages::kNow)
      for (std::size_t at = 0; at < mapped; at += kSmallPage) memory[at] = 0;
  } else {
    // calloc gives zeroed pages lazily, which keeps a full mip chain cheap to create.
    memory = static_cast<std::uint8_t*>(std::calloc(rows, static_cast<std::size_t>(pitch)));
    if (memory != nullptr && pages == Pages::kNow) std::memset(memory, 0, bytes);
  }
  if (memory == nullptr) return buffer;
  buffer.memory_ = std::unique_ptr<std::uint8_t, Free>(memory, Free{mapped});
  buffer.pitch_ = pitch;
  buffer.width_ = width;
  buffer.height_ = height;
  return buffer;
}

}  // namespace d3d9
