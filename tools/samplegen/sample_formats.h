// Files in the formats artists publish pictures in, and the containers that hold them, written by
// the project's own code: the samples beside the viewer and the fixtures of the tests.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "screen/screen_file.h"

using FileBytes = std::vector<std::uint8_t>;

struct NamedFile {
  std::string name;
  FileBytes bytes;
};

// The 6912 bytes of a screen: bitmap and attributes, without the Hobeta header.
FileBytes ScreenBytes(const ScreenImage& image);

// A Hobeta file: the 17-byte header, with its length and checksum, around the data.
FileBytes HobetaFile(std::string_view name, std::span<const std::uint8_t> data);

// One screen of a multicolour picture: the bitmap in ZX order, one attribute per 8-pixel cell
// of each line (192 rows of 32), whatever the cell height of the file.
struct MulticolourScreen {
  std::array<std::uint8_t, 6144> bitmap{};
  std::array<std::uint8_t, 192 * 32> lineAttributes{};
  int border = 0;
};

// An MGH file of cell height 8, 4, 2 or 1: each cell takes the attributes of its first line;
// with cell height 1 the outer columns keep 8×8 cells.
FileBytes MghFile(int cellHeight, const MulticolourScreen& screen0, const MulticolourScreen& screen1);

// The one-screen multicolour files: the bitmap (in the screen's order, or line by line for .mc)
// and the attributes of every cellHeight-th line: .mlt and .mc 1, .ifl 2, .mc4 4.
FileBytes MulticolourFile(const MulticolourScreen& screen, int cellHeight, bool linearBitmap);
// A Timex hi-colour .scr: the bitmap and each line's attributes at the offset of the bitmap
// byte they colour; with a 64-byte palette after it, a ULAplus hi-colour .scr.
FileBytes HiColourFile(const MulticolourScreen& screen);
// An .hlr: its start code, the 8-byte line pattern at 84, two screens' attributes at 92 and 860.
FileBytes HlrFile(const std::array<std::uint8_t, 8>& pattern, std::span<const std::uint8_t> attributes0,
                  std::span<const std::uint8_t> attributes1);
// An .stl whose block colours are worked out from each block's place and screen.
FileBytes StlFile();

// Snapshots: a 48K .sna around one screen; a 128K .sna with screen5 in bank 5 and screen7 in
// bank 7, the port 0x7FFD byte given (its low bits the paged bank); a .z80 of version 2 (48K,
// hardware 0) or 3 (128K, hardware 4) with the screens in pages 8 and 10, packed.
FileBytes Sna48File(std::span<const std::uint8_t> screen);
FileBytes Sna128File(std::span<const std::uint8_t> screen5, std::span<const std::uint8_t> screen7, std::uint8_t port);
FileBytes Z80File(std::span<const std::uint8_t> screen5, std::span<const std::uint8_t> screen7, bool has128K,
                  std::uint8_t port);
// One .z80 page packed as ED ED count byte runs, as the format packs it.
FileBytes PackZ80Page(std::span<const std::uint8_t> page);
// A hostile 128K .z80: its header, then a page 8 whose packed runs unpack to 16 KiB and 65
// bytes more.
FileBytes Z80PageOverrun();

// Border art of 384 × 304 canvas pixels (a palette index 0-7 each, row by row) from a rule of
// the pixel pair, line and seed; the screen's area is left 0.
std::vector<std::uint8_t> BorderArt(int seed);
// The 4224 .bsc border bytes of art whose colours change only every 8 pixels.
FileBytes BscBorderBytes(std::span<const std::uint8_t> art);
// A .bsp border stream of art whose colours change only every 2 pixels: runs of pixel pairs, a
// code for each length (0 to the segment's end, 2 for 12, n + 13, or 1 and a count byte).
FileBytes BspBorderStream(std::span<const std::uint8_t> art);
// A .bsp of one or two screens, with border streams where art is given (one per screen).
FileBytes BspFile(std::string_view title, std::string_view author, const std::vector<FileBytes>& screens,
                  const std::vector<std::vector<std::uint8_t>>& art);
// A .ch$ of columns × rows cells for one or two screens: cell (c, r) of screen s has bitmap byte
// line l = c * 7 + r * 3 + l + 5 s and attribute from the cell's place.
FileBytes ChrFile(int columns, int rows, int screens);

// A TR-DOS disk image of 160 tracks with the files in its catalogue, type C, in order; names
// are cut to 8 characters.
FileBytes TrdImage(const std::vector<NamedFile>& files);
// An SCL archive of the files, type C, with its checksum.
FileBytes SclArchive(const std::vector<NamedFile>& files);
// A tape: for each file a code header (name cut to 10 characters, start 16384 for a screen)
// and its data block.
FileBytes TapeFile(const std::vector<NamedFile>& files);
// A zip file holding the files, deflated, under their names.
FileBytes ZipFile(const std::vector<NamedFile>& files);

// The samples of every format and container, with their file names.
std::vector<NamedFile> BuildFormatSamples();
