// What the TR-DOS disk image and the SCL archive readers share: the catalogue entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tr_dos {

inline constexpr std::size_t kSectorBytes = 256;
inline constexpr std::size_t kSectorsPerTrack = 16;

// The first 14 bytes of a catalogue entry, the part an SCL archive keeps.
struct CatalogueEntry {
  std::string name;  // the name without its trailing spaces, a dot, the type letter: "PIC.C"
  std::size_t length = 0;
  std::size_t sectors = 0;
};

CatalogueEntry ReadCatalogueEntry(std::span<const std::uint8_t, 14> entry);

}  // namespace tr_dos
