#include <cstring>

#include "pictures/containers.h"
#include "pictures/picture_formats.h"
#include "pictures/tr_dos.h"

namespace {

constexpr std::size_t kSignatureBytes = 8;
constexpr std::size_t kEntryBytes = 14;

}  // namespace

ContainerContents ReadScl(std::span<const std::uint8_t> bytes) {
  ContainerContents contents;
  if (bytes.size() < kSignatureBytes + 1 || std::memcmp(bytes.data(), "SINCLAIR", kSignatureBytes) != 0) {
    contents.problem = "no SINCLAIR signature";
    return contents;
  }
  const std::size_t count = bytes[kSignatureBytes];
  const std::size_t catalogueEnd = kSignatureBytes + 1 + count * kEntryBytes;
  if (catalogueEnd > bytes.size()) {
    contents.problem = "a catalogue of " + std::to_string(count) + " entries runs past the archive's " +
                       std::to_string(bytes.size()) + " bytes";
    return contents;
  }
  contents.ok = true;
  std::size_t offset = catalogueEnd;
  for (std::size_t i = 0; i < count; ++i) {
    const tr_dos::CatalogueEntry file =
        tr_dos::ReadCatalogueEntry(bytes.subspan(kSignatureBytes + 1 + i * kEntryBytes).first<kEntryBytes>());
    const std::size_t stored = file.sectors * tr_dos::kSectorBytes;
    if (offset + stored > bytes.size() || file.length > stored) {
      contents.notes.push_back(file.name + ": its " + std::to_string(file.sectors) + " sectors at offset " +
                               std::to_string(offset) + " run past the archive's " + std::to_string(bytes.size()) +
                               " bytes or hold less than its length; the rest of the archive is skipped");
      return contents;
    }
    if (HasPictureSize(file.length)) {
      const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(offset);
      contents.entries.push_back({file.name, {first, first + static_cast<std::ptrdiff_t>(file.length)}, static_cast<int>(i),
                                  KindOfPictureSize(file.length)});
    }
    offset += stored;
  }
  if (offset + 4 <= bytes.size()) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < offset; ++i) sum += bytes[i];
    const std::uint32_t stored = bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
                                 static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
    if (sum != stored) contents.notes.push_back("the archive's checksum does not match its bytes; read anyway");
  }
  return contents;
}
