// Pictures beyond a pair of 256 × 192 screens on the headless display: three screens shown in
// turn, each for `hold` refreshes, and mixed as one; a picture's own canvas, with textures of
// its size placed by its geometry; and the way back to the designed textures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "present/view_state.h"
#include "tests/present/present_fixture.h"

namespace {

using presenttest::Present;

using presenttest::Noise;

// A tricolour picture's screens: red, green and blue over black.
std::vector<ScreenPlanes> Tricolour() {
  return {MonochromePlanes(Noise(6144, 1), 0x42), MonochromePlanes(Noise(6144, 2), 0x44),
          MonochromePlanes(Noise(6144, 3), 0x41)};
}

// Two screens at (64, 64) of a 384 × 304 canvas with border art around them.
std::vector<ScreenPlanes> Bordered() {
  std::vector<ScreenPlanes> screens(2);
  for (std::size_t s = 0; s < 2; ++s) {
    ScreenPlanes& screen = screens[s];
    screen.bitmap = Noise(6144, 10 + static_cast<std::uint32_t>(s));
    screen.attributes = Noise(768, 20 + static_cast<std::uint32_t>(s));
    screen.left = screen.top = 64;
    screen.borderArt = Noise(384 * 304, 30 + static_cast<std::uint32_t>(s));
  }
  return screens;
}

reference::Picture32 Built(const std::vector<ScreenPlanes>& screens, std::size_t shown, const Canvas& canvas,
                           const ViewerSettings& settings) {
  reference::Picture32 picture;
  picture.width = canvas.width * settings.texturemode;
  picture.height = canvas.height * settings.texturemode;
  picture.pixels.assign(static_cast<std::size_t>(picture.width * picture.height), 0);
  BuildFrame(shown, screens, canvas, settings, BuildColourTables(settings),
             FrameImage{picture.Bytes(), picture.width * 4, picture.width, picture.height});
  return picture;
}

class Pictures : public Present {
 protected:
  void Show(const std::vector<ScreenPlanes>& screens, const Canvas& canvas) {
    geometry_ = ComputeGeometry(settings_, settings_.width, settings_.height, canvas);
    ASSERT_EQ(InitGeometry(objects_, geometry_), S_OK);
    ASSERT_EQ(FillTextures(objects_, screens, canvas, settings_, BuildColourTables(settings_)), S_OK);
    SetMargins(views_, screens, BuildColourTables(settings_), false);
    ASSERT_EQ(BuildMix(objects_), S_OK);
  }

  // The letter of the screen each presented frame shows, '?' for any other picture.
  std::string Shown(const std::vector<ScreenPlanes>& screens, const Canvas& canvas) const {
    std::vector<reference::Picture32> expected;
    for (std::size_t s = 0; s < screens.size(); ++s) {
      expected.push_back(reference::PlacedPicture(Built(screens, s, canvas, settings_), geometry_, settings_.width,
                                                  settings_.height));
    }
    std::string shown;
    for (const d3d9::HeadlessFrame& frame : display_->frames) {
      char letter = '?';
      for (std::size_t s = 0; s < expected.size(); ++s) {
        if (frame.pixels == expected[s].pixels) letter = static_cast<char>('A' + s);
      }
      shown += letter;
    }
    return shown;
  }

