#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/process/subprocess.h"
#include "tests/support/scratch/temp_folder.h"
#include "tests/tools/render/apng_read.h"
#include "tests/tools/render/png_read.h"
#include "tests/tools/render/viewer_folder.h"
#include "tools/render/apng_output.h"

namespace {

using qmtest::TempFolder;

RgbImage Pattern(int width, int height, int seed) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  // Values that change from pixel to pixel and row to row, so that libpng uses every filter.
  for (std::size_t i = 0; i < image.rgb.size(); ++i)
    image.rgb[i] = static_cast<std::uint8_t>((i * 7 + i / 97 * 13 + static_cast<std::size_t>(seed) * 31) ^ (i >> 5));
  return image;
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

TEST(EncodeAnimatedPng, EveryFrameReadsBackWithItsDelayInOrderAndLoopsForever) {
  TempFolder folder;
  // Large enough that the image data is split over several IDAT chunks.
  const RgbImage frames[] = {Pattern(300, 200, 1), Pattern(300, 200, 2), Pattern(300, 200, 3)};
  const std::vector<AnimationFrame> animation = {{&frames[0], 1, 60}, {&frames[1], 2, 75}, {&frames[2], 65535, 1}};
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(EncodeAnimatedPng(animation, &bytes, &error)) << error;
  ASSERT_TRUE(WriteBytes(folder / "a.png", bytes));

  ApngRead read;
  ASSERT_TRUE(ReadApng(folder / "a.png", &read, &error)) << error;
  EXPECT_EQ(read.width, 300u);
  EXPECT_EQ(read.height, 200u);
  EXPECT_EQ(read.frameCount, 3u);
  EXPECT_EQ(read.plays, 0u);
  EXPECT_TRUE(read.firstFrameIsDefaultImage);
  EXPECT_GT(std::count(read.chunkTypes.begin(), read.chunkTypes.end(), "fdAT"), 2);
  ASSERT_EQ(read.frames.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ApngFrameRead& frame = read.frames[i];
    EXPECT_EQ(frame.width, 300u);
    EXPECT_EQ(frame.height, 200u);
    EXPECT_EQ(frame.x + frame.y, 0u);
    EXPECT_EQ(frame.delayNumerator, animation[i].delayNumerator);
    EXPECT_EQ(frame.delayDenominator, animation[i].delayDenominator);
    EXPECT_EQ(frame.dispose, 0);  // none: the next frame replaces it whole
    EXPECT_EQ(frame.blend, 0);    // source
    EXPECT_EQ(frame.image.rgb, frames[i].rgb);
  }
  // acTL before the first IDAT, as the format asks.
  const auto position = [&](const char* type) {
    return std::find(read.chunkTypes.begin(), read.chunkTypes.end(), type) - read.chunkTypes.begin();
  };
  EXPECT_EQ(position("IHDR"), 0);
  EXPECT_LT(position("acTL"), position("IDAT"));
  EXPECT_EQ(read.chunkTypes.back(), "IEND");
}

TEST(EncodeAnimatedPng, AReaderThatKnowsNoAnimationSeesTheFirstFrame) {
  TempFolder folder;
  const RgbImage first = Pattern(40, 30, 4), second = Pattern(40, 30, 5);
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(EncodeAnimatedPng({{&first, 1, 50}, {&second, 1, 50}}, &bytes, &error)) << error;
  ASSERT_TRUE(WriteBytes(folder / "a.png", bytes));
  EXPECT_EQ(ReadPng(folder / "a.png").rgb, first.rgb);
}

TEST(EncodeAnimatedPng, RefusesWhatCannotBeAnAnimation) {
  const RgbImage small = Pattern(4, 4, 1), wide = Pattern(5, 4, 1);
  const RgbImage empty;
  const struct {
    std::vector<AnimationFrame> frames;
    const char* reason;
  } cases[] = {
      {{}, "the animation has no frame"},
      {{{&small, 1, 60}, {&wide, 1, 60}}, "the frames of the animation differ in size"},
      {{{&small, 1, 60}, {&empty, 1, 60}}, "a frame of the animation is empty"},
      {{{&small, 1, 0}}, "a frame of the animation has no duration"},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(EncodeAnimatedPng(c.frames, &bytes, &error));
    EXPECT_EQ(error, c.reason);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));
  }
}

