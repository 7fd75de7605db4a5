// The colour tables and the builder of the two alternating pictures.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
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

// Where the bytes of a plane sit: row after row, or (for 32 × 192 planes) in the ULA's
// interleaved line order that screen_file.h describes.
enum class ByteOrder : std::uint8_t { Interleaved, Linear };

// One screen as the builder reads it: a screen area of `columns` bytes (8 pixels each, most
// significant bit leftmost) by `lines` pixel lines, coloured by attribute rows of `columns`
// bytes that each cover cellHeight lines (the last row may cover fewer), placed on the canvas at
// (left, top). Plain screens have one attribute byte per 8×8 cell; multicolour screens have
// cells 4, 2 or 1 lines high; a monochrome screen (a bitmap alone, a tricolour screen, Timex
// hi-res) is one attribute row as high as the screen. Each pixel line takes lineHeight canvas
// lines (2 for Timex hi-res, whose pixels are twice as tall as wide).
struct ScreenPlanes {
  std::vector<std::uint8_t> bitmap = std::vector<std::uint8_t>(6144);
  ByteOrder bitmapOrder = ByteOrder::Interleaved;
  int columns = 32;
  int lines = 192;
  std::vector<std::uint8_t> attributes;
  ByteOrder attributeOrder = ByteOrder::Linear;  // Interleaved: cell height 1, rows in the bitmap's order
  int cellHeight = 8;
  // Empty, or 64 ULAplus entries GGGRRRBB: attribute bits 7-6 choose a group g of 16, ink is
  // entry 16g + ink, paper 16g + 8 + paper, at the palette's own levels.
  std::vector<std::uint8_t> palette;
  int lineHeight = 1;
  int left = 0, top = 0;
  // Border art: empty, or one palette index (0-15) per canvas pixel, row by row, for the canvas
  // outside the screen area (inside it the bytes are not read). Without it that part is black.
  std::vector<std::uint8_t> borderArt;
  int border = -1;  // border colour 0-7 where the file carries one
};

// True when the planes are consistent: a bitmap of columns × lines bytes (interleaved only at
// 32 × 192), cellHeight ≥ 1 with exactly its rows of attributes (one per line when interleaved),
// a palette of 0 or 64 entries, lineHeight ≥ 1.
bool PlanesAreWhole(const ScreenPlanes& screen);

// True when the planes are whole, their screen area lies on the canvas and border art, where
// there is some, covers the canvas.
bool PlanesFit(const ScreenPlanes& screen, const Canvas& canvas);

// The bitmap and attributes of a Hobeta screen image, cell height 8, no border colour.
ScreenPlanes PlanesOf(const ScreenImage& image);

// A monochrome screen: the bitmap (6144 bytes, interleaved) with one attribute for every cell.
ScreenPlanes MonochromePlanes(std::span<const std::uint8_t> bitmap, std::uint8_t attribute);

// The 8-bit levels of a ULAplus palette entry GGGRRRBB as one D3DFMT_A8R8G8B8 texel.
std::uint32_t UlaPlusColour(std::uint8_t entry);

// Which screen of `count` line y of the picture that shows screen `shown` is taken from under
// blinkmode: its own, or on the exchanged lines the next one round (for two screens, the other).
int LineSource(int shown, int count, int y, std::uint8_t blinkmode);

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

// The picture that shows screen `shown` (0 to screens.size() - 1) of a picture on a canvas:
// canvas.width·N × canvas.height·N texels, the same rules for scale, pitch and targets left
// untouched; line mixing takes the exchanged lines from the next screen round. Screens that do
// not fit the canvas (PlanesFit), an empty list or a shown index past it leave the target
// untouched too.
void BuildFrame(std::size_t shown, std::span<const ScreenPlanes> screens, const Canvas& canvas,
                const ViewerSettings& settings, const ColourTables& tables, const FrameImage& target);
