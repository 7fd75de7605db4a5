#include "pictures/picture_formats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pictures/parse_support.h"

namespace parse {

int LittleEndian16(std::span<const std::uint8_t> bytes, std::size_t at) { return bytes[at] | bytes[at + 1] << 8; }

ParsedPicture Refused(std::string problem) {
  ParsedPicture parsed;
  parsed.problem = std::move(problem);
  return parsed;
}

ParsedPicture WrongSize(std::size_t size, std::string_view what, std::size_t expected) {
  return Refused(std::to_string(size) + " bytes where " + std::string(what) + " has " + std::to_string(expected));
}

ScreenPlanes PlainPlanes(std::span<const std::uint8_t> screen) {
  ScreenPlanes planes;
  std::copy_n(screen.begin(), kBitmapBytes, planes.bitmap.begin());
  planes.attributes.assign(screen.begin() + kBitmapBytes, screen.begin() + kScreenBytes);
  return planes;
}

ParsedPicture Parsed(std::vector<ScreenPlanes> screens) {
  ParsedPicture parsed;
  parsed.ok = true;
  parsed.screens = std::move(screens);
  return parsed;
}

}  // namespace parse

namespace {

using parse::kBitmapBytes;
using parse::kScreenBytes;
using parse::LittleEndian16;
using parse::PlainPlanes;
using parse::Refused;
using parse::WrongSize;
constexpr std::size_t kTwoScreenBytes = 2 * kScreenBytes;                  // 13824
constexpr std::size_t kHobetaHeaderBytes = 17;
constexpr std::size_t kMghHeaderBytes = 256;
constexpr int kColumns = 32;
constexpr int kLines = 192;

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view signature) {
  return bytes.size() >= signature.size() && std::memcmp(bytes.data(), signature.data(), signature.size()) == 0;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& ch : lower) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return lower;
}

// The file's size for each MGH cell height: header, two bitmaps, two attribute areas.
std::size_t MghSize(int cellHeight) {
  if (cellHeight == 1) return kMghHeaderBytes + 2 * kBitmapBytes + 2 * (192 * 16 + 24 * 16);
  return kMghHeaderBytes + 2 * kBitmapBytes + 2 * static_cast<std::size_t>(kColumns * (kLines / cellHeight));
}

// The 8×1 layout keeps columns 8-23 per line and the outer columns per band of eight lines.
std::vector<std::uint8_t> SpreadNarrowCells(std::span<const std::uint8_t> inner, std::span<const std::uint8_t> outer) {
  std::vector<std::uint8_t> grid(static_cast<std::size_t>(kColumns * kLines));
  for (int y = 0; y < kLines; ++y) {
    std::uint8_t* row = grid.data() + kColumns * y;
    const std::uint8_t* band = outer.data() + 16 * (y / 8);
    std::copy_n(band, 8, row);
    std::copy_n(inner.data() + 16 * y, 16, row + 8);
    std::copy_n(band + 8, 8, row + 24);
  }
  return grid;
}

// One byte of identifier is a weak signature, which a screen's bitmap has by chance: a disk
// is no picture's size, and its catalogue, up to its end, places each live file in a sector of
// a track after the catalogue's own.
bool LooksLikeTrDosDisk(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kSector = 256;
  if (bytes.size() < 9 * kSector || bytes[8 * kSector + 0xE7] != 0x10 || HasPictureSize(bytes.size())) return false;
  for (std::size_t at = 0; at < 8 * kSector; at += 16) {
    if (bytes[at] == 0) break;
    if (bytes[at] == 1) continue;  // deleted
    if (bytes[at + 14] >= 16 || bytes[at + 15] == 0) return false;
  }
  return true;
}

}  // namespace

