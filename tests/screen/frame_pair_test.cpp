#include "screen/frame_pair.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t kSentinel = 0xA5;

// Target memory with room on every side, filled with a sentinel so stray writes show.
class Canvas {
 public:
  Canvas(int width, int height, std::ptrdiff_t pitch, std::size_t misalign = 0)
      : pitch_(pitch), bytes_(kGuard * 2 + static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height) + misalign, kSentinel),
        width_(width), height_(height), offset_(kGuard + misalign) {}

  FrameImage Image() { return FrameImage{bytes_.data() + offset_, pitch_, width_, height_}; }

  std::uint32_t Texel(int x, int y) const {
    std::uint32_t value;
    std::memcpy(&value, bytes_.data() + offset_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch_) + 4 * static_cast<std::size_t>(x), 4);
    return value;
  }

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::size_t Offset() const { return offset_; }

 private:
  static constexpr std::size_t kGuard = 64;
  std::ptrdiff_t pitch_;
  std::vector<std::uint8_t> bytes_;
  int width_, height_;
  std::size_t offset_;
};

bool Untouched(const Canvas& canvas) {
  for (const std::uint8_t byte : canvas.Bytes()) {
    if (byte != kSentinel) return false;
  }
  return true;
}

ViewerSettings Settings(int n, int blinkmode = 0) {
  ViewerSettings settings;
  settings.texturemode = static_cast<std::uint8_t>(n);
  settings.blinkmode = static_cast<std::uint8_t>(blinkmode);
  return settings;
}

ScreenImage Noise(std::uint32_t seed) {
  ScreenImage image;
  for (std::uint8_t& byte : image.bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(seed >> 16);
  }
  return image;
}

// Every cell paper of one palette index, no ink pixels.
ScreenImage Solid(int paletteIndex) {
  ScreenImage image;
  const auto attribute = static_cast<std::uint8_t>((paletteIndex >= 8 ? 0x40 : 0) | (paletteIndex & 7) << 3);
  for (std::size_t i = kScreenAttributeOffset; i < kScreenImageSize; ++i) image.bytes[i] = attribute;
  return image;
}

// The picture texel by texel, straight from the rules: the model the builder is held to.
std::uint32_t ModelTexel(Picture picture, const ScreenImage& s0, const ScreenImage& s1, const ViewerSettings& settings,
                         const ColourTables& tables, int tx, int ty) {
  const int n = settings.texturemode;
  const int x = tx / n, y = ty / n, c = x / 8, k = x % 8;
  bool fromOne = picture == Picture::B;
  if (settings.blinkmode == 1 && y % 2 == 1) fromOne = !fromOne;
  if (settings.blinkmode == 2 && (y & 2) != 0) fromOne = !fromOne;
  const ScreenImage& s = fromOne ? s1 : s0;
  const std::uint8_t pixels = s.bytes[17 + 2048 * (y / 64) + 256 * (y % 8) + 32 * ((y % 64) / 8) + c];
  const std::uint8_t attribute = s.bytes[6161 + 32 * (y / 8) + c];
  const int bright = (attribute >> 6) & 1;
  const int index = (pixels & (0x80 >> k)) != 0 ? 8 * bright + (attribute & 7) : 8 * bright + ((attribute >> 3) & 7);
  return 0xFF000000u | std::uint32_t{tables.red[index]} << 16 | std::uint32_t{tables.green[index]} << 8 |
         tables.blue[index];
}

struct ColourCase {
  std::uint8_t on, off;
  int index;
  std::uint32_t expected;
};

class Colours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(Colours, LevelsFollowTheColourBits) {
  ViewerSettings settings;
  settings.gamma_bright_on = GetParam().on;
  settings.gamma_bright_off = GetParam().off;
  EXPECT_EQ(XrgbColour(BuildColourTables(settings), GetParam().index), GetParam().expected);
}

const ColourCase kColourCases[] = {
    {225, 216, 0, 0xFF000000}, {225, 216, 1, 0xFF0000D8}, {225, 216, 2, 0xFFD80000}, {225, 216, 3, 0xFFD800D8},
    {225, 216, 4, 0xFF00D800}, {225, 216, 5, 0xFF00D8D8}, {225, 216, 6, 0xFFD8D800}, {225, 216, 7, 0xFFD8D8D8},
    {225, 216, 8, 0xFF000000}, {225, 216, 9, 0xFF0000E1}, {225, 216, 10, 0xFFE10000}, {225, 216, 15, 0xFFE1E1E1},
    {255, 0, 7, 0xFF000000},   {255, 0, 15, 0xFFFFFFFF},  {44, 128, 14, 0xFF2C2C00}, {44, 128, 6, 0xFF808000},
    {0, 0, 15, 0xFF000000},
};

