// Picture files: which kind a file is, and the parsers of the files that hold one picture.
//
// | kind       | size                 | layout                                                   |
// |------------|----------------------|----------------------------------------------------------|
// | screen     | 6912                 | 6144 bytes of bitmap (ZX interleave), 768 attributes     |
// | Hobeta     | 17 + 6912 or 13824   | 17-byte header around a screen or a two-screen file      |
// | two-screen | 13824                | screen 0, then screen 1                                  |
// | MGH        | 14080, 15616, 18688, | 256-byte header ("MGH", version 1, cell height 8/4/2/1,  |
// |            | 19456                | the two border colours); both bitmaps; both attributes   |
//
// The Hobeta header is name (8), type (1), start (2), length (2, little-endian), a zero byte,
// sector count (1) and a checksum (2) of Σ(b[i]·257 + i) for i = 0..14, mod 65536.
// An MGH file with 8×1 cells keeps only columns 8-23 at full height (192 rows of 16 bytes per
// screen); the outer columns have 8×8 cells, 8 bytes for columns 0-7 then 8 for 24-31 per band
// of eight lines. Its parser spreads both onto a full 32-byte-per-line grid of cell height 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "screen/frame_pair.h"

enum class FileKind { Unknown, Screen, Hobeta, TwoScreen, Mgh, Trd, Scl, Tap, Zip };

// The kind a name's extension promises: .scr, .$? (any one character), .img, .mg1/.mg2/.mg4/.mg8,
// .trd, .scl, .tap, .zip, in any letter case; Unknown for anything else.
FileKind KindByName(std::string_view name);

// The kind the bytes show: by signature first (MGH, SINCLAIR, a zip's local header, a Hobeta
// header announcing the bytes that follow it, a tape's first header block), then a TR-DOS disk
// where the size is no picture's and the identifier and catalogue make sense as one, then by size.
FileKind KindByContent(std::span<const std::uint8_t> bytes);

// What a file of that kind is, for messages: "a 6912-byte screen", "a TR-DOS disk image", ...
std::string_view KindDescription(FileKind kind);

// The most bytes any file of that kind is read to (one more shows that a file is too large).
inline constexpr std::size_t kLargestPicture = 19456;            // an MGH file with 8×1 cells
inline constexpr std::size_t kLargestContainer = 1024 * 1024;    // a disk image, archive or tape
std::size_t ReadBound(FileKind kind);

// True for the sizes a picture file of some kind has (Hobeta's included): the entries of a
// container worth reading.
bool HasPictureSize(std::size_t size);

// The picture kind of that size (no two kinds share one), or Unknown: what a container's entry
// is when the container says only how long it is.
FileKind KindOfPictureSize(std::size_t size);

// The fewest bytes any picture takes, a plain screen: a container holds no more pictures than
// its bytes can hold side by side.
inline constexpr std::size_t kSmallestPicture = 6912;

// One picture file's content: its screens (one screen is a single, which the list pairs) on
// the picture's canvas.
struct ParsedPicture {
  bool ok = false;
  std::vector<ScreenPlanes> screens;
  Canvas canvas;
  std::string title;               // words the file carries for the caption (title, author), or empty
  std::string problem;             // why the bytes are not of the kind, when !ok
  std::vector<std::string> notes;  // what was read despite a fault, e.g. a bad Hobeta checksum
};

// Each parser takes the whole file and refuses any size other than its kind's.
ParsedPicture ParseScreen(std::span<const std::uint8_t> bytes);
ParsedPicture ParseTwoScreen(std::span<const std::uint8_t> bytes);
ParsedPicture ParseHobeta(std::span<const std::uint8_t> bytes);
ParsedPicture ParseMgh(std::span<const std::uint8_t> bytes);

// The Hobeta checksum of a 17-byte header's first fifteen bytes.
std::uint16_t HobetaChecksum(std::span<const std::uint8_t> header);
