// The views beyond the designed alternation on the headless display: how long each picture
// stays, the phase guard's extra refresh, the steady views and the mix texture.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "present/view_state.h"
#include "screen/palette.h"
#include "tests/present/texture_texels.h"
#include "tests/present/present_fixture.h"

namespace {

using presenttest::kWindow;
using presenttest::Present;

class Views : public Present {
 protected:
  void StartUpWithMix() {
    StartUp();
    ASSERT_EQ(BuildMix(objects_), S_OK);
  }

  HRESULT RenderView() { return Render(objects_, settings_, views_, nullptr); }

  // 'A', 'B' or 'M' for each presented frame that is exactly that picture, '?' for any other.
  std::string Shown() const {
    const reference::ViewPictures pictures =
        reference::ExpectedViewPictures(screens_.Screen0(), screens_.Screen1(), settings_);
    std::string shown;
    for (const d3d9::HeadlessFrame& frame : display_->frames) shown += pictures.Name(frame.pixels);
    return shown;
  }

  ViewState views_;
};

struct HoldCase {
  std::uint32_t hold;
  const char* shown;
};

class Hold : public Views, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(Hold, EachPictureStaysHoldRefreshes) {
  views_.hold = GetParam().hold;
  StartUp();
  const std::string expected = GetParam().shown;
  for (std::size_t frame = 0; frame < expected.size(); ++frame) ASSERT_EQ(RenderView(), S_OK);
  EXPECT_EQ(Shown(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cadence, Hold,
                         ::testing::Values(HoldCase{0, "ABABAB"}, HoldCase{1, "ABABAB"}, HoldCase{2, "AABBAABB"},
                                           HoldCase{3, "AAABBBAAAB"}));

struct ExtraCase {
  std::uint32_t hold;
  int before;  // frames rendered before the extra refresh is asked for
  const char* shown;
};

class ExtraRefresh : public Views, public ::testing::WithParamInterface<ExtraCase> {};

TEST_P(ExtraRefresh, ThePictureOnScreenStaysOnceMoreThenTheCadenceGoesOn) {
  const ExtraCase& c = GetParam();
  views_.hold = c.hold;
  StartUp();
  const std::string expected = c.shown;
  for (int frame = 0; frame < static_cast<int>(expected.size()); ++frame) {
    if (frame == c.before) views_.extraRefresh = true;
    ASSERT_EQ(RenderView(), S_OK);
  }
  EXPECT_EQ(Shown(), expected);
  EXPECT_FALSE(views_.extraRefresh) << "one extra refresh, taken once";
}

INSTANTIATE_TEST_SUITE_P(Cadence, ExtraRefresh,
                         ::testing::Values(ExtraCase{1, 2, "ABAABABA"}, ExtraCase{1, 1, "ABBABA"},
                                           ExtraCase{2, 2, "AABBBAAB"}, ExtraCase{2, 3, "AABBBAAB"}));

TEST_F(Views, SteadyViewsHoldTheirPictureAndTheAlternationGoesOnWhereItStood) {
  StartUpWithMix();
  const std::pair<View, const char*> steps[] = {{View::Alternation, "A"}, {View::Mix, "MMM"},
                                                {View::PictureA, "AA"},   {View::PictureB, "BB"},
                                                {View::Alternation, "BA"}};
  std::string expected;
  for (const auto& [view, shown] : steps) {
    views_.view = view;
    for (const char* frame = shown; *frame != '\0'; ++frame) ASSERT_EQ(RenderView(), S_OK);
    expected += shown;
  }
  EXPECT_EQ(Shown(), expected);
}

TEST_F(Views, ADesignedFrameAlternatesWhateverTheSettingsHold) {
  settings_.hold = 3;
  StartUp();
  for (int frame = 0; frame < 4; ++frame) ASSERT_EQ(RenderFrame(), S_OK);
  EXPECT_EQ(Shown(), "ABAB");
}

TEST_F(Views, MixTextureIsOneLevelOfThePicturesSizeAndIsRebuiltInPlace) {
  settings_.texturemode = 2;
  settings_.width = 1024;
  settings_.height = 768;
  StartUpWithMix();
  ASSERT_TRUE(objects_.TextureMix);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(objects_.TextureMix->GetLevelDesc(0, &desc), S_OK);
  EXPECT_EQ(desc.Width, 512u);
  EXPECT_EQ(desc.Height, 384u);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  EXPECT_EQ(objects_.TextureMix->GetLevelCount(), 1u);

  // Other line mixing: the pictures are filled again from the screens and the mix follows.
  IDirect3DTexture9* const first = objects_.TextureMix.get();
  settings_.blinkmode = 1;
  ASSERT_EQ(FillTextures(objects_, PlanesOf(screens_.Screen0()), PlanesOf(screens_.Screen1()), settings_, BuildColourTables(settings_)),
            S_OK);
  ASSERT_EQ(BuildMix(objects_), S_OK);
  EXPECT_EQ(objects_.TextureMix.get(), first);
  views_.view = View::Mix;
  ASSERT_EQ(RenderView(), S_OK);
  views_.view = View::Alternation;
  ASSERT_EQ(RenderView(), S_OK);
  ASSERT_EQ(RenderView(), S_OK);
  EXPECT_EQ(Shown(), "MAB");
}

TEST_F(Views, MixOfAPaletteShowsEachPairAsItsPairLevel) {
  settings_.palette = static_cast<std::uint8_t>(PaletteName::Pulsar);
  StartUp();
  const MixTable table = PaletteMixTable(settings_);
  ASSERT_EQ(BuildMix(objects_, table), S_OK);
  const auto a = reference::TextureTexels(objects_.TextureA.get());
  const auto b = reference::TextureTexels(objects_.TextureB.get());
  const auto mix = reference::TextureTexels(objects_.TextureMix.get());
  ASSERT_EQ(mix.size(), a.size());
  std::size_t pairsOfLevels = 0;
  for (std::size_t i = 0; i < mix.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      const auto ca = static_cast<std::uint8_t>(a[i] >> shift), cb = static_cast<std::uint8_t>(b[i] >> shift);
      ASSERT_EQ(static_cast<std::uint8_t>(mix[i] >> shift), table[ca * 256 + cb]) << i;
      // The screens hold only the palette's single levels, so every component is one of its pairs.
      ASSERT_TRUE(ca == 0 || ca == 0xCD || ca == 0xFF) << i;
      if (ca != cb) ++pairsOfLevels;
    }
  }
  EXPECT_GT(pairsOfLevels, 0u);
  EXPECT_EQ(table[0x00 * 256 + 0xCD], 0x76);
  EXPECT_EQ(table[0xFF * 256 + 0x00], 0x9F);
}

TEST_F(Views, FlickerMapNeedsTheMixIsShownSteadyAndScoresThePictures) {
  StartUp();
  FlickerScore score;
  score.pixels = 12345;
  EXPECT_EQ(BuildFlickerMap(objects_, &score), E_FAIL);
  EXPECT_FALSE(objects_.TextureFlicker);
  EXPECT_EQ(score.pixels, 12345u) << "a failed build leaves the score alone";
  ASSERT_EQ(BuildMix(objects_), S_OK);
  ASSERT_EQ(BuildFlickerMap(objects_, &score), S_OK);
  EXPECT_EQ(score.pixels, std::size_t{256 * 192});
  views_.view = View::FlickerMap;
  EXPECT_EQ(NextTexture(objects_, views_), objects_.TextureFlicker.get());
  EXPECT_EQ(MarginColour(views_), 0u);
  EXPECT_EQ(NextTexture(objects_, views_), objects_.TextureFlicker.get()) << "steady: the alternation stands";
  EXPECT_EQ(views_.shown, 0u);
}

TEST_F(Views, MixNeedsTheDeviceAndBothPictures) {
  EXPECT_EQ(BuildMix(objects_), E_FAIL);
  settings_.texturemode = 0;  // no texture of size 0 can be made
  ASSERT_EQ(InitD3D(objects_, settings_, kWindow, nullptr), S_OK);
  EXPECT_EQ(BuildMix(objects_), E_FAIL);
  EXPECT_FALSE(objects_.TextureMix);
  // The steady view of a missing mix draws the quad untextured, as a missing picture does.
  ASSERT_EQ(InitGeometry(objects_, ComputeGeometry(settings_)), S_OK);
  views_.view = View::Mix;
  EXPECT_EQ(RenderView(), S_OK);
}

}  // namespace