FileKind KindByName(std::string_view name) {
  const std::size_t slash = name.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const std::size_t dot = base.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return FileKind::Unknown;
  const std::string extension = Lower(base.substr(dot + 1));
  if (extension.size() == 2 && extension[0] == '$') return FileKind::Hobeta;
  if (extension == "scr") return FileKind::Screen;
  if (extension == "img") return FileKind::TwoScreen;
  if (extension == "mg1" || extension == "mg2" || extension == "mg4" || extension == "mg8") return FileKind::Mgh;
  if (extension == "mlt") return FileKind::Mlt;
  if (extension == "mc") return FileKind::Mc;
  if (extension == "ifl") return FileKind::Ifl;
  if (extension == "mc4") return FileKind::Mc4;
  if (extension == "atr" || extension == "53c") return FileKind::Attributes;
  if (extension == "hlr") return FileKind::Hlr;
  if (extension == "stl") return FileKind::Stl;
  if (extension == "sna") return FileKind::Sna;
  if (extension == "z80") return FileKind::Z80;
  if (extension == "3" || extension == "rgb") return FileKind::Tricolour;
  if (extension == "bsc") return FileKind::Bsc;
  if (extension == "bmc4") return FileKind::Bmc4;
  if (extension == "bsp") return FileKind::Bsp;
  if (extension == "ch$") return FileKind::Chr;
  if (extension == "hrg") return FileKind::Hrg;
  if (extension == "trd") return FileKind::Trd;
  if (extension == "scl") return FileKind::Scl;
  if (extension == "tap") return FileKind::Tap;
  if (extension == "zip") return FileKind::Zip;
  return FileKind::Unknown;
}

FileKind KindByContent(std::span<const std::uint8_t> bytes) {
  const std::size_t size = bytes.size();
  if (StartsWith(bytes, "MGH") && size > 3 && bytes[3] == 1) return FileKind::Mgh;
  if (StartsWith(bytes, "PK\x03\x04") || StartsWith(bytes, "PK\x05\x06")) return FileKind::Zip;
  if (StartsWith(bytes, "SINCLAIR")) return FileKind::Scl;
  if (size >= kHobetaHeaderBytes) {
    const auto length = static_cast<std::size_t>(LittleEndian16(bytes, 11));
    if ((length == kScreenBytes || length == kTwoScreenBytes) && size == kHobetaHeaderBytes + length) {
      return FileKind::Hobeta;
    }
  }
  if (size >= 21 && LittleEndian16(bytes, 0) == 19 && bytes[2] == 0) {
    std::uint8_t parity = 0;
    for (std::size_t i = 2; i < 21; ++i) parity ^= bytes[i];
    if (parity == 0) return FileKind::Tap;
  }
  if (LooksLikeTrDosDisk(bytes)) return FileKind::Trd;
  if (HasHlrSignature(bytes)) return FileKind::Hlr;
  if (StartsWith(bytes, "bsp") && size >= 70 + kScreenBytes) return FileKind::Bsp;
  if (StartsWith(bytes, "chr$") && size >= 7) return FileKind::Chr;
  if (HasZ80Signature(bytes)) return FileKind::Z80;
  // Hobeta and MGH files, and .hlr ones, are told by their headers, not their sizes alone.
  const FileKind bySize = KindOfPictureSize(size);
  return bySize == FileKind::Hobeta || bySize == FileKind::Mgh || bySize == FileKind::Hlr ? FileKind::Unknown : bySize;
}

