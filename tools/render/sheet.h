// One sheet of a picture for sharing and bug reports: a title line, then panels of one size side
// by side (the screens, the mix, the flicker map), each under its label, on a dark ground.
//
//   margin | title                                   |
//          | label A      gap | label B      gap | ...
//          | panel A          | panel B          | ...  margin
#pragma once

#include <string>
#include <vector>

#include "tools/render/bitmap_font.h"
#include "tools/render/rgb_image.h"

inline constexpr int kSheetMargin = 8;
inline constexpr int kSheetGap = 8;
inline constexpr int kSheetTextScale = 2;
// A line of text: its glyphs at kSheetTextScale with 4 pixels above and below.
inline constexpr int kSheetLineHeight = kGlyphHeight * kSheetTextScale + 8;
inline constexpr std::uint8_t kSheetGround[3] = {0x18, 0x18, 0x18};
inline constexpr std::uint8_t kSheetInk[3] = {0xF0, 0xF0, 0xF0};

struct SheetPanel {
  const RgbImage* image = nullptr;
  std::string label;
};

struct SheetLayout {
  int width = 0, height = 0;
  std::vector<int> panelX;  // the left edge of each panel; all start at panelY
  int panelY = 0;
};

// Where count panels of width x height go.
SheetLayout LayOutSheet(int width, int height, std::size_t count);

// The sheet; empty when there is no panel or their sizes differ. Labels and title are cut at
// their panel's (the sheet's) right edge.
RgbImage MakeSheet(const std::string& title, const std::vector<SheetPanel>& panels);
