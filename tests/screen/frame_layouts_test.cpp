// The builder on the layouts beyond a plain screen: bitmaps row by row, attributes in the
// bitmap's order, ULAplus palettes, pixels taller than wide, border art around a screen placed on
// a larger canvas, and pictures of one or three screens; each texel held to the rules one pixel
// at a time.
#include "screen/frame_pair.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::uint8_t Next(std::uint32_t& seed) {
  seed = seed * 1103515245u + 12345u;
  return static_cast<std::uint8_t>(seed >> 16);
}

std::size_t Interleaved(int y) { return static_cast<std::size_t>(2048 * (y / 64) + 256 * (y % 8) + 32 * ((y % 64) / 8)); }

// What a layout case asks of its screens.
struct LayoutCase {
  const char* name;
  int columns, lines;
  ByteOrder bitmapOrder, attributeOrder;
  int cellHeight;
  bool palette;
  int lineHeight;
  Canvas canvas;
  int left, top;
  bool borderArt;
  int screens;
  int n;
  int blinkmode;
};

ScreenPlanes NoiseScreen(const LayoutCase& c, std::uint32_t seed) {
  ScreenPlanes screen;
  screen.columns = c.columns;
  screen.lines = c.lines;
  screen.bitmapOrder = c.bitmapOrder;
  screen.attributeOrder = c.attributeOrder;
  screen.cellHeight = c.cellHeight;
  screen.lineHeight = c.lineHeight;
  screen.left = c.left;
  screen.top = c.top;
  screen.bitmap.resize(static_cast<std::size_t>(c.columns * c.lines));
  for (std::uint8_t& byte : screen.bitmap) byte = Next(seed);
  screen.attributes.resize(static_cast<std::size_t>(c.columns * ((c.lines + c.cellHeight - 1) / c.cellHeight)));
  for (std::uint8_t& byte : screen.attributes) byte = Next(seed);
  if (c.palette) {
    screen.palette.resize(64);
    for (std::uint8_t& byte : screen.palette) byte = Next(seed);
  }
  if (c.borderArt) {
    screen.borderArt.resize(static_cast<std::size_t>(c.canvas.width * c.canvas.height));
    for (std::uint8_t& byte : screen.borderArt) byte = Next(seed);
  }
  return screen;
}

std::uint32_t Texel(int red, int green, int blue) {
  return 0xFF000000u | static_cast<std::uint32_t>(red << 16 | green << 8 | blue);
}

std::uint32_t PaletteTexel(const ColourTables& tables, int index) {
  return Texel(tables.red[static_cast<std::size_t>(index)], tables.green[static_cast<std::size_t>(index)],
               tables.blue[static_cast<std::size_t>(index)]);
}

std::uint32_t UlaPlus(std::uint8_t entry) {
  static const int kThree[8] = {0, 36, 73, 109, 146, 182, 219, 255};
  static const int kTwo[4] = {0, 85, 170, 255};
  return Texel(kThree[(entry >> 2) & 7], kThree[entry >> 5], kTwo[entry & 3]);
}

// Canvas pixel (x, y) of the picture showing screen `shown`, from the rules alone.
std::uint32_t ModelTexel(const std::vector<ScreenPlanes>& screens, std::size_t shown, const Canvas& canvas,
                         const ViewerSettings& settings, const ColourTables& tables, int x, int y) {
  std::size_t from = shown;
  const bool exchanged = (settings.blinkmode == 1 && y % 2 == 1) || (settings.blinkmode == 2 && y % 4 >= 2);
  if (exchanged) from = (shown + 1) % screens.size();
  const ScreenPlanes& s = screens[from];
  const int ax = x - s.left, ay = y - s.top;
  if (ax < 0 || ay < 0 || ax >= 8 * s.columns || ay >= s.lines * s.lineHeight) {
    if (s.borderArt.empty()) return Texel(0, 0, 0);
    return PaletteTexel(tables, s.borderArt[static_cast<std::size_t>(y * canvas.width + x)] & 15);
  }
  const int line = ay / s.lineHeight, c = ax / 8;
  const std::size_t bitmapAt = s.bitmapOrder == ByteOrder::Interleaved ? Interleaved(line) + static_cast<std::size_t>(c)
                                                                        : static_cast<std::size_t>(line * s.columns + c);
  const std::size_t attributeAt = s.attributeOrder == ByteOrder::Interleaved
                                      ? Interleaved(line) + static_cast<std::size_t>(c)
                                      : static_cast<std::size_t>((line / s.cellHeight) * s.columns + c);
  const bool ink = (s.bitmap[bitmapAt] >> (7 - ax % 8) & 1) != 0;
  const std::uint8_t a = s.attributes[attributeAt];
  if (!s.palette.empty()) {
    const int entry = 16 * (a >> 6) + (ink ? (a & 7) : 8 + ((a >> 3) & 7));
    return UlaPlus(s.palette[static_cast<std::size_t>(entry)]);
  }
  const int bright = a >> 6 & 1;
  return PaletteTexel(tables, 8 * bright + (ink ? a & 7 : a >> 3 & 7));
}

class Layouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layouts, EveryTexelAsTheRulesSay) {
  const LayoutCase& c = GetParam();
  std::vector<ScreenPlanes> screens;
  for (int s = 0; s < c.screens; ++s) screens.push_back(NoiseScreen(c, 40u + static_cast<std::uint32_t>(s)));
  for (const ScreenPlanes& screen : screens) ASSERT_TRUE(PlanesFit(screen, c.canvas));
  ViewerSettings settings;
  settings.texturemode = static_cast<std::uint8_t>(c.n);
  settings.blinkmode = static_cast<std::uint8_t>(c.blinkmode);
  settings.gamma_bright_on = 240;
  settings.gamma_bright_off = 100;
  const ColourTables tables = BuildColourTables(settings);
  const int width = c.canvas.width * c.n, height = c.canvas.height * c.n;
  const std::ptrdiff_t pitch = 4 * width + 12;
  for (std::size_t shown = 0; shown < screens.size(); ++shown) {
    std::vector<std::uint8_t> memory(static_cast<std::size_t>(pitch * height), 0xA5);
    BuildFrame(shown, screens, c.canvas, settings, tables, FrameImage{memory.data(), pitch, width, height});
    for (int ty = 0; ty < height; ++ty) {
      for (int tx = 0; tx < width; ++tx) {
        std::uint32_t texel;
        std::memcpy(&texel, memory.data() + ty * pitch + 4 * tx, 4);
        ASSERT_EQ(texel, ModelTexel(screens, shown, c.canvas, settings, tables, tx / c.n, ty / c.n))
            << "screen " << shown << " texel " << tx << "," << ty;
      }
      for (std::ptrdiff_t padding = 4 * width; padding < pitch; ++padding) {
        ASSERT_EQ(memory[static_cast<std::size_t>(ty * pitch + padding)], 0xA5) << "row " << ty;
      }
    }
  }
}

constexpr ByteOrder kI = ByteOrder::Interleaved, kL = ByteOrder::Linear;

