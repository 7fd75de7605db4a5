// Snapshots of the machine's memory: the screens in banks 5 and 7 of a 128K machine, the one
// screen of a 48K one.
//
// .sna: a 27-byte header, then 48 KiB (a 48K file ends there; a 128K file holds banks 5, 2 and
// the bank paged in at 0xC000), then the PC, the last write to port 0x7FFD and a TR-DOS flag, then
// the other banks in ascending order without 2, 5 and the paged one.
// .z80: a 30-byte header; a PC of 0 there marks version 2 or 3, whose extra header (its length at
// 30: 23, 54 or 55) names the hardware (34) and the last write to port 0x7FFD (35). Memory follows
// in 16 KiB pages, each a 3-byte header (packed length, 0xFFFF for 16384 bytes stored as they are;
// page number, bank + 3, 8 for 0x4000 on a 48K machine) and its bytes, packed by runs
// ED ED count byte. Version 1 is a 48K machine's 48 KiB from 0x4000, packed when bit 5 of byte 12
// is set, ending with 00 ED ED 00.
#include <algorithm>
#include <array>
#include <optional>

#include "pictures/parse_support.h"
#include "pictures/picture_formats.h"

namespace {

using parse::kScreenBytes;
using parse::LittleEndian16;
using parse::Parsed;
using parse::PlainPlanes;
using parse::Refused;

constexpr std::size_t kBank = 16384;
constexpr std::size_t kSnaHeader = 27;
constexpr std::size_t kSna48 = kSnaHeader + 3 * kBank;  // 49179
constexpr std::size_t kSna128Extra = 4;
constexpr std::size_t kSna128 = kSna48 + kSna128Extra + 5 * kBank;   // 131103
constexpr std::size_t kSna128Doubled = kSna128 + kBank;              // 147487: bank 2 or 5 paged in
constexpr std::uint8_t kShadowScreen = 0x08;                          // port 0x7FFD bit 3
constexpr std::size_t kZ80Header = 30;

// Screens of banks 5 and 7; the one the machine showed (port 0x7FFD bit 3) first.
ParsedPicture TwoBanks(std::span<const std::uint8_t> bank5, std::span<const std::uint8_t> bank7, std::uint8_t port) {
  if ((port & kShadowScreen) != 0) return Parsed({PlainPlanes(bank7), PlainPlanes(bank5)});
  return Parsed({PlainPlanes(bank5), PlainPlanes(bank7)});
}

// Unpacks ED ED count byte runs into out: false when a run or byte would go past its end. The packed bytes are taken as far as they go, stopping at the version-1 end marker
// when endMarker is set; bytes past the page are an error as well.
bool Unpack(std::span<const std::uint8_t> packed, std::span<std::uint8_t> out, bool endMarker, std::string* problem) {
  std::size_t at = 0, written = 0;
  while (at < packed.size()) {
    if (endMarker && at + 4 <= packed.size() && packed[at] == 0 && packed[at + 1] == 0xED && packed[at + 2] == 0xED &&
        packed[at + 3] == 0) {
      break;
    }
    std::size_t count = 1;
    std::uint8_t value = packed[at];
    if (at + 1 < packed.size() && packed[at] == 0xED && packed[at + 1] == 0xED) {
      if (at + 4 > packed.size()) {
        *problem = "a run cut off at the end of a page's packed bytes";
        return false;
      }
      count = packed[at + 2];
      value = packed[at + 3];
      at += 4;
    } else {
      ++at;
    }
    if (count > out.size() - written) {
      *problem = "packed bytes that unpack past " + std::to_string(out.size() / 1024) + " KiB";
      return false;
    }
    std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(written), count, value);
    written += count;
  }
  return true;
}

struct Z80Hardware {
  bool known = false;
  bool has128K = false;
};

// The hardware byte's meaning differs by version: 3 and 4 are 128K machines in version 2, 4 to
// 13 (but 11) in version 3; below those, and the Timex machines, a 48K memory map.
Z80Hardware HardwareOf(int version, std::uint8_t type) {
  if (version == 2) return {type <= 4, type == 3 || type == 4};
  if (type <= 3 || type == 14 || type == 15 || type == 128) return {true, false};
  if (type >= 4 && type <= 13 && type != 11) return {true, true};
  return {};
}

}  // namespace

