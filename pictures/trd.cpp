#include "pictures/containers.h"
#include "pictures/picture_formats.h"
#include "pictures/tr_dos.h"

namespace tr_dos {

CatalogueEntry ReadCatalogueEntry(std::span<const std::uint8_t, 14> entry) {
  CatalogueEntry read;
  std::size_t nameLength = 8;
  while (nameLength > 0 && entry[nameLength - 1] == ' ') --nameLength;
  read.name.assign(reinterpret_cast<const char*>(entry.data()), nameLength);
  read.name += '.';
  read.name += static_cast<char>(entry[8]);
  read.length = static_cast<std::size_t>(entry[11] | entry[12] << 8);
  read.sectors = entry[13];
  return read;
}

}  // namespace tr_dos

namespace {

constexpr std::size_t kCatalogueEntries = 128;
constexpr std::size_t kCatalogueEntryBytes = 16;
constexpr std::size_t kDiskInfoOffset = 8 * tr_dos::kSectorBytes;
constexpr std::size_t kIdentifierOffset = kDiskInfoOffset + 0xE7;
constexpr std::uint8_t kIdentifier = 0x10;

}  // namespace

ContainerContents ReadTrd(std::span<const std::uint8_t> bytes) {
  ContainerContents contents;
  if (bytes.size() <= kIdentifierOffset) {
    contents.problem = std::to_string(bytes.size()) + " bytes, shorter than the catalogue track of a TR-DOS disk";
    return contents;
  }
  if (bytes[kIdentifierOffset] != kIdentifier) {
    contents.problem = "no TR-DOS disk identifier (0x10 at offset 0x8E7)";
    return contents;
  }
  contents.ok = true;
  std::size_t taken = 0;
  for (std::size_t i = 0; i < kCatalogueEntries; ++i) {
    const std::span<const std::uint8_t> entry = bytes.subspan(i * kCatalogueEntryBytes, kCatalogueEntryBytes);
    if (entry[0] == 0) break;
    if (entry[0] == 1) continue;  // deleted
    const tr_dos::CatalogueEntry file = tr_dos::ReadCatalogueEntry(entry.first<14>());
    if (!HasPictureSize(file.length)) continue;
    const std::size_t sector = entry[14], track = entry[15];
    const std::size_t offset = (track * tr_dos::kSectorsPerTrack + sector) * tr_dos::kSectorBytes;
    if (sector >= tr_dos::kSectorsPerTrack || offset + file.length > bytes.size()) {
      contents.notes.push_back(file.name + ": the catalogue places its " + std::to_string(file.length) +
                               " bytes at track " + std::to_string(track) + ", sector " + std::to_string(sector) +
                               ", outside the disk's " + std::to_string(bytes.size()) + " bytes; skipped");
      continue;
    }
    // The pictures taken side by side fit the disk's bytes, however the catalogue overlaps them.
    if (contents.entries.size() == MostDiskEntries(bytes.size()) || taken + file.length > bytes.size()) {
      contents.notes.push_back("its catalogue lists more pictures than its " + std::to_string(bytes.size()) +
                               " bytes can hold (at most " + std::to_string(contents.entries.size()) +
                               "); the rest are not read");
      break;
    }
    taken += file.length;
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(offset);
    contents.entries.push_back({file.name, {first, first + static_cast<std::ptrdiff_t>(file.length)}, static_cast<int>(i),
                                KindOfPictureSize(file.length)});
  }
  return contents;
}
