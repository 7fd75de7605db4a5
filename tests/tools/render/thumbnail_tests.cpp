#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pictures/picture_list.h"
#include "screen/linear_mix.h"
#include "tests/support/process/subprocess.h"
#include "tests/support/scratch/temp_folder.h"
#include "tests/tools/render/png_read.h"
#include "tools/render/render_frames.h"
#include "tools/render/thumbnail.h"

namespace {

using qmtest::ProcessResult;
using qmtest::RunProcess;
using qmtest::TempFolder;

const std::string kProgram = QM_RENDER_EXECUTABLE;

// The sRGB curve written out again here, in long double, so that the filter is checked against
// an area average computed another way: each target pixel straight over the source area.
long double Decode(std::uint8_t c) {
  const long double v = c / 255.0L;
  return v <= 0.04045L ? v / 12.92L : std::pow((v + 0.055L) / 1.055L, 2.4L);
}

std::uint8_t EncodeRounded(long double linear) {
  const long double v = linear <= 0.0031308L ? linear * 12.92L : 1.055L * std::pow(linear, 1 / 2.4L) - 0.055L;
  return static_cast<std::uint8_t>(std::floor(v * 255 + 0.5L));
}

RgbImage ExpectedFilteredDown(const std::vector<const RgbImage*>& screens, int width, int height) {
  const int sourceWidth = screens[0]->width, sourceHeight = screens[0]->height;
  const long double stepX = static_cast<long double>(sourceWidth) / width;
  const long double stepY = static_cast<long double>(sourceHeight) / height;
  RgbImage expected;
  expected.width = width;
  expected.height = height;
  expected.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) {
        long double sum = 0;
        const int firstY = static_cast<int>(std::floor(y * stepY));
        const int endY = std::min(sourceHeight, static_cast<int>(std::ceil((y + 1) * stepY)));
        const int firstX = static_cast<int>(std::floor(x * stepX));
        const int endX = std::min(sourceWidth, static_cast<int>(std::ceil((x + 1) * stepX)));
        for (int sy = firstY; sy < endY; ++sy) {
          const long double coverY = std::max(0.0L, std::min<long double>((y + 1) * stepY, sy + 1) -
                                                        std::max<long double>(y * stepY, sy));
          if (coverY == 0) continue;
          for (int sx = firstX; sx < endX; ++sx) {
            const long double coverX = std::max(0.0L, std::min<long double>((x + 1) * stepX, sx + 1) -
                                                          std::max<long double>(x * stepX, sx));
            for (const RgbImage* screen : screens) sum += coverX * coverY * Decode(screen->Pixel(sx, sy)[c]);
          }
        }
        expected.Pixel(x, y)[c] = EncodeRounded(sum / (stepX * stepY * screens.size()));
      }
    }
  }
  return expected;
}

RgbImage Filled(int width, int height, const std::vector<std::uint8_t>& values) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < image.rgb.size(); ++i) image.rgb[i] = values[i % values.size()];
  return image;
}

TEST(Thumbnail, FitsAWholeMultipleWhereOneFitsElseTheLargestOfTheSameShape) {
  struct Case {
    int width, height, size;
    ThumbnailSize fitted;
  };
  const Case cases[] = {
      {256, 192, 256, {256, 192}},  {256, 192, 511, {256, 192}}, {256, 192, 512, {512, 384}},
      {256, 192, 1024, {1024, 768}}, {256, 192, 128, {128, 96}},  {256, 192, 64, {64, 48}},
      {256, 192, 100, {100, 75}},    {256, 192, 1, {1, 1}},       {384, 304, 256, {256, 203}},
      {192, 256, 128, {96, 128}},    {512, 384, 256, {256, 192}}, {256, 192, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " in " + std::to_string(c.size));
    const ThumbnailSize fitted = FitThumbnail(c.width, c.height, c.size);
    EXPECT_EQ(fitted.width, c.fitted.width);
    EXPECT_EQ(fitted.height, c.fitted.height);
  }
}