std::string_view KindDescription(FileKind kind) {
  switch (kind) {
    case FileKind::Screen: return "a .scr screen (6144, 6912, 6913, 6976, 12288, 12289 or 12352 bytes)";
    case FileKind::Hobeta: return "a Hobeta file (a 17-byte header and a 6912-byte screen or 13824-byte .img)";
    case FileKind::TwoScreen: return "a 13824-byte two-screen .img";
    case FileKind::Mgh: return "an MGH multicolour file (14080, 15616, 18688 or 19456 bytes)";
    case FileKind::Mlt: return "a 12288-byte .mlt multicolour picture";
    case FileKind::Mc: return "a 12288-byte .mc multicolour picture";
    case FileKind::Ifl: return "a 9216-byte .ifl multicolour picture";
    case FileKind::Mc4: return "a 7680-byte .mc4 multicolour picture";
    case FileKind::Attributes: return "a 768-byte attribute picture (.atr, .53c)";
    case FileKind::Hlr: return "a 1628-byte .hlr attribute picture";
    case FileKind::Stl: return "a 3072-byte .stl block picture";
    case FileKind::Sna: return "an .sna snapshot (49179, 131103 or 147487 bytes)";
    case FileKind::Z80: return "a .z80 snapshot";
    case FileKind::Tricolour: return "an 18432-byte tricolour picture (.3, .rgb)";
    case FileKind::Bsc: return "an 11136-byte .bsc border picture";
    case FileKind::Bmc4: return "an 11904-byte .bmc4 border picture";
    case FileKind::Bsp: return "a .bsp picture";
    case FileKind::Chr: return "a .ch$ character picture";
    case FileKind::Hrg: return "a 24578-byte .hrg hi-res picture";
    case FileKind::Trd: return "a TR-DOS disk image";
    case FileKind::Scl: return "an SCL archive";
    case FileKind::Tap: return "a tape";
    case FileKind::Zip: return "a zip file";
    case FileKind::Unknown: break;
  }
  return "a picture file (a screen, Hobeta, .img, MGH, multicolour, attribute, snapshot, .trd, .scl, .tap or .zip)";
}

std::size_t ReadBound(FileKind kind) {
  // One bound for every picture kind, so that a file whose extension lies is still read far
  // enough for its content to tell what it is.
  switch (kind) {
    case FileKind::Z80: return kLargestZ80;
    case FileKind::Bsp: return kLargestBsp;
    case FileKind::Chr: return kLargestChr;
    case FileKind::Trd:
    case FileKind::Scl:
    case FileKind::Tap:
    case FileKind::Zip: return kLargestContainer;
    default: return kLargestPicture;
  }
}

std::size_t DecidingBytes(FileKind kind) {
  switch (kind) {
    case FileKind::Screen:
    case FileKind::TwoScreen: return 0;
    case FileKind::Hobeta: return kHobetaHeaderBytes;
    case FileKind::Mgh: return kMghHeaderBytes;
    default: return ReadBound(kind);
  }
}

bool HasPictureSize(std::size_t size) { return KindOfPictureSize(size) != FileKind::Unknown; }

ParsedPicture ParseTwoScreen(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kTwoScreenBytes) return WrongSize(bytes.size(), "an .img", kTwoScreenBytes);
  ParsedPicture parsed;
  parsed.ok = true;
  parsed.screens = {PlainPlanes(bytes.first(kScreenBytes)), PlainPlanes(bytes.subspan(kScreenBytes))};
  return parsed;
}

ParsedPicture ParseHobeta(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHobetaHeaderBytes) {
    return Refused(std::to_string(bytes.size()) + " bytes, shorter than the 17-byte Hobeta header");
  }
  const auto length = static_cast<std::size_t>(LittleEndian16(bytes, 11));
  if (length != kScreenBytes && length != kTwoScreenBytes) {
    return Refused("the Hobeta header announces " + std::to_string(length) + " bytes, not 6912 or 13824");
  }
  const std::size_t data = bytes.size() - kHobetaHeaderBytes;
  if (data != length) {
    return Refused("the Hobeta header announces " + std::to_string(length) + " bytes, the file holds " +
                   std::to_string(data));
  }
  const std::span<const std::uint8_t> body = bytes.subspan(kHobetaHeaderBytes);
  ParsedPicture parsed = length == kScreenBytes ? ParseScreen(body) : ParseTwoScreen(body);
  const int stored = LittleEndian16(bytes, 15);
  const std::uint16_t computed = HobetaChecksum(bytes.first(kHobetaHeaderBytes));
  if (stored != computed) {
    char text[64];
    std::snprintf(text, sizeof text, "Hobeta checksum 0x%04X, expected 0x%04X; read anyway", stored, computed);
    parsed.notes.emplace_back(text);
  }
  return parsed;
}

