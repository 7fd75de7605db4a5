#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scratch/temp_folder.h"
#include "tests/tools/render/png_read.h"
#include "tools/render/options.h"
#include "tools/render/png_output.h"
#include "tools/render/rgb_image.h"

namespace {

using qmtest::TempFolder;

struct MixCase {
  std::uint8_t a, b;
  std::uint8_t linear, stored;
};

// Worked out by hand from the sRGB transfer functions: decode both, average, encode, round.
const MixCase kMixCases[] = {
    {0, 0, 0, 0},
    {0, 216, 158, 108},     // black with normal white: far lighter than the stored average
    {0, 225, 165, 113},     // black with bright white; the stored average is a half, rounded up
    {216, 225, 221, 221},
    {0, 255, 188, 128},
    {255, 255, 255, 255},
    {100, 200, 160, 150},
    {20, 40, 32, 30},
    {0, 1, 1, 1},           // linear segment: an exact half, rounded up in both modes
    {3, 6, 5, 5},
    {145, 244, 202, 195},   // 202.499994: the pair closest to a half outside the linear segment
    {144, 166, 156, 155},   // 155.500031
    {53, 92, 75, 73},       // 75.499986
};

TEST(MixComponent, KnownPairsInBothModes) {
  for (const MixCase& c : kMixCases) {
    SCOPED_TRACE(testing::Message() << int{c.a} << " with " << int{c.b});
    EXPECT_EQ(MixComponent(c.a, c.b, MixMode::Linear), c.linear);
    EXPECT_EQ(MixComponent(c.b, c.a, MixMode::Linear), c.linear);
    EXPECT_EQ(MixComponent(c.a, c.b, MixMode::Stored), c.stored);
    EXPECT_EQ(MixComponent(c.b, c.a, MixMode::Stored), c.stored);
  }
}

TEST(MixComponent, EveryPairIsSymmetricKeepsEqualValuesAndLightAtLeastAsStored) {
  for (int a = 0; a < 256; ++a) {
    const auto ua = static_cast<std::uint8_t>(a);
    ASSERT_EQ(MixComponent(ua, ua, MixMode::Linear), ua);
    ASSERT_EQ(MixComponent(ua, ua, MixMode::Stored), ua);
    for (int b = 0; b < 256; ++b) {
      const auto ub = static_cast<std::uint8_t>(b);
      const int linear = MixComponent(ua, ub, MixMode::Linear);
      ASSERT_EQ(linear, MixComponent(ub, ua, MixMode::Linear)) << a << " " << b;
      // sRGB decoding is convex, so light averaged is never darker than values averaged.
      ASSERT_GE(linear, MixComponent(ua, ub, MixMode::Stored)) << a << " " << b;
      ASSERT_GE(linear, std::min(a, b));
      ASSERT_LE(linear, std::max(a, b));
    }
  }
}

RgbImage Filled(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  RgbImage image;
  image.width = width;
  image.height = height;
  for (int i = 0; i < width * height; ++i) image.rgb.insert(image.rgb.end(), {r, g, b});
  return image;
}

TEST(Mix, MixesEachComponentOfTwoPictures) {
  const RgbImage red = Filled(3, 2, 216, 0, 0);
  const RgbImage blue = Filled(3, 2, 0, 0, 225);
  for (MixMode mode : {MixMode::Linear, MixMode::Stored}) {
    const RgbImage mixed = Mix(red, blue, mode);
    ASSERT_EQ(mixed.width, 3);
    ASSERT_EQ(mixed.height, 2);
    const std::uint8_t expected[3] = {MixComponent(216, 0, mode), 0, MixComponent(0, 225, mode)};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(mixed.Pixel(x, y)[k], expected[k]);
  }
  EXPECT_EQ(Mix(red, Filled(2, 3, 0, 0, 0), MixMode::Linear).rgb.size(), 0u);
}

TEST(RgbFromXrgb, ReadsBlueGreenRedInOrderAndStepsByPitch) {
  // Two rows of two texels, then two bytes of padding that must not be read as a texel.
  constexpr int kPitch = 2 * 4 + 8;
  std::vector<std::uint8_t> texels(2 * kPitch, 0xEE);
  const std::uint8_t row0[] = {1, 2, 3, 255, 4, 5, 6, 255};
  const std::uint8_t row1[] = {7, 8, 9, 0, 10, 11, 12, 0};
  std::copy(std::begin(row0), std::end(row0), texels.begin());
  std::copy(std::begin(row1), std::end(row1), texels.begin() + kPitch);
  const RgbImage image = RgbFromXrgb(texels.data(), kPitch, 2, 2);
  ASSERT_EQ(image.width, 2);
  ASSERT_EQ(image.height, 2);
  EXPECT_EQ(image.rgb, (std::vector<std::uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
}

TEST(Enlarge, EveryPixelBecomesABlock) {
  RgbImage image = Filled(2, 1, 0, 0, 0);
  image.Pixel(1, 0)[0] = 200;
  for (int scale : {1, 2, 3, 16}) {
    const RgbImage large = Enlarge(image, scale);
    ASSERT_EQ(large.width, 2 * scale);
    ASSERT_EQ(large.height, scale);
    for (int y = 0; y < large.height; ++y)
      for (int x = 0; x < large.width; ++x) EXPECT_EQ(large.Pixel(x, y)[0], x < scale ? 0 : 200) << scale;
  }
}

RgbImage Gradient(int width, int height) {
  RgbImage image = Filled(width, height, 0, 0, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.Pixel(x, y);
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = static_cast<std::uint8_t>(x ^ y);
    }
  return image;
}

TEST(WritePngFiles, WritesEightBitRgbThatReadsBackExactly) {
  TempFolder folder;
  const RgbImage first = Gradient(256, 3);
  const RgbImage second = Filled(5, 7, 216, 0, 225);
  // Rows that repeat the one above and rows that do not, as in a zoomed picture with a margin.
  RgbImage third = Enlarge(Gradient(40, 30), 3);
  std::fill(third.rgb.begin(), third.rgb.begin() + 3 * 120 * 2 + 7, std::uint8_t{9});
  // Larger than the buffers a thread keeps for the next picture, then a small one after it.
  const RgbImage large = Enlarge(Gradient(1500, 1100), 3);
  const std::vector<std::pair<std::string, const RgbImage*>> images = {
      {"first.png", &first}, {"second.png", &second}, {"third.png", &third}, {"large.png", &large}, {"after.png", &first}};
  std::vector<PngOutput> outputs;
  for (const auto& [name, image] : images) outputs.push_back({folder / name, image});
  std::string error;
  ASSERT_TRUE(WritePngFiles(outputs, &error)) << error;
  EXPECT_EQ(folder.Entries(), (std::set<std::string>{"first.png", "second.png", "third.png", "large.png", "after.png"}));
  for (const auto& [name, image] : images) {
    SCOPED_TRACE(name);
    PngHeader header;
    ASSERT_TRUE(ReadPngHeader(folder / name, &header));
    EXPECT_EQ(header.width, static_cast<std::uint32_t>(image->width));
    EXPECT_EQ(header.height, static_cast<std::uint32_t>(image->height));
    EXPECT_EQ(header.bitDepth, 8);
    EXPECT_EQ(header.colourType, 2);  // truecolour, no alpha
    const RgbImage read = ReadPng(folder / name);
    EXPECT_EQ(read.width, image->width);
    EXPECT_EQ(read.rgb, image->rgb);
  }
}

TEST(WritePngFiles, GivesTheUsersUsualModeNotTheTemporarysPrivateOne) {
  TempFolder folder;
  const RgbImage image = Filled(1, 1, 0, 0, 0);
  const mode_t previous = umask(022);
  std::string error;
  const bool written = WritePngFiles({{folder / "shared.png", &image}}, &error);
  umask(previous);
  ASSERT_TRUE(written) << error;
  using std::filesystem::perms;
  EXPECT_EQ(std::filesystem::status(folder / "shared.png").permissions(),
            perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
}

TEST(WritePngFiles, ReplacesAnExistingFileWhole) {
  TempFolder folder;
  { std::ofstream(folder / "picture.png") << "old"; }
  const RgbImage image = Filled(4, 4, 1, 2, 3);
  std::string error;
  ASSERT_TRUE(WritePngFiles({{folder / "picture.png", &image}}, &error)) << error;
  EXPECT_EQ(ReadPng(folder / "picture.png").rgb, image.rgb);
  EXPECT_EQ(folder.Entries(), std::set<std::string>{"picture.png"});
}

TEST(WritePngFiles, AFailureWritesNothingAndSaysWhichFileAndWhy) {
  TempFolder folder;
  { std::ofstream(folder / "plain-file") << "x"; }
  std::filesystem::create_directory(folder / "taken.png");
  { std::ofstream(folder / "kept.png") << "old"; }
  const std::set<std::string> before = folder.Entries();
  const RgbImage image = Filled(4, 4, 1, 2, 3);
  struct Case {
    std::string failing;
    const char* reason;
  } const cases[] = {
      {folder / "no-such-folder/x.png", "No such file or directory"},
      {folder / "plain-file/x.png", "Not a directory"},
      {folder / "taken.png", "it is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    // The failing file comes last, so the others were already written as temporaries.
    std::string error;
    EXPECT_FALSE(WritePngFiles({{folder / "kept.png", &image}, {folder / "new.png", &image}, {c.failing, &image}},
                               &error));
    EXPECT_EQ(error, "cannot write \"" + c.failing + "\": " + c.reason);
    EXPECT_EQ(folder.Entries(), before);
    std::ifstream kept(folder / "kept.png");
    std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "old");
  }
}

TEST(OutputPaths, FollowThePrefix) {
  EXPECT_EQ(FramePath("out/q", 'a'), "out/q-a.png");
  EXPECT_EQ(FramePath("out/q", 'b'), "out/q-b.png");
  EXPECT_EQ(MixPath("./quillmesh"), "./quillmesh-mix.png");
  EXPECT_EQ(FramePath("out/", 'a'), "out/quillmesh-a.png");
  EXPECT_EQ(MixPath("/"), "/quillmesh-mix.png");
}

TEST(OutputPaths, APrefixEndingInASeparatorIsAFolderOfTheDefaultNames) {
  EXPECT_EQ(OutputPrefix("dir/"), "dir/quillmesh");
  EXPECT_EQ(FramePath(OutputPrefix("dir/"), 'a'), "dir/quillmesh-a.png");
  EXPECT_EQ(OutputPrefix("/"), "/quillmesh");
  EXPECT_EQ(OutputPrefix("dir/shot"), "dir/shot");
  EXPECT_EQ(OutputPrefix("./quillmesh"), "./quillmesh");
}

TEST(OutputPaths, APrefixNamingAnExistingFolderIsThatFolder) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "shots");
  { std::ofstream(folder / "plain") << "x"; }
  EXPECT_EQ(FramePath(OutputPrefix(FolderAsFolder(folder / "shots")), 'a'), folder / "shots/quillmesh-a.png");
  EXPECT_EQ(FolderAsFolder(folder / "shots/"), folder / "shots/");
  EXPECT_EQ(FolderAsFolder(folder / "plain"), folder / "plain");
  EXPECT_EQ(FolderAsFolder(folder / "none"), folder / "none");
  EXPECT_EQ(FolderAsFolder(""), "");
}

TEST(OutputPaths, SeveralPicturesAreNumberedFromOnePaddedToTheCount) {
  const struct {
    std::size_t index, count;
    const char* prefix;
  } cases[] = {
      {0, 1, "out/q"}, {0, 2, "out/q-1"}, {1, 2, "out/q-2"}, {0, 12, "out/q-01"}, {11, 12, "out/q-12"},
      {6, 100, "out/q-007"}, {99, 100, "out/q-100"},
  };
  for (const auto& c : cases) EXPECT_EQ(PicturePrefix("out/q", c.index, c.count), c.prefix) << c.index << "/" << c.count;
}

}  // namespace