TEST(Thumbnail, AWholeMultipleIsTheMixAsBlocks) {
  const RgbImage a = Filled(2, 1, {0, 216, 225, 255, 0, 17});
  const RgbImage b = Filled(2, 1, {216, 216, 0, 3, 255, 225});
  const RgbImage thumbnail = Thumbnail({&a, &b}, 4);
  ASSERT_EQ(thumbnail.width, 4);
  ASSERT_EQ(thumbnail.height, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(thumbnail.Pixel(x, y)[c], LinearMixComponent(a.Pixel(x / 2, 0)[c], b.Pixel(x / 2, 0)[c]))
            << x << "," << y << "," << c;
}

TEST(Thumbnail, SmallerIsTheAverageOfTheLightOverEachPixelsArea) {
  // Sizes that split source pixels between target pixels, and one that does not.
  const RgbImage a = Filled(7, 5, {0, 216, 225, 255, 0, 17, 90, 216});
  const RgbImage b = Filled(7, 5, {216, 0, 3, 225, 225, 0, 0});
  for (const int size : {6, 4, 3, 1}) {
    SCOPED_TRACE(size);
    const ThumbnailSize fitted = FitThumbnail(7, 5, size);
    const RgbImage thumbnail = Thumbnail({&a, &b}, size);
    EXPECT_EQ(thumbnail.width, fitted.width);
    EXPECT_EQ(thumbnail.height, fitted.height);
    EXPECT_EQ(thumbnail.rgb, ExpectedFilteredDown({&a, &b}, fitted.width, fitted.height).rgb);
  }
}

TEST(Thumbnail, ThreeScreensAreMixedTogetherAtEverySize) {
  const RgbImage a = Filled(4, 2, {255, 0, 0});
  const RgbImage b = Filled(4, 2, {0, 255, 0});
  const RgbImage c = Filled(4, 2, {0, 0, 255, 216, 0, 225});
  for (const int size : {8, 4, 3}) {
    SCOPED_TRACE(size);
    const ThumbnailSize fitted = FitThumbnail(4, 2, size);
    const RgbImage mixed = ExpectedFilteredDown({&a, &b, &c}, 4, 2);
    const RgbImage expected =
        fitted.width >= 4 ? Enlarge(mixed, fitted.width / 4) : ExpectedFilteredDown({&a, &b, &c}, fitted.width, fitted.height);
    EXPECT_EQ(Thumbnail({&a, &b, &c}, size).rgb, expected.rgb);
  }
}

TEST(Thumbnail, ScreensOfDifferentSizesGiveNoPicture) {
  const RgbImage a = Filled(4, 3, {1});
  const RgbImage b = Filled(3, 4, {1});
  EXPECT_TRUE(Thumbnail({&a, &b}, 2).rgb.empty());
  EXPECT_TRUE(Thumbnail({}, 2).rgb.empty());
}

// The thumbnailer entry's Exec line as a file manager expands it (%s the size, %i the input
// file, %o the output file) and splits it into arguments, the program looked up beside the
// built tool.
std::vector<std::string> ThumbnailerCommand(const std::string& size, const std::string& input,
                                            const std::string& output) {
  std::ifstream entry(std::string(QM_SOURCE_DIR) + "/desktop/quillmesh.thumbnailer");
  std::string line, exec;
  while (std::getline(entry, line))
    if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
  std::istringstream words(exec);
  std::vector<std::string> command;
  for (std::string word; words >> word;) {
    if (word == "%s") word = size;
    else if (word == "%i") word = input;
    else if (word == "%o") word = output;
    command.push_back(word);
  }
  return command;
}

ProcessResult RunThumbnailer(const std::string& size, const std::string& input, const std::string& output) {
  std::vector<std::string> command = ThumbnailerCommand(size, input, output);
  if (command.empty()) return {};
  EXPECT_EQ(command[0], std::filesystem::path(kProgram).filename().string());
  command.erase(command.begin());
  return RunProcess(kProgram, command);
}

// The first picture of a file as the viewer builds it at scale 1, with the settings beside the
// built tool.
ViewerFrames FirstPicture(const std::string& path) {
  const PictureList list = OpenPictureFiles({path}, false);
  ViewerFrames frames;
  if (list.pictures.empty()) return frames;
  SettingOverrides overrides;
  overrides.texturemode = 1;
  ViewerStart start{overrides, &list.pictures.front()};
  start.picturesOnly = true;
  std::string error;
  EXPECT_TRUE(RenderViewerFrames(std::filesystem::path(kProgram).parent_path().string() + "/", start, &frames, &error))
      << error;
  return frames;
}

TEST(Thumbnailer, TheEntrysExecLinePreviewsEverySamplePixelForPixel) {
  int checked = 0;
  for (const auto& sample : std::filesystem::directory_iterator(QM_SAMPLES_DIR)) {
    SCOPED_TRACE(sample.path().filename().string());
    const ViewerFrames frames = FirstPicture(sample.path().string());
    ASSERT_FALSE(frames.pictureA.rgb.empty());
    // Every screen of the picture: a third one where it has one.
    std::vector<const RgbImage*> screens = {&frames.pictureA, &frames.pictureB};
    if (!frames.pictureC.rgb.empty()) screens.push_back(&frames.pictureC);
    for (const int size : {64, 100, 512}) {
      SCOPED_TRACE(size);
      TempFolder out;
      const ProcessResult result = RunThumbnailer(std::to_string(size), sample.path().string(), out / "t.png");
      ASSERT_EQ(result.status, 0) << result.err;
      const RgbImage written = ReadPng(out / "t.png");
      const ThumbnailSize fitted = FitThumbnail(frames.pictureA.width, frames.pictureA.height, size);
      ASSERT_EQ(written.width, fitted.width);
      ASSERT_EQ(written.height, fitted.height);
      if (fitted.width > frames.pictureA.width) {
        const int scale = fitted.width / frames.pictureA.width;
        const RgbImage mixed = screens.size() == 2 ? Mix(frames.pictureA, frames.pictureB, MixMode::Linear)
                                                   : ExpectedFilteredDown(screens, frames.pictureA.width,
                                                                          frames.pictureA.height);
        EXPECT_EQ(written.rgb, Enlarge(mixed, scale).rgb);
      } else {
        EXPECT_EQ(written.rgb, ExpectedFilteredDown(screens, fitted.width, fitted.height).rgb);
      }
      EXPECT_EQ(out.Entries(), std::set<std::string>{"t.png"});
    }
    ++checked;
  }
  EXPECT_GE(checked, 13);
}

TEST(Thumbnailer, AFileWithoutAPictureEndsWithStatusOneAndNoOutput) {
  TempFolder in, out;
  std::ofstream(in / "junk.scr") << "not a picture";
  std::filesystem::create_directory(in / "empty");
  for (const std::string& input : {in / "junk.scr", in / "missing.img", in / "empty"}) {
    SCOPED_TRACE(input);
    const ProcessResult result = RunThumbnailer("128", input, out / "t.png");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("no preview of \"" + input + "\""), std::string::npos) << result.err;
    EXPECT_TRUE(out.Entries().empty());
  }
}