INSTANTIATE_TEST_SUITE_P(Cases, Colours, ::testing::ValuesIn(kColourCases));

TEST(ColourTables, DefaultTablesAsListed) {
  const ColourTables t = BuildColourTables(ViewerSettings{});
  const std::array<std::uint8_t, 16> red{0, 0, 216, 216, 0, 0, 216, 216, 0, 0, 225, 225, 0, 0, 225, 225};
  const std::array<std::uint8_t, 16> green{0, 0, 0, 0, 216, 216, 216, 216, 0, 0, 0, 0, 225, 225, 225, 225};
  const std::array<std::uint8_t, 16> blue{0, 216, 0, 216, 0, 216, 0, 216, 0, 225, 0, 225, 0, 225, 0, 225};
  EXPECT_EQ(t.red, red);
  EXPECT_EQ(t.green, green);
  EXPECT_EQ(t.blue, blue);
}

TEST(BuildFramePair, BrightWhiteInkOverF0WithDefaults) {
  ScreenImage screen;
  screen.bytes[BitmapOffset(0, 0)] = 0xF0;
  screen.bytes[AttributeOffset(0, 0)] = 0x47;
  const ViewerSettings settings = Settings(1);
  Canvas canvas(256, 192, 256 * 4);
  BuildFramePair(Picture::A, screen, screen, settings, BuildColourTables(settings), canvas.Image());
  // In memory blue, green, red, alpha.
  const std::uint8_t white[4] = {225, 225, 225, 255}, black[4] = {0, 0, 0, 255};
  for (int x = 0; x < 8; ++x) {
    const std::uint8_t* texel = canvas.Bytes().data() + canvas.Offset() + 4 * x;
    EXPECT_EQ(std::memcmp(texel, x < 4 ? white : black, 4), 0) << "x " << x;
  }
}

TEST(BuildFramePair, ScaleTwoFillsTwoByTwoBlocks) {
  ScreenImage screen;
  // Pixel (13, 9): column byte 1, bit 5; red ink (2) on blue paper (1).
  screen.bytes[BitmapOffset(9, 1)] = 0x80 >> 5;
  screen.bytes[AttributeOffset(9, 1)] = 0x0A;
  const ViewerSettings settings = Settings(2);
  const ColourTables tables = BuildColourTables(settings);
  Canvas canvas(512, 384, 512 * 4);
  BuildFramePair(Picture::A, screen, screen, settings, tables, canvas.Image());
  const std::uint32_t red = XrgbColour(tables, 2), blue = XrgbColour(tables, 1);
  for (const auto& [x, y] : {std::pair{26, 18}, {27, 18}, {26, 19}, {27, 19}}) EXPECT_EQ(canvas.Texel(x, y), red);
  for (const auto& [x, y] : {std::pair{25, 18}, {28, 18}, {26, 17}, {26, 20}, {24, 19}, {29, 19}}) {
    EXPECT_EQ(canvas.Texel(x, y), blue) << x << "," << y;
  }
}

struct SourceCase {
  int blinkmode;
  Picture picture;
  const char* sources;  // the source screen of lines 0-7; the pattern repeats every 8 lines
};

class LineSources : public ::testing::TestWithParam<SourceCase> {};

TEST_P(LineSources, EachLineComesWholeFromItsScreen) {
  const SourceCase& c = GetParam();
  const ScreenImage blue = Solid(1), red = Solid(2);
  const ViewerSettings settings = Settings(1, c.blinkmode);
  const ColourTables tables = BuildColourTables(settings);
  Canvas canvas(256, 192, 256 * 4);
  BuildFramePair(c.picture, blue, red, settings, tables, canvas.Image());
  for (int y = 0; y < 192; ++y) {
    const std::uint32_t expected = XrgbColour(tables, c.sources[y % 8] == '0' ? 1 : 2);
    for (int x = 0; x < 256; ++x) ASSERT_EQ(canvas.Texel(x, y), expected) << "line " << y << " x " << x;
  }
  for (int y = 0; y < 8; ++y) EXPECT_EQ(LineSource(c.picture, y, static_cast<std::uint8_t>(c.blinkmode)), c.sources[y] - '0');
}

