// Pictures prepared in plain memory and copied into the textures: the same texels as the
// textures built on the device, their mix included, and nothing prepared where the textures
// would be left as they were.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "present/prepared.h"
#include "present/view_state.h"
#include "screen/palette.h"
#include "tests/present/present_fixture.h"

namespace {

using presenttest::kWindow;
using presenttest::Present;

using presenttest::Noise;

std::vector<ScreenPlanes> Screens(std::size_t count, bool bordered) {
  std::vector<ScreenPlanes> screens(count);
  for (std::size_t s = 0; s < count; ++s) {
    const auto seed = static_cast<std::uint32_t>(s);
    screens[s].bitmap = Noise(6144, 10 + seed);
    screens[s].attributes = Noise(768, 20 + seed);
    if (bordered) {
      screens[s].left = screens[s].top = 64;
      screens[s].borderArt = Noise(384 * 304, 30 + seed);
    }
  }
  return screens;
}

struct Case {
  std::string name;
  std::size_t screens;
  bool bordered;
  std::uint8_t texturemode, blinkmode, palette;
};

class Prepared : public Present, public ::testing::WithParamInterface<Case> {
 protected:
  std::vector<std::vector<std::uint32_t>> Textures() const {
    return {Texels(objects_.TextureA.get()), Texels(objects_.TextureB.get()), Texels(objects_.TextureC.get()),
            Texels(objects_.TextureMix.get())};
  }
};

TEST_P(Prepared, CopiedPicturesAreTheTexelsBuiltOnTheDevice) {
  const Case& c = GetParam();
  settings_.texturemode = c.texturemode;
  settings_.blinkmode = c.blinkmode;
  settings_.palette = c.palette;
  const ColourTables tables = BuildColourTables(settings_);
  const MixTable mixing = PaletteMixTable(settings_);
  const std::vector<ScreenPlanes> screens = Screens(c.screens, c.bordered);
  const Canvas canvas = c.bordered ? Canvas{384, 304} : Canvas{};
  ASSERT_EQ(InitD3D(objects_, settings_, kWindow, nullptr), S_OK);

  ASSERT_EQ(FillTextures(objects_, screens, canvas, settings_, tables), S_OK);
  ASSERT_EQ(BuildMix(objects_, mixing), S_OK);
  const std::vector<std::vector<std::uint32_t>> built = Textures();

  // Other pictures in between, of another count of screens and another canvas, so that the
  // copy has to make the textures again as the building does.
  const std::vector<ScreenPlanes> other = Screens(c.screens == 2 ? 3 : 2, !c.bordered);
  ASSERT_EQ(FillTextures(objects_, other, c.bordered ? Canvas{} : Canvas{384, 304}, settings_, tables), S_OK);
  ASSERT_EQ(BuildMix(objects_, mixing), S_OK);
  ASSERT_NE(Textures(), built);

  PreparedPictures prepared;
  ASSERT_TRUE(PreparePictures(screens, canvas, settings_, tables, mixing, &prepared));
  EXPECT_EQ(FillTextures(objects_, prepared), S_OK);
  EXPECT_EQ(Textures(), built);
  EXPECT_EQ(objects_.TextureC.get() != nullptr, c.screens > 2);

  // The same copy in slices of rows, across the pictures' boundaries, into textures that
  // trade places with the ones shown only when it is finished.
  ASSERT_EQ(FillTextures(objects_, other, c.bordered ? Canvas{} : Canvas{384, 304}, settings_, tables), S_OK);
  ASSERT_EQ(BuildMix(objects_, mixing), S_OK);
  const std::vector<std::vector<std::uint32_t>> before = Textures();
  SlicedUpload upload;
  ASSERT_TRUE(upload.Start(objects_, std::make_shared<PreparedPictures>(prepared)));
  int steps = 1;
  while (!upload.Step(61 * static_cast<std::size_t>(prepared.width) * 4)) {
    ASSERT_EQ(Textures(), before);
    ++steps;
  }
  EXPECT_EQ(steps, (static_cast<int>(prepared.pictures.size() + 1) * prepared.height + 60) / 61);
  EXPECT_EQ(Textures(), before);
  EXPECT_EQ(upload.Finish(objects_), S_OK);
  EXPECT_FALSE(upload.Busy());
  EXPECT_EQ(Textures(), built);
  EXPECT_EQ(objects_.TextureC.get() != nullptr, c.screens > 2);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, Prepared,
    ::testing::Values(Case{"Pair", 2, false, 1, 0, 0}, Case{"ScaledWithOddLinesExchanged", 2, false, 3, 1, 0},
                      Case{"PairsOfLinesExchangedInAPalettesMix", 2, false, 1, 2, 2},
                      Case{"ThreeScreensScaled", 3, false, 2, 0, 0}, Case{"ACanvasOfItsOwn", 2, true, 1, 1, 0}),
    [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

TEST_F(Present, NothingIsPreparedWhereTheTexturesWouldBeLeftAsTheyWere) {
  const ColourTables tables = BuildColourTables(settings_);
  PreparedPictures prepared;
  prepared.width = 7;
  EXPECT_FALSE(PreparePictures(Screens(1, false), Canvas{}, settings_, tables, LinearMixTable(), &prepared));
  EXPECT_FALSE(PreparePictures(Screens(2, true), Canvas{}, settings_, tables, LinearMixTable(), &prepared))
      << "screens larger than their canvas";
  settings_.texturemode = 0;
  EXPECT_FALSE(PreparePictures(Screens(2, false), Canvas{}, settings_, tables, LinearMixTable(), &prepared));
  EXPECT_EQ(prepared.width, 7);
  EXPECT_TRUE(prepared.pictures.empty());
}

long FaultsOfThisThread() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// The copy writes textures just made; their pages are brought in by then, not by the copy on the
// frame loop's thread, one fault per page (or per large page) of hundreds of megabytes.
TEST_F(Present, ASlicedCopyFindsThePagesOfTexturesItMadeIn) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow of the textures comes in on the copy's checks";
#endif
  ASSERT_EQ(InitD3D(objects_, settings_, kWindow, nullptr), S_OK);
  auto prepared = std::make_shared<PreparedPictures>();
  prepared->width = 4096;
  prepared->height = 2048;
  const std::size_t texels = std::size_t{4096} * 2048;
  prepared->pictures = {std::vector<std::uint32_t>(texels, 0xff102030u), std::vector<std::uint32_t>(texels, 0xff405060u)};
  prepared->mix = std::vector<std::uint32_t>(texels, 0xff708090u);
  SlicedUpload upload;
  ASSERT_TRUE(upload.Start(objects_, prepared));
  upload.WaitForPages();
  const long before = FaultsOfThisThread();
  EXPECT_TRUE(upload.Step(SIZE_MAX));
  // Three textures of 32 MiB: 48 faults at the least without, in 2 MiB pages.
  EXPECT_LT(FaultsOfThisThread() - before, 16);
  ASSERT_EQ(upload.Finish(objects_), S_OK);
  EXPECT_EQ(Texels(objects_.TextureB.get()), prepared->pictures[1]);
  EXPECT_EQ(Texels(objects_.TextureMix.get()), prepared->mix);

  // Made ahead for pictures shaped as the ones shown, the first copy's textures are in before it.
  SlicedUpload first;
  first.Reserve(objects_, 0);
  first.WaitForPages();
  ASSERT_TRUE(first.Start(objects_, prepared));
  const long started = FaultsOfThisThread();
  EXPECT_TRUE(first.Step(SIZE_MAX));
  EXPECT_LT(FaultsOfThisThread() - started, 16);
  ASSERT_EQ(first.Finish(objects_), S_OK);
  EXPECT_EQ(Texels(objects_.TextureA.get()), prepared->pictures[0]);
}

}  // namespace
