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
//
// The other pictures of 256 × 192 (screen_formats.cpp, snapshots.cpp):
// | .scr       | 6144, 6913           | a bitmap alone (bright white on black); a screen and one byte more |
// | .scr       | 12288, 6976, 12352   | Timex hi-colour (attributes per 8×1 cell, in the bitmap's order);   |
// |            |                      | a screen, or hi-colour, and 64 ULAplus palette entries             |
// | .mlt, .mc  | 12288                | bitmap, then one 32-byte attribute row per line, in plain order;   |
// |            |                      | .mc has its bitmap in plain line order too                         |
// | .ifl, .mc4 | 9216, 7680           | bitmap, then one attribute row per 2 (or 4) lines                  |
// | .atr, .53c | 768                  | attributes alone, over a checkerboard (pixel set where x ^ y odd)  |
// | .hlr       | 1628                 | 76 AF D3 FE 21 00 58 ..., an 8-byte line pattern at 84, then two   |
// |            |                      | screens' attributes at 92 and 860                                  |
// | .stl       | 3072                 | two screens of 4×4 blocks, one byte per block pair (see the parser)|
// | .sna       | 49179, 131103, 147487| 48K or 128K snapshot: the screen in bank 5, a 128K one's second in |
// |            |                      | bank 7, the one the machine shows first                            |
// | .z80       | any                  | version 1-3 snapshot, run-length packed 16 KiB pages               |
//
// Three screens, and canvases of their own (canvas_formats.cpp):
// | .3, .rgb   | 18432                | three bitmaps, red, green, blue: each screen its set pixels in its |
// |            |                      | primary at the bright level                                        |
// | .bsc       | 11136                | a screen at (64, 64) of 384 × 304, then 4224 border bytes          |
// | .bmc4      | 11904                | bitmap, attributes of lines 0-3 and 4-7 of each cell row, border   |
// | .bsp       | 6982 and more        | "bsp", a configuration byte, title and author, one or two screens, |
// |            |                      | run-length border streams                                          |
// | .scr, .hrg | 12289, 24578         | Timex hi-res: 512 × 384, one or two screens                        |
// | .ch$       | 7 + cells × 9 or 18  | "chr$", columns, rows, cell bytes: cells of 8 bitmap bytes and one |
// |            |                      | attribute, for one or two screens                                  |
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "screen/frame_pair.h"

enum class FileKind {
  Unknown, Screen, Hobeta, TwoScreen, Mgh, Mlt, Mc, Ifl, Mc4, Attributes, Hlr, Stl, Sna, Z80,
  Tricolour, Bsc, Bmc4, Bsp, Chr, Hrg, Trd, Scl, Tap, Zip
};

// The kind a name's extension promises: .scr, .$? (any one character), .img, .mg1/.mg2/.mg4/.mg8,
// .mlt, .mc, .ifl, .mc4, .atr/.53c, .hlr, .stl, .sna, .z80, .3/.rgb, .bsc, .bmc4, .bsp, .ch$,
// .hrg, .trd, .scl, .tap, .zip, in any letter case; Unknown for anything else.
FileKind KindByName(std::string_view name);

// The kind the bytes show: by signature first (MGH, SINCLAIR, a zip's local header, a Hobeta
// header announcing the bytes that follow it, a tape's first header block), then a TR-DOS disk
// where the size is no picture's and the identifier and catalogue make sense as one, then the
// code an .hlr file starts with and a version 2 or 3 .z80 header, then by size (12288 bytes are
// read as a Timex hi-colour .scr).
FileKind KindByContent(std::span<const std::uint8_t> bytes);

// What a file of that kind is, for messages: "a 6912-byte screen", "a TR-DOS disk image", ...
std::string_view KindDescription(FileKind kind);

// The most bytes any file of that kind is read to (one more shows that a file is too large).
inline constexpr std::size_t kLargestPicture = 147487;           // a 128K .sna, the largest of fixed size
inline constexpr std::size_t kLargestZ80 = 87 + 16 * (3 + 16384); // a .z80 of sixteen unpacked pages
inline constexpr std::size_t kLargestBsp = 13896 + 2 * 304 * 384; // two screens, two streams of 2 bytes a pixel pair
inline constexpr std::size_t kLargestChr = 7 + 255 * 255 * 18;    // 255 × 255 cells of two screens
inline constexpr std::size_t kLargestContainer = 1024 * 1024;    // a disk image, archive or tape
std::size_t ReadBound(FileKind kind);

// The leading bytes of a file of that kind that, with its size, decide whether its parser takes
// it and with which screens, canvas and notes: the rest is pixels. ReadBound(kind) for a kind
// whose content decides more, which is read whole.
std::size_t DecidingBytes(FileKind kind);

// True for the sizes a picture file of some kind has (Hobeta's included): the entries of a
// container worth reading.
bool HasPictureSize(std::size_t size);

// The picture kind of that size, or Unknown: what a container's entry is when the container
// says only how long it is. Only 12288 bytes are shared (a Timex hi-colour .scr, an .mlt, an
// .mc): they are the screen.
FileKind KindOfPictureSize(std::size_t size);

// The fewest bytes any picture takes, an attribute picture: a container holds no more pictures
// than its bytes can hold side by side.
inline constexpr std::size_t kSmallestPicture = 768;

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
ParsedPicture ParseMlt(std::span<const std::uint8_t> bytes);
ParsedPicture ParseMc(std::span<const std::uint8_t> bytes);
ParsedPicture ParseIfl(std::span<const std::uint8_t> bytes);
ParsedPicture ParseMc4(std::span<const std::uint8_t> bytes);
ParsedPicture ParseAttributes(std::span<const std::uint8_t> bytes);
ParsedPicture ParseHlr(std::span<const std::uint8_t> bytes);
ParsedPicture ParseStl(std::span<const std::uint8_t> bytes);
ParsedPicture ParseSna(std::span<const std::uint8_t> bytes);
ParsedPicture ParseZ80(std::span<const std::uint8_t> bytes);
ParsedPicture ParseTricolour(std::span<const std::uint8_t> bytes);
ParsedPicture ParseBsc(std::span<const std::uint8_t> bytes);
ParsedPicture ParseBmc4(std::span<const std::uint8_t> bytes);
ParsedPicture ParseBsp(std::span<const std::uint8_t> bytes);
ParsedPicture ParseChr(std::span<const std::uint8_t> bytes);
ParsedPicture ParseHrg(std::span<const std::uint8_t> bytes);

// True for bytes that begin as an .hlr file does, and for a version 2 or 3 .z80 header.
bool HasHlrSignature(std::span<const std::uint8_t> bytes);
bool HasZ80Signature(std::span<const std::uint8_t> bytes);

// The Hobeta checksum of a 17-byte header's first fifteen bytes.
std::uint16_t HobetaChecksum(std::span<const std::uint8_t> header);