const SourceCase kSourceCases[] = {
    {0, Picture::A, "00000000"}, {0, Picture::B, "11111111"}, {1, Picture::A, "01010101"},
    {1, Picture::B, "10101010"}, {2, Picture::A, "00110011"}, {2, Picture::B, "11001100"},
    {3, Picture::A, "00000000"}, {3, Picture::B, "11111111"}, {255, Picture::A, "00000000"},
    {255, Picture::B, "11111111"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LineSources, ::testing::ValuesIn(kSourceCases));

struct ModelCase {
  int n;
  int blinkmode;
  int padding;  // bytes past each row
};

class AgainstModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(AgainstModel, EveryTexelAsTheRulesSayAndPaddingUntouched) {
  const ModelCase& c = GetParam();
  const ScreenImage s0 = Noise(7), s1 = Noise(11);
  ViewerSettings settings = Settings(c.n, c.blinkmode);
  settings.gamma_bright_on = 250;
  settings.gamma_bright_off = 120;
  const ColourTables tables = BuildColourTables(settings);
  const int width = 256 * c.n, height = 192 * c.n;
  const std::ptrdiff_t pitch = 4 * width + c.padding;
  for (const Picture picture : {Picture::A, Picture::B}) {
    Canvas canvas(width, height, pitch);
    BuildFramePair(picture, s0, s1, settings, tables, canvas.Image());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(canvas.Texel(x, y), ModelTexel(picture, s0, s1, settings, tables, x, y))
            << (picture == Picture::A ? "A" : "B") << " texel " << x << "," << y;
      }
    }
    // Everything outside the picture's texels: guards, and the padding of every row.
    const std::vector<std::uint8_t>& bytes = canvas.Bytes();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(i) - static_cast<std::ptrdiff_t>(canvas.Offset());
      const bool inside = at >= 0 && at / pitch < height && at % pitch < 4 * width;
      if (!inside) {
        ASSERT_EQ(bytes[i], kSentinel) << "byte " << at << " outside the picture was written";
      }
    }
  }
}

const ModelCase kModelCases[] = {
    {1, 0, 0}, {1, 1, 12}, {1, 2, 4},  {1, 6, 0},  {2, 0, 8},   {2, 1, 0},  {2, 2, 16},
    {3, 1, 4}, {4, 2, 0},  {5, 0, 20}, {8, 1, 64}, {9, 2, 4},   {16, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, AgainstModel, ::testing::ValuesIn(kModelCases));

TEST(BuildFramePair, IdenticalScreensGiveIdenticalPicturesInEveryMode) {
  const ScreenImage screen = Noise(3);
  for (const int mode : {0, 1, 2, 5}) {
    const ViewerSettings settings = Settings(2, mode);
    const ColourTables tables = BuildColourTables(settings);
    Canvas a(512, 384, 2048), b(512, 384, 2048);
    BuildFramePair(Picture::A, screen, screen, settings, tables, a.Image());
    BuildFramePair(Picture::B, screen, screen, settings, tables, b.Image());
    EXPECT_EQ(a.Bytes(), b.Bytes()) << "blinkmode " << mode;
  }
}

TEST(BuildFramePair, UnalignedTargetGetsTheSameTexels) {
  const ScreenImage s0 = Noise(5), s1 = Noise(6);
  for (const int n : {1, 3}) {
    const ViewerSettings settings = Settings(n, 1);
    const ColourTables tables = BuildColourTables(settings);
    const int width = 256 * n, height = 192 * n;
    Canvas aligned(width, height, 4 * width), shifted(width, height, 4 * width + 3, 1);
    BuildFramePair(Picture::B, s0, s1, settings, tables, aligned.Image());
    BuildFramePair(Picture::B, s0, s1, settings, tables, shifted.Image());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) ASSERT_EQ(shifted.Texel(x, y), aligned.Texel(x, y)) << x << "," << y;
    }
  }
}