ParsedPicture ParseSna(std::span<const std::uint8_t> bytes) {
  const std::size_t size = bytes.size();
  if (size == kSna48) return Parsed({PlainPlanes(bytes.subspan(kSnaHeader))});
  if (size != kSna128 && size != kSna128Doubled) {
    return Refused(std::to_string(size) + " bytes where an .sna has 49179 (48K), 131103 or 147487 (128K)");
  }
  const std::uint8_t port = bytes[kSna48 + 2];
  const std::size_t paged = port & 7;
  const bool doubled = paged == 2 || paged == 5;
  if (doubled != (size == kSna128Doubled)) {
    return Refused("its port 0x7FFD byte pages in bank " + std::to_string(paged) + ", which takes " +
                   (doubled ? "147487" : "131103") + " bytes, the file holds " + std::to_string(size));
  }
  const std::span<const std::uint8_t> bank5 = bytes.subspan(kSnaHeader, kBank);
  if (paged == 7) return TwoBanks(bank5, bytes.subspan(kSnaHeader + 2 * kBank, kBank), port);
  std::size_t index = 0;  // bank 7's place among the banks after the 128K extra bytes
  for (std::size_t bank = 0; bank < 7; ++bank) {
    if (bank != 2 && bank != 5 && bank != paged) ++index;
  }
  return TwoBanks(bank5, bytes.subspan(kSna48 + kSna128Extra + index * kBank, kBank), port);
}

bool HasZ80Signature(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kZ80Header + 2 || LittleEndian16(bytes, 6) != 0) return false;
  const int extra = LittleEndian16(bytes, kZ80Header);
  return (extra == 23 || extra == 54 || extra == 55) && bytes.size() >= kZ80Header + 2 + static_cast<std::size_t>(extra);
}

ParsedPicture ParseZ80(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kZ80Header) return Refused(std::to_string(bytes.size()) + " bytes, shorter than a .z80 header");
  std::string problem;
  if (LittleEndian16(bytes, 6) != 0) {
    std::vector<std::uint8_t> memory(3 * kBank);
    const std::span<const std::uint8_t> data = bytes.subspan(kZ80Header);
    const bool packed = bytes[12] != 0xFF && (bytes[12] & 0x20) != 0;
    if (!packed) {
      if (data.size() != memory.size()) {
        return Refused("a version 1 .z80 holds 49182 bytes unpacked, the file holds " + std::to_string(bytes.size()));
      }
      std::copy(data.begin(), data.end(), memory.begin());
    } else if (!Unpack(data, memory, true, &problem)) {
      return Refused(problem);
    }
    return Parsed({PlainPlanes(memory)});
  }
  if (!HasZ80Signature(bytes)) {
    if (bytes.size() < kZ80Header + 2) return Refused("a version 2 or 3 .z80 header cut short");
    return Refused("an extra .z80 header of " + std::to_string(LittleEndian16(bytes, kZ80Header)) +
                   " bytes, expected 23, 54 or 55 and within the file");
  }
  const int extra = LittleEndian16(bytes, kZ80Header);
  const int version = extra == 23 ? 2 : 3;
  const std::uint8_t type = bytes[34];
  const Z80Hardware hardware = HardwareOf(version, type);
  if (!hardware.known) return Refused("a .z80 of hardware type " + std::to_string(type) + ", not a Spectrum's");
  const std::uint8_t port = bytes[35];
  // The pages that hold screens: bank 5 (page 8 on either machine) and, on a 128K one, bank 7.
  std::optional<std::vector<std::uint8_t>> bank5, bank7;
  std::size_t at = kZ80Header + 2 + static_cast<std::size_t>(extra);
  while (at < bytes.size()) {
    if (at + 3 > bytes.size()) return Refused("a memory block header cut off at offset " + std::to_string(at));
    const std::size_t length = static_cast<std::size_t>(LittleEndian16(bytes, at));
    const std::uint8_t page = bytes[at + 2];
    const bool stored = length == 0xFFFF;
    const std::size_t held = stored ? kBank : length;
    at += 3;
    if (held > bytes.size() - at) {
      return Refused("page " + std::to_string(page) + " announces " + std::to_string(held) + " bytes at offset " +
                     std::to_string(at) + ", past the file's " + std::to_string(bytes.size()) + " bytes");
    }
    const std::span<const std::uint8_t> block = bytes.subspan(at, held);
    at += held;
    std::optional<std::vector<std::uint8_t>>* wanted = page == 8 ? &bank5 : (hardware.has128K && page == 10 ? &bank7 : nullptr);
    if (wanted == nullptr) continue;
    if (wanted->has_value()) return Refused("page " + std::to_string(page) + " comes twice");
    std::vector<std::uint8_t> memory(kBank);
    if (stored) {
      std::copy(block.begin(), block.end(), memory.begin());
    } else if (!Unpack(block, memory, false, &problem)) {
      return Refused("page " + std::to_string(page) + ": " + problem);
    }
    *wanted = std::move(memory);
  }
  if (!bank5) return Refused("no page 8 (the screen's memory) in the file");
  if (!hardware.has128K) return Parsed({PlainPlanes(*bank5)});
  if (!bank7) return Refused("a 128K .z80 without page 10 (bank 7, the second screen)");
  return TwoBanks(*bank5, *bank7, port);
}
