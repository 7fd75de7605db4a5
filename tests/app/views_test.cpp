// The main window's cadence, phase guard and view keys on the headless display, with the loop's
// clock in the test's hands.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "screen/flicker.h"
#include "screen/palette.h"
#include "tests/app/main_window_fixture.h"
#include "tests/present/texture_texels.h"

namespace {

using apptest::MainWindow;

class MainWindowViews : public MainWindow {
 protected:
  // Passes of the frame loop, the clock stepping by stepMs after each.
  void Passes(Tform1& form, int count, DWORD stepMs) {
    for (int pass = 0; pass < count; ++pass) {
      ASSERT_FALSE(Pass(form));
      now_ += stepMs;
    }
  }

  // 'A', 'B' or 'M' for each presented frame that is exactly that picture, '?' for any other.
  std::string Shown() const {
    const reference::ViewPictures pictures =
        reference::ExpectedViewPictures(screens_.Screen0(), screens_.Screen1(), Settings);
    std::string shown;
    for (const d3d9::HeadlessFrame& frame : display_->frames) shown += pictures.Name(frame.pixels);
    return shown;
  }

  void Press(Tform1& form, WORD key) {
    WORD pressed = key;
    form.FormKeyDown(&form, pressed, 0);
  }
};

struct CadenceCase {
  const char* settings;
  DWORD stepMs;
  const char* shown;
};

class Cadence : public MainWindowViews, public ::testing::WithParamInterface<CadenceCase> {};

TEST_P(Cadence, PresentedSequence) {
  const CadenceCase& c = GetParam();
  screens_.WriteSettings(std::string("[SETTINGS]\nwidth=800\nheight=600\n") + c.settings);
  now_ = 5000;
  Tform1& form = CreateRendering();
  const std::string expected = c.shown;
  Passes(form, static_cast<int>(expected.size()), c.stepMs);
  EXPECT_EQ(Shown(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, Cadence,
    ::testing::Values(CadenceCase{"", 500, "ABABABABABAB"}, CadenceCase{"hold=2\n", 500, "AABBAABBAABB"},
                      CadenceCase{"hold=0\n", 500, "ABABAB"},
                      // hold keeps its low 8 bits: 257 acts as 1.
                      CadenceCase{"hold=257\n", 500, "ABABAB"},
                      // The guard starts with the first frame, at 5000 ms; the frames at 7000 and
                      // 9000 ms ask for one extra refresh, which the next picture takes.
                      CadenceCase{"phase_guard=2\n", 500, "ABABABBABAABAB"},
                      CadenceCase{"phase_guard=2\nhold=2\n", 500, "AABBAAABBAAA"},
                      CadenceCase{"phase_guard=0\n", 500, "ABABABABABAB"}));

struct LcdCase {
  std::uint8_t hz;
  const char* shown;
  std::uint16_t phaseGuard;
  const char* statsLine;
};

class LcdCadence : public MainWindowViews, public ::testing::WithParamInterface<LcdCase> {};

TEST_P(LcdCadence, HoldAndPhaseGuardComeFromTheModesRateAndStatsNameThem) {
  const LcdCase& c = GetParam();
  display_->modes.push_back({800, 600, c.hz});
  screens_.WriteSettings("[SETTINGS]\nwidth=800\nheight=600\nhold=3\nfrequency=" + std::to_string(c.hz) + "\n");
  arguments_.overrides.cadence = 1;
  arguments_.stats = true;
  testing::internal::CaptureStderr();
  Tform1& form = CreateRendering();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(c.statsLine), std::string::npos) << err;
  EXPECT_EQ(Settings.phase_guard, c.phaseGuard);
  const std::string expected = c.shown;
  Passes(form, static_cast<int>(expected.size()), 10);
  EXPECT_EQ(Shown(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, LcdCadence,
    ::testing::Values(LcdCase{60, "ABABAB", 1, ": cadence lcd at 60 Hz: hold 1, a cycle of 30.0 Hz, phase guard every 1 s\n"},
                      LcdCase{120, "AABBAABB", 0, ": cadence lcd at 120 Hz: hold 2, a cycle of 30.0 Hz, phase guard off\n"},
                      LcdCase{144, "AAAABBBBAAAA", 0,
                              ": cadence lcd at 144 Hz: hold 4, a cycle of 18.0 Hz, phase guard off\n"}));

// F11 between a 144 Hz mode and a window on the 60 Hz desktop changes the rate, and with it the
// cadence, chosen each time from the settings' own hold and phase guard.
TEST_F(MainWindowViews, LcdCadenceIsChosenAgainWhenF11ChangesTheRate) {
  display_->modes.push_back({800, 600, 144});
  screens_.WriteSettings("[SETTINGS]\nwidth=800\nheight=600\nfrequency=144\nphase_guard=5\n");
  arguments_.overrides.cadence = 1;
  arguments_.stats = true;
  testing::internal::CaptureStderr();
  Tform1& form = CreateRendering();
  Passes(form, 8, 10);
  Press(form, VK_F1 + 10);
  ASSERT_FALSE(display_->fullscreen);
  Passes(form, 4, 10);
  Press(form, VK_F1 + 10);
  ASSERT_TRUE(display_->fullscreen);
  Passes(form, 8, 10);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string at144 = ": cadence lcd at 144 Hz: hold 4, a cycle of 18.0 Hz, phase guard off\n";
  const std::string at60 = ": cadence lcd at 60 Hz: hold 1, a cycle of 30.0 Hz, phase guard every 5 s\n";
  const std::size_t first = err.find(at144), windowed = err.find(at60);
  ASSERT_NE(first, std::string::npos) << err;
  ASSERT_NE(windowed, std::string::npos) << err;
  EXPECT_LT(first, windowed) << err;
  EXPECT_NE(err.find(at144, windowed), std::string::npos) << "no choice again back in full-screen: " << err;
  EXPECT_EQ(Settings.hold, 4);
  EXPECT_EQ(Settings.phase_guard, 0);
  EXPECT_EQ(Shown(), "AAAABBBB" "ABAB" "AAAABBBB");
}

TEST_F(MainWindowViews, DesignedCadenceKeepsTheSettingsAndSaysNothing) {
  screens_.WriteSettings("[SETTINGS]\nwidth=800\nheight=600\nhold=3\ncadence=0\n");
  arguments_.stats = true;
  testing::internal::CaptureStderr();
  Tform1& form = CreateRendering();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  Passes(form, 7, 10);
  EXPECT_EQ(Shown(), "AAABBBA");
}

TEST_F(MainWindowViews, PhaseGuardCountsAcrossTheWrapOfTheTickCount) {
  screens_.WriteSettings("[SETTINGS]\nwidth=800\nheight=600\nphase_guard=1\n");
  now_ = 0xFFFFFE00u;
  Tform1& form = CreateRendering();
  // The second step wraps; the frame of the third, 1200 ms after the start, asks for the extra
  // refresh, which the next picture takes.
  Passes(form, 6, 400);
  EXPECT_EQ(Shown(), "ABABAA");
}

TEST_F(MainWindowViews, RateStaysTheRateOfRefreshesWhateverTheHold) {
  screens_.WriteSettings("[SETTINGS]\nwidth=800\nheight=600\nhold=3\n");
  Tform1& form = CreateRendering();
  now_ = 5000;
  ASSERT_FALSE(Pass(form));
  for (int frame = 1; frame <= 61; ++frame) {
    now_ = 5000 + static_cast<DWORD>(frame) * 1016 / 61;
    ASSERT_FALSE(Pass(form));
  }
  EXPECT_EQ(form.Caption(), "FPS =  60.04");
}

TEST_F(MainWindowViews, KeysChooseTheViewAndTheCaptionNamesIt) {
  screens_.WriteSettings("[SETTINGS]\nwidth=800\nheight=600\n");
  now_ = 5000;
  Tform1& form = CreateRendering();
  Press(form, VK_TAB);
  EXPECT_EQ(form.Caption(), "Kalvenor_Quillmesh") << "no rate text yet to follow";
  ASSERT_FALSE(Pass(form));
  EXPECT_EQ(form.Caption(), "FPS =   0.20  mix");

  struct Step {
    WORD key;
    const char* caption;
    const char* shown;
  };
  const Step steps[] = {
      {VK_TAB, "FPS =   0.20", "AB"},        {'1', "FPS =   0.20  screen A", "AA"},
      {'2', "FPS =   0.20  screen B", "BB"}, {VK_TAB, "FPS =   0.20  mix", "MM"},
      {'0', "FPS =   0.20", "AB"},           {VK_NUMPAD0 + 2, "FPS =   0.20  screen B", "B"},
      {VK_NUMPAD0 + 1, "FPS =   0.20  screen A", "A"},   {VK_NUMPAD0, "FPS =   0.20", "AB"},
  };
  std::string expected = "M";
  for (const Step& step : steps) {
    Press(form, step.key);
    EXPECT_EQ(form.Caption(), step.caption) << "after key " << step.key;
    Passes(form, static_cast<int>(std::string(step.shown).size()), 10);
    expected += step.shown;
  }
  EXPECT_EQ(Shown(), expected);
  EXPECT_FALSE(Application->Terminated());
}

TEST_F(MainWindowViews, FStepsTheFilterRoundFromWhereverItStands) {
  for (const auto& [from, steps] : {std::pair{0, std::vector<DWORD>{D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC, D3DTEXF_NONE}},
                                    std::pair{7, std::vector<DWORD>{D3DTEXF_NONE, D3DTEXF_LINEAR}}}) {
    screens_.WriteSettings("[SETTINGS]\nwidth=800\nheight=600\nfilter=" + std::to_string(from) + "\n");
    Tform1& form = CreateRendering();
    for (DWORD expected : steps) {
      Press(form, 'F');
      ASSERT_FALSE(Pass(form));
      DWORD mag = 0xdeadbeef, min = 0xdeadbeef;
      ASSERT_EQ(form.Objects.device->GetSamplerState(0, D3DSAMP_MAGFILTER, &mag), S_OK);
      ASSERT_EQ(form.Objects.device->GetSamplerState(0, D3DSAMP_MINFILTER, &min), S_OK);
      EXPECT_EQ(mag, expected) << "from filter " << from;
      EXPECT_EQ(min, expected) << "from filter " << from;
    }
    form_->Free();
    form_ = nullptr;
  }
}

TEST_F(MainWindowViews, LStepsTheLineMixingAndRebuildsPicturesAndMix) {
  screens_.WriteSettings("[SETTINGS]\nwidth=800\nheight=600\n");
  Tform1& form = CreateRendering();
  for (int blinkmode : {1, 2, 0}) {
    Press(form, 'L');
    EXPECT_EQ(Settings.blinkmode, blinkmode);
    display_->frames.clear();
    const bool bFirst = ShowB;
    Passes(form, 2, 10);
    Press(form, VK_TAB);
    Passes(form, 1, 10);
    Press(form, VK_TAB);
    // Shown() builds its expectation from the line mixing now set.
    EXPECT_EQ(Shown(), bFirst ? "BAM" : "ABM") << "blinkmode " << blinkmode;
  }
}

TEST_F(MainWindowViews, AspectKeepsScreenPixelsSquareOnAWideMode) {
  display_->modes.push_back({1920, 1080, 60});
  screens_.WriteSettings("[SETTINGS]\nwidth=1920\nheight=1080\naspect=1\n");
  Tform1& form = CreateRendering();
  EXPECT_EQ(Geometry.W, 1280);
  EXPECT_EQ(Geometry.H, 960);
  EXPECT_EQ(Geometry.X0, 320);
  EXPECT_EQ(Geometry.Y0, 60);
  Passes(form, 2, 10);
  EXPECT_EQ(Shown(), "AB");
  // Five display pixels a screen pixel each way: the picture's first texel fills (320..324, 60..64).
  const d3d9::HeadlessFrame& frame = display_->frames.front();
  const reference::Picture32 built =
      reference::BuiltPicture(Picture::A, screens_.Screen0(), screens_.Screen1(), Settings);
  EXPECT_EQ(frame.At(319, 60), 0u);
  EXPECT_EQ(frame.At(320, 60), built.At(0, 0));
  EXPECT_EQ(frame.At(324, 64), built.At(0, 0));
  EXPECT_EQ(frame.At(325, 65), built.At(1, 1));
}

struct BorderCase {
  const char* settings;
  int border0, border1;  // -1: the screen carries none
  std::uint32_t marginA, marginB, marginMix;
};

class Border : public MainWindowViews, public ::testing::WithParamInterface<BorderCase> {};

TEST_P(Border, MarginsInEachScreensBorderColour) {
  const BorderCase& c = GetParam();
  screens_.WriteSettings(std::string("[SETTINGS]\nwidth=800\nheight=600\n") + c.settings);
  Tform1& form = CreateRendering();
  ScreenPlanes screen0 = PlanesOf(screens_.Screen0()), screen1 = PlanesOf(screens_.Screen1());
  screen0.border = c.border0;
  screen1.border = c.border1;
  ASSERT_EQ(form.ShowScreens(screen0, screen1), S_OK);
  Passes(form, 2, 10);
  Press(form, VK_TAB);
  Passes(form, 1, 10);
  ASSERT_EQ(display_->frames.size(), 3u);
  const reference::ViewPictures pictures =
      reference::ExpectedViewPictures(screens_.Screen0(), screens_.Screen1(), Settings);
  const std::pair<const reference::Picture32*, std::uint32_t> expected[] = {
      {&pictures.a, c.marginA}, {&pictures.b, c.marginB}, {&pictures.mix, c.marginMix}};
  for (std::size_t frame = 0; frame < 3; ++frame) {
    // The expected frames leave the margins 0, where every texel of a picture has alpha 255.
    std::vector<std::uint32_t> framed = expected[frame].first->pixels;
    for (std::uint32_t& pixel : framed) pixel = pixel == 0 ? expected[frame].second : pixel;
    EXPECT_EQ(display_->frames[frame].pixels, framed) << "frame " << frame;
    EXPECT_EQ(display_->frames[frame].At(0, 0), expected[frame].second) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, Border,
    ::testing::Values(
        // Red and cyan at the default levels; cyan's green and blue with black mix to 158 each.
        BorderCase{"border=1\n", 2, 5, 0xFFD80000u, 0xFF00D8D8u, 0xFF9E9E9Eu},
        BorderCase{"border=1\n", -1, 5, 0u, 0xFF00D8D8u, 0xFF009E9Eu},
        BorderCase{"border=1\n", 0, -1, 0xFF000000u, 0u, 0xFF000000u},
        BorderCase{"border=0\n", 2, 5, 0u, 0u, 0u}));

TEST_F(MainWindowViews, RecoverTakesTheDisplayAgainOnceTheWindowIsBack) {
  screens_.WriteSettings("[SETTINGS]\nwidth=800\nheight=600\nrecover=1\n");
  now_ = 5000;
  Tform1& form = CreateRendering();
  Passes(form, 1, 10);
  display_->MakeLost();
  EXPECT_FALSE(Pass(form)) << "the lost frame tries again at once";
  EXPECT_TRUE(Pass(form)) << "while the display stays lost the loop waits for a message";
  EXPECT_EQ(form.Active, -1);
  EXPECT_TRUE(form.Objects.device) << "kept for the way back";

  display_->restorable = true;
  Passes(form, 3, 10);
  EXPECT_EQ(Shown(), "ABAB") << "the picture is back where the alternation stood";
  EXPECT_FALSE(form.DisplayLost);

  // Minimised and restored: the same way back.
  form.ApplicationEvents1Minimize(&form);
  display_->MakeLost();
  EXPECT_TRUE(Pass(form));
  form.ApplicationEvents1Restore(&form);
  display_->restorable = true;
  EXPECT_FALSE(Pass(form));
  Passes(form, 2, 10);
  EXPECT_EQ(Shown(), "ABABAB");
}

// What the display showed, named against the pictures of settings with another display size.
std::string ShownAt(const std::deque<d3d9::HeadlessFrame>& frames, const reference::ScreenFolder& screens,
                    ViewerSettings settings, int width, int height) {
  settings.width = static_cast<std::uint16_t>(width);
  settings.height = static_cast<std::uint16_t>(height);
  const reference::ViewPictures pictures = reference::ExpectedViewPictures(screens.Screen0(), screens.Screen1(), settings);
  std::string shown;
  for (const d3d9::HeadlessFrame& frame : frames) shown += pictures.Name(frame.pixels);
  return shown;
}

TEST_F(MainWindowViews, WindowIsAnOrdinaryWindowWhoseBackBufferFollowsItsClientArea) {
  screens_.WriteSettings("[SETTINGS]\nwidth=800\nheight=600\nwindow=1\n");
  Tform1& form = CreateRendering();
  EXPECT_FALSE(display_->fullscreen) << "no mode switch";
  EXPECT_EQ(form.BorderStyle(), bsSizeable);
  EXPECT_EQ(form.FormStyle(), fsNormal);
  EXPECT_EQ(form.ClientWidth(), 800);
  EXPECT_EQ(form.ClientHeight(), 600);
  Passes(form, 2, 10);
  EXPECT_EQ(Shown(), "AB");

  // The user makes the window larger: the back buffer and the picture's place follow.
  form.SetClientWidth(1000);
  form.SetClientHeight(500);
  display_->frames.clear();
  Passes(form, 2, 10);
  ASSERT_EQ(display_->frames.size(), 2u);
  EXPECT_EQ(display_->frames[0].width, 1000u);
  EXPECT_EQ(display_->frames[0].height, 500u);
  EXPECT_EQ(Geometry.W, 768);
  EXPECT_EQ(Geometry.H, 384);
  EXPECT_EQ(ShownAt(display_->frames, screens_, Settings, 1000, 500), "AB");
  EXPECT_FALSE(display_->fullscreen);
}

TEST_F(MainWindowViews, F11SwitchesBetweenTheWindowAndFullScreen) {
  screens_.WriteSettings("[SETTINGS]\nwidth=800\nheight=600\nwindow=1\n");
  Tform1& form = CreateRendering();
  Passes(form, 1, 10);
  EXPECT_FALSE(display_->fullscreen);

  Press(form, VK_F1 + 10);
  EXPECT_TRUE(display_->fullscreen);
  EXPECT_EQ(display_->fullscreenMode.width, 800u);
  EXPECT_EQ(display_->fullscreenMode.refreshRate, 60u);
  EXPECT_EQ(form.BorderStyle(), bsNone);
  Passes(form, 2, 10);

  Press(form, VK_F1 + 10);
  EXPECT_FALSE(display_->fullscreen);
  EXPECT_EQ(form.BorderStyle(), bsSizeable);
  Passes(form, 2, 10);
  EXPECT_EQ(Shown(), "ABABA") << "the alternation goes on through both switches";
  EXPECT_EQ(form.Active, -1);
}

// The flicker map as the core draws it from the textures as they stand.
std::vector<std::uint32_t> ExpectedFlickerMap(const DeviceObjects& objects, FlickerScore* score) {
  auto a = reference::TextureTexels(objects.TextureA.get());
  auto b = reference::TextureTexels(objects.TextureB.get());
  auto mix = reference::TextureTexels(objects.TextureMix.get());
  D3DSURFACE_DESC desc{};
  objects.TextureA->GetLevelDesc(0, &desc);
  const int w = static_cast<int>(desc.Width), h = static_cast<int>(desc.Height);
  const auto view = [&](std::vector<std::uint32_t>& t) {
    return FrameImage{reinterpret_cast<std::uint8_t*>(t.data()), w * 4, w, h};
  };
  std::vector<std::uint32_t> map(a.size());
  const FrameImage screens[] = {view(a), view(b)};
  DrawFlickerMap(screens, view(mix), view(map));
  *score = ScoreFlicker(screens);
  return map;
}

TEST_F(MainWindowViews, MShowsTheFlickerMapWithTheVisibleShareAndItFollowsThePictures) {
  screens_.WriteSettings("[SETTINGS]\nwidth=800\nheight=600\n");
  now_ = 5000;
  Tform1& form = CreateRendering();
  ASSERT_FALSE(Pass(form));
  EXPECT_FALSE(form.Objects.TextureFlicker) << "made only when first asked for";
  Press(form, 'M');
  ASSERT_TRUE(form.Objects.TextureFlicker);
  FlickerScore score;
  EXPECT_EQ(reference::TextureTexels(form.Objects.TextureFlicker.get()), ExpectedFlickerMap(form.Objects, &score));
  EXPECT_GT(score.visiblePercent, 0);
  ASSERT_FALSE(Pass(form));
  EXPECT_EQ(form.Caption(), "FPS =   0.20  flicker map " + FormatFloat("%.1f", score.visiblePercent) + "% visible");

  // Other line mixing builds the pictures again, and the map and its share with them.
  Press(form, 'L');
  FlickerScore mixed;
  EXPECT_EQ(reference::TextureTexels(form.Objects.TextureFlicker.get()), ExpectedFlickerMap(form.Objects, &mixed));
  EXPECT_EQ(form.Flicker.visiblePercent, mixed.visiblePercent);
  Press(form, 'M');
  EXPECT_EQ(form.Caption(), "FPS =   0.20");
  const std::size_t before = Presented();
  Passes(form, 2, 10);
  ASSERT_EQ(Presented(), before + 2);
}

TEST_F(MainWindowViews, APaletteGivesTheScreensItsLevelsAndTheMixItsPairs) {
  screens_.WriteSettings("[SETTINGS]\nwidth=800\nheight=600\n");
  arguments_.overrides.palette = static_cast<std::uint8_t>(PaletteName::Srgb);
  Tform1& form = CreateRendering();
  const auto a = reference::TextureTexels(form.Objects.TextureA.get());
  const auto b = reference::TextureTexels(form.Objects.TextureB.get());
  const auto mix = reference::TextureTexels(form.Objects.TextureMix.get());
  ASSERT_EQ(mix.size(), a.size());
  const MixTable table = PaletteMixTable(Settings);
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      const auto ca = static_cast<std::uint8_t>(a[i] >> shift), cb = static_cast<std::uint8_t>(b[i] >> shift);
      ASSERT_TRUE(ca == 0 || ca == 0xCD || ca == 0xFF) << i;
      ASSERT_EQ(static_cast<std::uint8_t>(mix[i] >> shift), table[ca * 256 + cb]) << i;
    }
  }
  EXPECT_EQ(table[0xCD * 256 + 0xFF], 0xE8);
}

TEST_F(MainWindowViews, TheDesignedKeysAloneKeepTheDesignedViewer) {
  // No argument, and a settings file of the eight original keys at their defaults: no palette,
  // no cadence, no flicker map, the designed levels and the linear-light mix.
  screens_.WriteSettings(
      "[SETTINGS]\nwidth=800\nheight=600\nfrequency=60\ntexturemode=1\nfilter=0\nblinkmode=0\n"
      "gamma_bright_on=225\ngamma_bright_off=216\n");
  testing::internal::CaptureStderr();
  now_ = 5000;
  Tform1& form = CreateRendering();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Settings.palette, 0);
  EXPECT_EQ(Settings.cadence, 0);
  EXPECT_EQ(form.Views.hold, 1u);
  EXPECT_EQ(Settings.phase_guard, 0);
  EXPECT_EQ(Colours.red[2], 216);
  EXPECT_EQ(Colours.green[12], 225);
  EXPECT_FALSE(form.Objects.TextureFlicker);
  const auto a = reference::TextureTexels(form.Objects.TextureA.get());
  const auto b = reference::TextureTexels(form.Objects.TextureB.get());
  const auto mix = reference::TextureTexels(form.Objects.TextureMix.get());
  ASSERT_EQ(mix.size(), a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      ASSERT_EQ(static_cast<std::uint8_t>(mix[i] >> shift),
                LinearMixComponent(static_cast<std::uint8_t>(a[i] >> shift), static_cast<std::uint8_t>(b[i] >> shift)))
          << i;
    }
  }
  Passes(form, 6, 10);
  EXPECT_EQ(Shown(), "ABABAB");
}

TEST_F(MainWindowViews, ViewKeysWithoutAnyPictureStartNothingAndEscStillCloses) {
  // A start-up cut short by a missing screen: the keys work on the textures as they are.
  screens_.Remove("texture1.$c");
  Tform1& form = Create();
  EXPECT_FALSE(form.ScreensRead);
  for (WORD key : {WORD{'L'}, VK_TAB, WORD{'F'}}) Press(form, key);
  EXPECT_TRUE(form.Objects.TextureMix) << "the mix is made when first asked for";
  form.TickCount = [this] { return now_; };
  form.FormActivate(&form);
  EXPECT_FALSE(Pass(form));
  EXPECT_EQ(Presented(), 1u);
  EXPECT_FALSE(Application->Terminated());
}

}  // namespace