TEST(BuildFramePair, NegativePitchRunsRowsUpwardFromTheBase) {
  const ScreenImage s0 = Noise(8), s1 = Noise(9);
  const ViewerSettings settings = Settings(2, 2);
  const ColourTables tables = BuildColourTables(settings);
  const int width = 512, height = 384;
  Canvas down(width, height, 4 * width), up(width, height, 4 * width);
  BuildFramePair(Picture::A, s0, s1, settings, tables, down.Image());
  FrameImage flipped = up.Image();
  flipped.base += static_cast<std::ptrdiff_t>(height - 1) * 4 * width;
  flipped.pitch = -4 * width;
  BuildFramePair(Picture::A, s0, s1, settings, tables, flipped);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) ASSERT_EQ(up.Texel(x, height - 1 - y), down.Texel(x, y)) << x << "," << y;
  }
}

struct RefusalCase {
  const char* name;
  int n;
  int width, height;
  std::ptrdiff_t pitch;
  bool nullBase;
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, TargetThatCannotHoldThePictureIsLeftAlone) {
  const RefusalCase& c = GetParam();
  const ViewerSettings settings = Settings(c.n);
  const ScreenImage screen = Noise(1);
  // Memory for a full 2x picture, so a write through a too-small view would still land in it.
  Canvas canvas(512, 384, 2048);
  FrameImage target = canvas.Image();
  target.width = c.width;
  target.height = c.height;
  target.pitch = c.pitch;
  if (c.nullBase) target.base = nullptr;
  BuildFramePair(Picture::A, screen, screen, settings, BuildColourTables(settings), target);
  EXPECT_TRUE(Untouched(canvas));
}

const RefusalCase kRefusalCases[] = {
    {"scale_zero", 0, 512, 384, 2048, false},
    {"null_base", 1, 256, 192, 1024, true},
    {"too_narrow", 2, 511, 384, 2048, false},
    {"too_short", 2, 512, 383, 2048, false},
    {"pitch_shorter_than_a_row", 1, 256, 192, 1020, false},
    {"pitch_zero", 1, 256, 192, 0, false},
    {"negative_pitch_shorter_than_a_row", 1, 256, 192, -1020, false},
    {"picture_of_a_larger_scale", 3, 512, 384, 2048, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, Refusal, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(BuildFramePair, LargerTargetGetsThePictureAtItsTopLeftOnly) {
  const ScreenImage screen = Noise(4);
  const ViewerSettings settings = Settings(1);
  const ColourTables tables = BuildColourTables(settings);
  Canvas canvas(300, 200, 300 * 4);
  BuildFramePair(Picture::A, screen, screen, settings, tables, canvas.Image());
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      if (x < 256 && y < 192) {
        ASSERT_EQ(canvas.Texel(x, y), ModelTexel(Picture::A, screen, screen, settings, tables, x, y));
      } else {
        ASSERT_EQ(canvas.Texel(x, y), 0xA5A5A5A5u) << x << "," << y;
      }
    }
  }
}

// Screens of one cell height with noise in every byte, each screen its own.
ScreenPlanes NoisePlanes(int cellHeight, std::uint32_t seed) {
  ScreenPlanes planes;
  planes.cellHeight = cellHeight;
  planes.attributes.resize(static_cast<std::size_t>(32 * (192 / cellHeight)));
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::uint8_t>(seed >> 16);
  };
  for (std::uint8_t& byte : planes.bitmap) byte = next();
  for (std::uint8_t& byte : planes.attributes) byte = next();
  return planes;
}

// The same texel rule with line y's attributes in row y / cellHeight of its own screen.
std::uint32_t ModelPlanesTexel(Picture picture, const ScreenPlanes& s0, const ScreenPlanes& s1,
                               const ViewerSettings& settings, const ColourTables& tables, int tx, int ty) {
  const int n = settings.texturemode;
  const int x = tx / n, y = ty / n, c = x / 8, k = x % 8;
  bool fromOne = picture == Picture::B;
  if (settings.blinkmode == 1 && y % 2 == 1) fromOne = !fromOne;
  if (settings.blinkmode == 2 && (y & 2) != 0) fromOne = !fromOne;
  const ScreenPlanes& s = fromOne ? s1 : s0;
  const std::uint8_t pixels = s.bitmap[static_cast<std::size_t>(2048 * (y / 64) + 256 * (y % 8) + 32 * ((y % 64) / 8) + c)];
  const std::uint8_t attribute = s.attributes[static_cast<std::size_t>(32 * (y / s.cellHeight) + c)];
  const int bright = (attribute >> 6) & 1;
  const int index = (pixels & (0x80 >> k)) != 0 ? 8 * bright + (attribute & 7) : 8 * bright + ((attribute >> 3) & 7);
  return 0xFF000000u | std::uint32_t{tables.red[index]} << 16 | std::uint32_t{tables.green[index]} << 8 |
         tables.blue[index];
}

