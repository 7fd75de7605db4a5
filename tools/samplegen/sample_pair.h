// The project's own sample pair: two screens that show every mix of the fifteen distinct colours
// and what each blinkmode does, and a settings file with every key at its default.
//
// Cell rows 0-15 are a matrix: entry (i, j) is two cells wide at row 1 + i, column 2 + 2j, and
// shows distinct colour i in screen 0 and colour j in screen 1, so it is seen as their mix. Row 0
// and columns 0-1 show colour j and i alone, in both screens. Each entry has a black rim on its
// right and bottom pixels.
//
// Cell rows 17-22 hold three bands of two rows; in each, screen 1 is screen 0 with ink and paper
// exchanged, in four pairs of colours eight columns wide. Rows 17-18 differ as whole areas, rows
// 19-20 line by line, rows 21-22 every other pair of lines. Each blinkmode makes one band flicker
// as a whole: 0 the first, 1 the second, 2 the third.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/screen_file.h"

// The header of a Hobeta file: an 8-character name padded with spaces, a type letter, the start
// address and the length of the data, the length in 256-byte sectors, and a checksum.
std::array<std::uint8_t, kScreenHeaderSize> HobetaHeader(std::string_view name, char type, std::uint16_t start,
                                                         std::uint16_t length);

// Palette indices of the fifteen distinct colours: black, the seven normal ones, the seven
// BRIGHT ones (BRIGHT black is black).
inline constexpr std::array<int, 15> kDistinctColours = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15};

struct BlinkPair {
  int ink, paper;  // palette indices of the same brightness
};
inline constexpr std::array<BlinkPair, 4> kBlinkPairs = {{{15, 8}, {1, 6}, {10, 13}, {4, 3}}};
inline constexpr int kBlinkBandRow = 17;  // first cell row of the whole-area band

struct SamplePair {
  ScreenImage screen0;  // "texture0.$c", header included
  ScreenImage screen1;  // "texture1.$c"
};

SamplePair BuildSamplePair();

// "tessmora.ini" with every key at its default.
std::string DefaultSettingsText();
