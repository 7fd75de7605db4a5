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
