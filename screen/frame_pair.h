// The colour tables and the builder of the two alternating pictures.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "screen/screen_file.h"
#include "screen/settings.h"

// Red, green and blue levels of the sixteen palette indices: each component is 0 or the level
// of its half ("gamma_bright_off" for 0-7, "gamma_bright_on" for 8-15), or with a published
// "palette" its NN and BB levels (palette.h).
struct ColourTables {
  std::array<std::uint8_t, 16> red{}, green{}, blue{};
};

ColourTables BuildColourTables(const ViewerSettings& settings);

// 0xFF000000 | red << 16 | green << 8 | blue: one D3DFMT_A8R8G8B8 texel.
std::uint32_t XrgbColour(const ColourTables& tables, int paletteIndex);

// A writable 32-bit picture: base address, bytes between rows, size in texels.
struct FrameImage {
  std::uint8_t* base = nullptr;
  std::ptrdiff_t pitch = 0;
  int width = 0;
  int height = 0;
};

enum class Picture { A, B };

// Which screen (0 or 1) line y of a picture is taken from under blinkmode; modes other than
// 0, 1 and 2 act as 0.
int LineSource(Picture picture, int y, std::uint8_t blinkmode);

// One screen as the builder reads it. Plain screens have one attribute byte per 8×8 cell;
// multicolour screens have cells 8 pixels wide and 4, 2 or 1 lines high, so line y takes its
// attributes from row y / cellHeight.
struct ScreenPlanes {
  std::array<std::uint8_t, 6144> bitmap{};  // ZX interleaved order, as in a plain .scr
  std::vector<std::uint8_t> attributes;     // 32 bytes per cell row, 192 / cellHeight rows
  int cellHeight = 8;                       // 8, 4, 2 or 1
  int border = -1;                          // border colour 0-7 where the file carries one
};

// True when cellHeight is 8, 4, 2 or 1 and attributes holds exactly its 192 / cellHeight rows.
bool PlanesAreWhole(const ScreenPlanes& screen);

// The bitmap and attributes of a Hobeta screen image, cell height 8, no border colour.
ScreenPlanes PlanesOf(const ScreenImage& image);

// Writes the picture, each screen pixel as an N×N block (N = texturemode), into the
// 256·N × 192·N texels at the top left of target, stepping by its pitch; bytes past each row's
// last texel are left alone. A null base, or a target smaller than the picture, is left
// untouched; so is everything when N is 0.
void BuildFramePair(Picture picture, const ScreenImage& screen0, const ScreenImage& screen1,
                    const ViewerSettings& settings, const ColourTables& tables, const FrameImage& target);

// The same picture from screens of any cell height (each screen its own); the same rules for
// scale, line mixing, pitch and targets left untouched. Screens that are not whole
// (PlanesAreWhole) leave the target untouched too.
void BuildFramePair(Picture picture, const ScreenPlanes& screen0, const ScreenPlanes& screen1,
                    const ViewerSettings& settings, const ColourTables& tables, const FrameImage& target);