  DisplayGeometry geometry_;
  ViewState views_;
};

struct CycleCase {
  std::uint32_t hold;
  const char* shown;
};

class Cycles : public Pictures, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(Cycles, ThreeScreensComeInTurnEachForHoldRefreshes) {
  settings_.width = 640;
  settings_.height = 480;
  StartUp();
  const std::vector<ScreenPlanes> screens = Tricolour();
  Show(screens, Canvas{});
  views_.hold = GetParam().hold;
  display_->frames.clear();
  const std::string expected = GetParam().shown;
  for (std::size_t frame = 0; frame < expected.size(); ++frame) ASSERT_EQ(Render(objects_, settings_, views_, nullptr), S_OK);
  EXPECT_EQ(Shown(screens, Canvas{}), expected);
}

INSTANTIATE_TEST_SUITE_P(Holds, Cycles,
                         ::testing::Values(CycleCase{1, "ABCABCA"}, CycleCase{2, "AABBCCAA"}, CycleCase{3, "AAABBBCCCA"}));

TEST_F(Pictures, ThePhaseGuardsExtraRefreshHoldsTheScreenShownInACycleOfThree) {
  settings_.width = 640;
  settings_.height = 480;
  StartUp();
  const std::vector<ScreenPlanes> screens = Tricolour();
  Show(screens, Canvas{});
  display_->frames.clear();
  ASSERT_EQ(Render(objects_, settings_, views_, nullptr), S_OK);
  views_.extraRefresh = true;
  for (int frame = 0; frame < 5; ++frame) ASSERT_EQ(Render(objects_, settings_, views_, nullptr), S_OK);
  EXPECT_EQ(Shown(screens, Canvas{}), "ABBCAB");
}

TEST_F(Pictures, TheThirdScreenAloneAndTheMixOfAllThree) {
  settings_.width = 640;
  settings_.height = 480;
  StartUp();
  const std::vector<ScreenPlanes> screens = Tricolour();
  Show(screens, Canvas{});
  EXPECT_EQ(Texels(objects_.TextureC.get()), Built(screens, 2, Canvas{}, settings_).pixels);
  views_.view = View::PictureC;
  ASSERT_EQ(Render(objects_, settings_, views_, nullptr), S_OK);
  EXPECT_EQ(Shown(screens, Canvas{}), std::string(display_->frames.size() - 1, '?') + "C");
  // Each component decoded from sRGB, the three averaged and encoded again, rounded to nearest.
  const reference::Picture32 a = Built(screens, 0, Canvas{}, settings_), b = Built(screens, 1, Canvas{}, settings_),
                             c = Built(screens, 2, Canvas{}, settings_);
  std::vector<std::uint32_t> mixed(a.pixels.size());
  for (std::size_t i = 0; i < mixed.size(); ++i) {
    std::uint32_t texel = 0xFF000000u;
    for (const int shift : {0, 8, 16}) {
      double sum = 0;
      for (const reference::Picture32* picture : {&a, &b, &c}) sum += SrgbToLinear((picture->pixels[i] >> shift & 0xFF) / 255.0);
      texel |= static_cast<std::uint32_t>(std::floor(LinearToSrgb(sum / 3) * 255 + 0.5)) << shift;
    }
    mixed[i] = texel;
  }
  EXPECT_EQ(Texels(objects_.TextureMix.get()), mixed);
}

TEST_F(Pictures, TheFlickerMapAndScoreOfThreeScreensCountTheThird) {
  StartUp();
  const std::vector<ScreenPlanes> screens = Tricolour();
  Show(screens, Canvas{});
  FlickerScore score;
  ASSERT_EQ(BuildFlickerMap(objects_, &score), S_OK);
  reference::Picture32 a = Built(screens, 0, Canvas{}, settings_), b = Built(screens, 1, Canvas{}, settings_),
                       c = Built(screens, 2, Canvas{}, settings_);
  reference::Picture32 mix = a, map = a;
  mix.pixels = Texels(objects_.TextureMix.get());
  const FrameImage all[] = {a.Image(), b.Image(), c.Image()};
  DrawFlickerMap(all, mix.Image(), map.Image());
  EXPECT_EQ(Texels(objects_.TextureFlicker.get()), map.pixels);
  const FlickerScore expected = ScoreFlicker(all);
  EXPECT_EQ(score.visiblePercent, expected.visiblePercent);
  EXPECT_EQ(score.meanSwing, expected.meanSwing);
  const FrameImage two[] = {a.Image(), b.Image()};
  EXPECT_NE(ScoreFlicker(two).meanSwing, score.meanSwing) << "the third screen counts";
}

TEST_F(Pictures, ACanvasOfItsOwnGetsTexturesOfItsSizeAndItsGeometry) {
  settings_.width = 1920;
  settings_.height = 1080;
  settings_.texturemode = 2;
  settings_.aspect = 1;
  StartUp();
  const std::vector<ScreenPlanes> screens = Bordered();
  const Canvas canvas{384, 304};
  Show(screens, canvas);
  EXPECT_EQ(geometry_.W, 1152);
  EXPECT_EQ(geometry_.H, 912);
  EXPECT_EQ(geometry_.X0, 384);
  EXPECT_EQ(geometry_.Y0, 84);
  EXPECT_EQ(Texels(objects_.TextureA.get()), Built(screens, 0, canvas, settings_).pixels);
  EXPECT_EQ(Texels(objects_.TextureB.get()), Built(screens, 1, canvas, settings_).pixels);
  EXPECT_FALSE(objects_.TextureC);
  display_->frames.clear();
  for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(Render(objects_, settings_, views_, nullptr), S_OK);
  EXPECT_EQ(Shown(screens, canvas), "ABA");
}

TEST_F(Pictures, BackOnAPairOfScreensTheTexturesAreTheDesignedOnes) {
  settings_.width = 1024;
  settings_.height = 768;
  StartUp();
  Show(Tricolour(), Canvas{});
  Show(Bordered(), Canvas{384, 304});
  const std::vector<ScreenPlanes> pair = {PlanesOf(screens_.Screen0()), PlanesOf(screens_.Screen1())};
  Show(pair, Canvas{});
  EXPECT_FALSE(objects_.TextureC);
  EXPECT_EQ(views_.screens, 2u);
  EXPECT_EQ(Texels(objects_.TextureA.get()), reference::BuiltPicture(Picture::A, screens_.Screen0(), screens_.Screen1(), settings_).pixels);
  EXPECT_EQ(Texels(objects_.TextureB.get()), reference::BuiltPicture(Picture::B, screens_.Screen0(), screens_.Screen1(), settings_).pixels);
  display_->frames.clear();
  for (int frame = 0; frame < 2; ++frame) ASSERT_EQ(Render(objects_, settings_, views_, nullptr), S_OK);
  EXPECT_EQ(LastFrame().pixels, Expected(Picture::B).pixels);
}

}  // namespace