struct CellCase {
  int cellHeight0, cellHeight1;
  int n;
  int blinkmode;
};

class CellHeights : public ::testing::TestWithParam<CellCase> {};

TEST_P(CellHeights, EveryTexelTakesTheAttributesOfItsOwnCellRow) {
  const CellCase& c = GetParam();
  const ScreenPlanes s0 = NoisePlanes(c.cellHeight0, 21), s1 = NoisePlanes(c.cellHeight1, 22);
  const ViewerSettings settings = Settings(c.n, c.blinkmode);
  const ColourTables tables = BuildColourTables(settings);
  const int width = 256 * c.n, height = 192 * c.n;
  for (const Picture picture : {Picture::A, Picture::B}) {
    Canvas canvas(width, height, 4 * width + 8);
    BuildFramePair(picture, s0, s1, settings, tables, canvas.Image());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(canvas.Texel(x, y), ModelPlanesTexel(picture, s0, s1, settings, tables, x, y))
            << (picture == Picture::A ? "A" : "B") << " texel " << x << "," << y;
      }
    }
  }
}

const CellCase kCellCases[] = {
    {8, 8, 1, 0}, {4, 4, 1, 1}, {2, 2, 2, 2}, {1, 1, 1, 0}, {1, 1, 3, 1},
    {8, 1, 1, 1}, {4, 2, 2, 0}, {1, 8, 4, 2}, {2, 4, 1, 2}, {3, 192, 2, 1}, {16, 8, 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, CellHeights, ::testing::ValuesIn(kCellCases));

TEST(BuildFramePair, HobetaImageAsPlanesGivesTheSamePixels) {
  const ScreenImage s0 = Noise(31), s1 = Noise(32);
  const ViewerSettings settings = Settings(2, 2);
  const ColourTables tables = BuildColourTables(settings);
  Canvas fromImages(512, 384, 2048), fromPlanes(512, 384, 2048);
  BuildFramePair(Picture::B, s0, s1, settings, tables, fromImages.Image());
  BuildFramePair(Picture::B, PlanesOf(s0), PlanesOf(s1), settings, tables, fromPlanes.Image());
  EXPECT_EQ(fromImages.Bytes(), fromPlanes.Bytes());
  const ScreenPlanes planes = PlanesOf(s0);
  EXPECT_EQ(planes.cellHeight, 8);
  EXPECT_EQ(planes.border, -1);
  EXPECT_EQ(planes.bitmap[0], s0.bytes[17]);
  EXPECT_EQ(planes.bitmap[6143], s0.bytes[6160]);
  ASSERT_EQ(planes.attributes.size(), 768u);
  EXPECT_EQ(planes.attributes[767], s0.bytes[6928]);
}

struct BrokenPlanesCase {
  const char* name;
  int cellHeight;
  std::size_t attributeBytes;
};

class BrokenPlanes : public ::testing::TestWithParam<BrokenPlanesCase> {};

TEST_P(BrokenPlanes, LeaveTheTargetAlone) {
  ScreenPlanes broken = NoisePlanes(8, 3);
  broken.cellHeight = GetParam().cellHeight;
  broken.attributes.resize(GetParam().attributeBytes);
  EXPECT_FALSE(PlanesAreWhole(broken));
  const ScreenPlanes whole = NoisePlanes(8, 4);
  EXPECT_TRUE(PlanesAreWhole(whole));
  const ViewerSettings settings = Settings(1);
  for (const bool brokenFirst : {true, false}) {
    Canvas canvas(256, 192, 1024);
    BuildFramePair(Picture::A, brokenFirst ? broken : whole, brokenFirst ? whole : broken, settings,
                   BuildColourTables(settings), canvas.Image());
    EXPECT_TRUE(Untouched(canvas));
  }
}

const BrokenPlanesCase kBrokenPlanesCases[] = {
    {"cell_height_zero", 0, 768},      {"cell_height_three_one_row_short", 3, 2016}, {"cell_height_sixteen_one_row_long", 16, 416},
    {"attributes_short", 8, 767},      {"attributes_long", 8, 769},    {"fine_cells_coarse_rows", 1, 768},
    {"negative_cell_height", -8, 768},
};

INSTANTIATE_TEST_SUITE_P(Cases, BrokenPlanes, ::testing::ValuesIn(kBrokenPlanesCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
