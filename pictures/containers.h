// Containers of picture files: TR-DOS disk images, SCL archives, tapes and zip files.
//
// Each reader lists the entries that may hold a picture (of a size some picture kind has) with
// copies of their bytes, and never reads past the container's bytes: an entry whose start, length
// or sector count points outside is skipped with a note. A disk lists no more entries than its
// bytes hold pictures side by side (MostDiskEntries), however its catalogue makes them overlap; one
// that lists more is cut there with a note. The files of an archive and the blocks of a tape
// follow each other, so their bytes bound them already. A container that is not of its kind at
// all gives a problem and no entries.
//
// TR-DOS disk (.trd): 256-byte sectors, 16 per track; the catalogue fills sectors 0-7 of track 0
//   with 16-byte entries: name (8), type (1), start (2), length (2), sector count (1), first
//   sector (1), first track (1). A first name byte of 0 ends it, 1 marks a deleted file. Sector 8
//   holds the disk's identifier 0x10 at offset 0xE7.
// SCL archive: "SINCLAIR", an entry count, 14-byte entries (the TR-DOS entry without its
//   position), then each file's sectors in catalogue order, then a 32-bit sum of all the bytes.
// Tape (.tap): blocks of a 2-byte length, then flag, data and an XOR checksum. A 17-byte header
//   (flag 0) of type 3 announces the code block that follows; one of a picture's size is an entry
//   (a screen is 6912 bytes, saved from 16384), and two screens in a row are one pair.
// Zip: members read into memory by libzip, never extracted; a member whose declared or actual
//   size is over the bound of its kind is refused before it unpacks further.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pictures/picture_formats.h"

struct ContainerEntry {
  std::string name;                 // as the container spells it: "PIC.C", "art/pic.img"
  std::vector<std::uint8_t> bytes;
  int position = 0;                 // index among the container's entries: "in a row" for tapes
  // What the container's own information makes the entry (a TR-DOS file's or a tape block's
  // length, a zip member's size where its name has no known extension); Unknown where its name,
  // then its content decide.
  FileKind kind = FileKind::Unknown;
};

struct ContainerContents {
  bool ok = false;
  bool pairsScreens = false;        // a tape: two screens at consecutive positions are a pair
  std::vector<ContainerEntry> entries;
  std::string problem;              // why it is no container of its kind, when !ok
  std::vector<std::string> notes;   // entries skipped, checksums that do not match
};

ContainerContents ReadTrd(std::span<const std::uint8_t> bytes);
ContainerContents ReadScl(std::span<const std::uint8_t> bytes);
ContainerContents ReadTap(std::span<const std::uint8_t> bytes);
ContainerContents ReadZip(std::span<const std::uint8_t> bytes);

// Zip limits: members looked at, and bytes unpacked from one archive in all.
inline constexpr std::size_t kZipMostMembers = 4096;
inline constexpr std::size_t kZipMostUnpacked = 32 * 1024 * 1024;

// The most entries a disk of that many bytes lists: its bytes hold no more pictures than that
// side by side.
inline std::size_t MostDiskEntries(std::size_t containerBytes) { return containerBytes / kSmallestPicture; }