TEST(Thumbnailer, AnOutputThatCannotBeWrittenLeavesNothing) {
  TempFolder out;
  const ProcessResult result =
      RunThumbnailer("128", std::string(QM_SAMPLES_DIR) + "pair.img", out / "no-such-folder/t.png");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("nothing was written"), std::string::npos) << result.err;
  EXPECT_TRUE(out.Entries().empty());
}

TEST(Thumbnailer, ItsCommandLineIsCheckedAsStrictlyAsTheRest) {
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const std::string pair = std::string(QM_SAMPLES_DIR) + "pair.img";
  const Case cases[] = {
      {{"--thumbnail", "0", pair, "t.png"},
       "quillmesh-render: option --thumbnail needs a size in pixels from 1 to 4096, not \"0\"\n"},
      {{"--thumbnail", "4097", pair, "t.png"},
       "quillmesh-render: option --thumbnail needs a size in pixels from 1 to 4096, not \"4097\"\n"},
      {{"--thumbnail", "64", pair},
       "quillmesh-render: --thumbnail SIZE needs two operands, INPUT and OUTPUT, not 1\n"},
      {{"--thumbnail", "64", "--zoom", "2", pair, "t.png"},
       "quillmesh-render: --thumbnail writes OUTPUT only: it takes no --output, --pictures, --plain-mix, --zoom, "
       "--animation, --flicker-map, --flicker-score or --sheet\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    TempFolder out;
    qmtest::ProcessOptions options;
    options.workingFolder = out.path().string();
    const ProcessResult result = RunProcess(kProgram, c.arguments, options);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(out.Entries().empty());
  }
}

}  // namespace
