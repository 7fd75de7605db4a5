#include <optional>

#include "pictures/containers.h"
#include "pictures/picture_formats.h"

namespace {

constexpr std::size_t kHeaderBlockBytes = 19;  // flag, 17 header bytes, checksum
constexpr std::uint8_t kHeaderFlag = 0x00;
constexpr std::uint8_t kDataFlag = 0xFF;
constexpr std::uint8_t kCodeType = 3;

std::size_t LittleEndian16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::size_t>(bytes[at] | bytes[at + 1] << 8);
}

bool ParityHolds(std::span<const std::uint8_t> block) {
  std::uint8_t parity = 0;
  for (const std::uint8_t byte : block) parity ^= byte;
  return parity == 0;
}

std::string TapeName(std::span<const std::uint8_t> header) {
  std::size_t length = 10;
  while (length > 0 && header[2 + length - 1] == ' ') --length;
  return std::string(reinterpret_cast<const char*>(header.data() + 2), length);
}

}  // namespace

ContainerContents ReadTap(std::span<const std::uint8_t> bytes) {
  ContainerContents contents;
  contents.pairsScreens = true;
  struct Announced {
    std::string name;
    std::size_t length;
    int position;
  };
  std::optional<Announced> announced;
  int headers = 0;
  std::size_t at = 0;
  while (at + 2 <= bytes.size()) {
    const std::size_t length = LittleEndian16(bytes, at);
    if (at + 2 + length > bytes.size()) {
      const std::string where = "a block of " + std::to_string(length) + " bytes at offset " + std::to_string(at) +
                                " runs past the tape's " + std::to_string(bytes.size()) + " bytes";
      if (at == 0) {
        contents.problem = where;
        return contents;
      }
      contents.notes.push_back(where + "; the rest is skipped");
      break;
    }
    const std::span<const std::uint8_t> block = bytes.subspan(at + 2, length);
    at += 2 + length;
    if (length == kHeaderBlockBytes && block[0] == kHeaderFlag) {
      ++headers;
      announced.reset();
      if (block[1] != kCodeType) continue;
      announced = Announced{TapeName(block), LittleEndian16(block, 12), headers - 1};
      if (!ParityHolds(block)) contents.notes.push_back(announced->name + ": header checksum does not match; read anyway");
      continue;
    }
    if (announced && length == announced->length + 2 && block[0] == kDataFlag && HasPictureSize(announced->length)) {
      if (!ParityHolds(block)) contents.notes.push_back(announced->name + ": block checksum does not match; read anyway");
      contents.entries.push_back({announced->name, {block.begin() + 1, block.end() - 1}, announced->position,
                                  KindOfPictureSize(announced->length)});
    }
    announced.reset();
  }
  contents.ok = true;
  return contents;
}