const LayoutCase kLayoutCases[] = {
    {"linear_bitmap_cells_8x1", 32, 192, kL, kL, 1, false, 1, {256, 192}, 0, 0, false, 2, 1, 0},
    {"linear_cells_8x2_three_screens_blink", 32, 192, kI, kL, 2, false, 1, {256, 192}, 0, 0, false, 3, 2, 1},
    {"attributes_in_bitmap_order", 32, 192, kI, kI, 1, false, 1, {256, 192}, 0, 0, false, 1, 1, 0},
    {"ulaplus_palette", 32, 192, kI, kL, 8, true, 1, {256, 192}, 0, 0, false, 2, 3, 2},
    {"ulaplus_hi_colour", 32, 192, kI, kI, 1, true, 1, {256, 192}, 0, 0, false, 1, 1, 1},
    {"monochrome_one_row", 32, 192, kI, kL, 192, false, 1, {256, 192}, 0, 0, false, 3, 1, 0},
    {"border_art_around_a_screen", 32, 192, kI, kL, 8, false, 1, {384, 304}, 64, 64, true, 2, 2, 1},
    {"border_art_scale_four", 32, 192, kI, kL, 8, false, 1, {384, 304}, 64, 64, true, 1, 4, 0},
    {"black_around_a_screen", 32, 192, kI, kL, 8, false, 1, {300, 200}, 10, 3, false, 2, 1, 2},
    {"hi_res_tall_pixels", 64, 192, kL, kL, 192, false, 2, {512, 384}, 0, 0, false, 2, 1, 1},
    {"character_cells_odd_size", 5, 24, kL, kL, 8, false, 1, {40, 24}, 0, 0, false, 2, 3, 0},
    // Border art of every scale's expansion, and of lengths that are no multiple of eight.
    {"border_art_around_cells_scale_eight", 5, 24, kL, kL, 8, false, 1, {60, 40}, 11, 7, true, 2, 8, 1},
    {"border_art_around_cells_scale_five", 5, 24, kL, kL, 8, false, 1, {53, 33}, 3, 2, true, 2, 5, 2},
    {"border_art_around_cells_scale_three", 5, 24, kL, kL, 8, false, 1, {47, 30}, 1, 5, true, 3, 3, 1},
    {"border_art_around_cells_scale_one", 5, 24, kL, kL, 8, false, 1, {45, 29}, 2, 1, true, 1, 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, Layouts, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(UlaPlusColour, LevelsFromTheEntryBits) {
  EXPECT_EQ(UlaPlusColour(0x00), 0xFF000000u);
  EXPECT_EQ(UlaPlusColour(0xFF), 0xFFFFFFFFu);
  EXPECT_EQ(UlaPlusColour(0b111'000'00), 0xFF00FF00u);  // green 7
  EXPECT_EQ(UlaPlusColour(0b000'100'00), 0xFF920000u);  // red 4: 4 * 73 / 2 = 146
  EXPECT_EQ(UlaPlusColour(0b001'000'10), 0xFF0024AAu);  // green 1: 36, blue 2: 170
}

TEST(LineSource, ThreeScreensTakeTheExchangedLinesFromTheNextRound) {
  EXPECT_EQ(LineSource(2, 3, 1, 1), 0);
  EXPECT_EQ(LineSource(1, 3, 1, 1), 2);
  EXPECT_EQ(LineSource(1, 3, 2, 2), 2);
  EXPECT_EQ(LineSource(1, 3, 1, 2), 1);
  EXPECT_EQ(LineSource(0, 1, 3, 1), 0);
}

TEST(MonochromePlanes, OneAttributeForEveryCell) {
  std::vector<std::uint8_t> bitmap(6144, 0x81);
  const ScreenPlanes screen = MonochromePlanes(bitmap, 0x42);
  EXPECT_TRUE(PlanesFit(screen, Canvas{}));
  EXPECT_EQ(screen.attributes, std::vector<std::uint8_t>(32, 0x42));
  EXPECT_EQ(screen.bitmap, bitmap);
}

struct MisfitCase {
  const char* name;
  void (*spoil)(ScreenPlanes&, Canvas&);
};

class Misfits : public ::testing::TestWithParam<MisfitCase> {};

TEST_P(Misfits, LeaveTheTargetAlone) {
  const LayoutCase base = kLayoutCases[6];  // border art around a screen
  ScreenPlanes good = NoiseScreen(base, 1), spoilt = NoiseScreen(base, 2);
  Canvas canvas = base.canvas;
  GetParam().spoil(spoilt, canvas);
  EXPECT_FALSE(PlanesFit(spoilt, canvas));
  const ViewerSettings settings;
  std::vector<std::uint8_t> memory(static_cast<std::size_t>(4 * 400 * 320), 0xA5);
  BuildFrame(0, std::vector<ScreenPlanes>{good, spoilt}, canvas, settings, BuildColourTables(settings),
             FrameImage{memory.data(), 4 * 400, 400, 320});
  EXPECT_EQ(memory, std::vector<std::uint8_t>(memory.size(), 0xA5));
}

const MisfitCase kMisfitCases[] = {
    {"area_past_the_right_edge", [](ScreenPlanes& s, Canvas&) { s.left = 129; }},
    {"area_past_the_bottom", [](ScreenPlanes& s, Canvas&) { s.top = 113; }},
    {"negative_place", [](ScreenPlanes& s, Canvas&) { s.left = -1; }},
    {"border_art_of_another_canvas", [](ScreenPlanes& s, Canvas&) { s.borderArt.pop_back(); }},
    {"canvas_smaller_than_the_art", [](ScreenPlanes&, Canvas& c) { c.height = 303; }},
    {"palette_short", [](ScreenPlanes& s, Canvas&) { s.palette.assign(63, 0); }},
    {"interleaved_wide_bitmap",
     [](ScreenPlanes& s, Canvas&) {
       s.columns = 16;
       s.bitmap.resize(16 * 192);
       s.attributes.resize(16 * 24);
     }},
    {"interleaved_attributes_of_tall_cells", [](ScreenPlanes& s, Canvas&) { s.attributeOrder = ByteOrder::Interleaved; }},
    {"line_height_zero", [](ScreenPlanes& s, Canvas&) { s.lineHeight = 0; }},
    {"bitmap_short", [](ScreenPlanes& s, Canvas&) { s.bitmap.pop_back(); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, Misfits, ::testing::ValuesIn(kMisfitCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(BuildFrame, NoScreensOrAShownIndexPastThemLeaveTheTargetAlone) {
  const ViewerSettings settings;
  std::vector<std::uint8_t> memory(4 * 256 * 192, 0xA5);
  const FrameImage target{memory.data(), 4 * 256, 256, 192};
  BuildFrame(0, {}, Canvas{}, settings, BuildColourTables(settings), target);
  BuildFrame(2, std::vector<ScreenPlanes>(2), Canvas{}, settings, BuildColourTables(settings), target);
  EXPECT_EQ(memory, std::vector<std::uint8_t>(memory.size(), 0xA5));
}

}  // namespace