ParsedPicture ParseMgh(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kMghHeaderBytes || !StartsWith(bytes, "MGH")) {
    return Refused(std::to_string(bytes.size()) + " bytes without the MGH header");
  }
  if (bytes[3] != 1) return Refused("MGH version " + std::to_string(bytes[3]) + ", expected 1");
  const int cellHeight = bytes[4];
  if (cellHeight != 8 && cellHeight != 4 && cellHeight != 2 && cellHeight != 1) {
    return Refused("MGH cell height " + std::to_string(cellHeight) + ", expected 8, 4, 2 or 1");
  }
  const std::size_t size = MghSize(cellHeight);
  if (bytes.size() != size) {
    return Refused("MGH cell height " + std::to_string(cellHeight) + " takes " + std::to_string(size) +
                   " bytes, the file holds " + std::to_string(bytes.size()));
  }
  ParsedPicture parsed;
  parsed.ok = true;
  parsed.screens.resize(2);
  const std::span<const std::uint8_t> bitmaps = bytes.subspan(kMghHeaderBytes, 2 * kBitmapBytes);
  const std::span<const std::uint8_t> attributes = bytes.subspan(kMghHeaderBytes + 2 * kBitmapBytes);
  for (std::size_t s = 0; s < 2; ++s) {
    ScreenPlanes& screen = parsed.screens[s];
    std::copy_n(bitmaps.begin() + static_cast<std::ptrdiff_t>(s * kBitmapBytes), kBitmapBytes, screen.bitmap.begin());
    screen.cellHeight = cellHeight;
    screen.border = bytes[5 + s] & 7;
    if (cellHeight == 1) {
      const std::size_t innerBytes = 192 * 16, outerBytes = 24 * 16;
      screen.attributes = SpreadNarrowCells(attributes.subspan(s * innerBytes, innerBytes),
                                            attributes.subspan(2 * innerBytes + s * outerBytes, outerBytes));
    } else {
      const auto perScreen = static_cast<std::size_t>(kColumns * (kLines / cellHeight));
      const auto first = attributes.begin() + static_cast<std::ptrdiff_t>(s * perScreen);
      screen.attributes.assign(first, first + static_cast<std::ptrdiff_t>(perScreen));
    }
  }
  return parsed;
}

std::uint16_t HobetaChecksum(std::span<const std::uint8_t> header) {
  unsigned sum = 0;
  for (unsigned i = 0; i < 15 && i < header.size(); ++i) sum += header[i] * 257u + i;
  return static_cast<std::uint16_t>(sum);
}

FileKind KindOfPictureSize(std::size_t size) {
  if (size == kScreenBytes) return FileKind::Screen;
  if (size == kTwoScreenBytes) return FileKind::TwoScreen;
  if (size == kHobetaHeaderBytes + kScreenBytes || size == kHobetaHeaderBytes + kTwoScreenBytes) return FileKind::Hobeta;
  for (const int cellHeight : {8, 4, 2, 1}) {
    if (size == MghSize(cellHeight)) return FileKind::Mgh;
  }
  switch (size) {
    case 6144:
    case kScreenBytes + 1:
    case kScreenBytes + 64:
    case 12288:  // also an .mlt's or an .mc's size: read as the Timex hi-colour screen
    case 12288 + 1:
    case 12288 + 64: return FileKind::Screen;
    case 18432: return FileKind::Tricolour;
    case 11136: return FileKind::Bsc;
    case 11904: return FileKind::Bmc4;
    case 24578: return FileKind::Hrg;
    case 9216: return FileKind::Ifl;
    case 7680: return FileKind::Mc4;
    case 768: return FileKind::Attributes;
    case 1628: return FileKind::Hlr;
    case 3072: return FileKind::Stl;
    case 49179:
    case 131103:
    case 147487: return FileKind::Sna;
    default: return FileKind::Unknown;
  }
}