TEST(ViewerCycle, IsAThenBEachForHoldRefreshes) {
  const RgbImage a = Pattern(2, 2, 1), b = Pattern(2, 2, 2);
  const struct {
    int frequency, hold;
    std::uint16_t numerator, denominator;
  } cases[] = {{60, 1, 1, 60}, {100, 2, 2, 100}, {150, 3, 3, 150}, {75, 0, 1, 75}, {255, 255, 255, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frequency << " Hz, hold " << c.hold);
    const std::vector<AnimationFrame> cycle = ViewerCycle(a, b, c.frequency, c.hold);
    ASSERT_EQ(cycle.size(), 2u);
    EXPECT_EQ(cycle[0].image, &a);
    EXPECT_EQ(cycle[1].image, &b);
    for (const AnimationFrame& frame : cycle) {
      EXPECT_EQ(frame.delayNumerator, c.numerator);
      EXPECT_EQ(frame.delayDenominator, c.denominator);
    }
  }
  EXPECT_TRUE(ViewerCycle(a, b, 0, 1).empty());
}

TEST(QuillmeshRender, TheAnimationIsTheTwoFramesWithTheirRefreshDelaysBesideTheOtherFiles) {
  TempFolder pair, out;
  const std::string folder = pair.path().string() + "/";
  WriteScreenPair(folder, 33);
  const struct {
    const char* settings;
    std::uint16_t numerator, denominator;
  } cases[] = {{"width=512\nheight=384\n", 1, 60}, {"width=512\nheight=384\nfrequency=100\nhold=2\n", 2, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    WriteSettings(folder, c.settings);
    const qmtest::ProcessResult result =
        qmtest::RunProcess(QM_RENDER_EXECUTABLE, {"--animation", out / "cycle.png", "-o", out / "shot", folder});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(out.Entries(), (std::set<std::string>{"cycle.png", "shot-a.png", "shot-b.png", "shot-mix.png"}));
    EXPECT_NE(result.out.find("  " + out / "cycle.png" + "  A and B alternating, each for " +
                              std::to_string(c.numerator) + "/" + std::to_string(c.denominator) + " s, looping\n"),
              std::string::npos)
        << result.out;
    ApngRead read;
    std::string error;
    ASSERT_TRUE(ReadApng(out / "cycle.png", &read, &error)) << error;
    EXPECT_EQ(read.plays, 0u);
    ASSERT_EQ(read.frames.size(), 2u);
    EXPECT_EQ(read.frames[0].image.rgb, ExpectedFrame(folder, Picture::A).rgb);
    EXPECT_EQ(read.frames[1].image.rgb, ExpectedFrame(folder, Picture::B).rgb);
    for (const ApngFrameRead& frame : read.frames) {
      EXPECT_EQ(frame.delayNumerator, c.numerator);
      EXPECT_EQ(frame.delayDenominator, c.denominator);
    }
  }
}

TEST(QuillmeshRender, AnAnimationThatCannotBeWrittenWritesNoFileAtAll) {
  TempFolder pair, out;
  const std::string folder = pair.path().string() + "/";
  WriteScreenPair(folder, 34);
  WriteSettings(folder, "frequency=0\n");
  qmtest::ProcessResult result =
      qmtest::RunProcess(QM_RENDER_EXECUTABLE, {"--animation", out / "cycle.png", "-o", out / "shot", folder});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "quillmesh-render: a refresh rate of 0 Hz gives the animation's frames no duration; nothing "
                        "was written\n");
  WriteSettings(folder, "");
  result = qmtest::RunProcess(QM_RENDER_EXECUTABLE,
                              {"--animation", out / "missing/cycle.png", "-o", out / "shot", folder});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "quillmesh-render: cannot write \"" + out / "missing/cycle.png" +
                            "\": No such file or directory; nothing was written\n");
  EXPECT_EQ(out.Entries(), std::set<std::string>{});
}

}  // namespace
