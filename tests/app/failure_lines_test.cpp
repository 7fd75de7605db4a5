#include "app/failure_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "tests/app/main_window_fixture.h"
#include "tests/platform/rtl/stderr_capture.h"

namespace {

using apptest::Mode;

TEST(NoSuchModeLine, NamesTheModeAskedForAndEachModeOnOfferOnce) {
  const struct {
    ViewerSettings settings;
    std::vector<d3d9::DisplayMode> offered;
    const char* expected;
  } cases[] = {
      {Mode(800, 600, 60), {{1024, 768, 60}}, "the display has no 800x600 mode at 60 Hz (it has: 1024x768 at 60 Hz)"},
      {Mode(800, 600, 60),
       {{1024, 768, 60}, {800, 600, 75}, {1024, 768, 60}, {1280, 1024, 0}},
       "the display has no 800x600 mode at 60 Hz (it has: 1024x768 at 60 Hz, 800x600 at 75 Hz, 1280x1024)"},
      {Mode(640, 480, 0), {}, "the display has no 640x480 mode at 0 Hz"},
      {Mode(640, 480, 60),
       {{800, 600, 60}, {800, 600, 60}, {801, 600, 60}, {802, 600, 60}, {803, 600, 60}, {804, 600, 60},
        {805, 600, 60}, {806, 600, 60}, {807, 600, 60}},
       "the display has no 640x480 mode at 60 Hz (it has: 800x600 at 60 Hz, 801x600 at 60 Hz, 802x600 at 60 Hz, "
       "803x600 at 60 Hz, 804x600 at 60 Hz, 805x600 at 60 Hz, 806x600 at 60 Hz, 807x600 at 60 Hz)"},
      {Mode(640, 480, 60),
       {{800, 600, 60}, {801, 600, 60}, {802, 600, 60}, {803, 600, 60}, {804, 600, 60}, {805, 600, 60},
        {806, 600, 60}, {807, 600, 60}, {808, 600, 60}},
       "the display has no 640x480 mode at 60 Hz (it has: 800x600 at 60 Hz, 801x600 at 60 Hz, 802x600 at 60 Hz, "
       "803x600 at 60 Hz, 804x600 at 60 Hz, 805x600 at 60 Hz, 806x600 at 60 Hz, 807x600 at 60 Hz, \u2026)"},
  };
  for (const auto& c : cases) EXPECT_EQ(NoSuchModeLine(c.settings, c.offered), c.expected);
}

TEST(StartUpFailureLines, SayWhyThePictureIsBlackOrBlankAndNothingWhenItShows) {
  ViewerSettings zeroScale;
  zeroScale.texturemode = 0;
  ViewerSettings largeScale;
  largeScale.texturemode = 33;
  const DisplayGeometry shown{768, 576, 16, 12};
  const struct {
    const char* name;
    ViewerSettings settings;
    DisplayGeometry geometry;
    HRESULT result;
    bool texturesMade;
    std::vector<std::string> expected;
  } cases[] = {
      {"the designed start-up", ViewerSettings{}, shown, S_OK, true, {}},
      {"no such mode", Mode(640, 480, 60), {512, 384, 64, 48}, D3DERR_NOTAVAILABLE, false,
       {"the display has no 640x480 mode at 60 Hz (it has: 1024x768 at 60 Hz); the picture stays black (--mode "
        "WIDTHxHEIGHT[@HZ] takes a mode it has, --mode desktop its current one, --window a window)"}},
      {"no device", Mode(0, 768, 60), {0, 768, 0, 0}, D3DERR_INVALIDCALL, false,
       {"the display cannot be taken in 0x768 at 60 Hz (result 0x8876086C); the picture stays black"}},
      {"texturemode 0", zeroScale, shown, S_OK, false,
       {"texturemode 0 makes an empty texture; the picture is blank"}},
      {"texturemode 33", largeScale, shown, S_OK, false,
       {"texturemode 33 asks for textures of 8448x6336, which the device cannot make; the picture is blank"}},
      {"a display smaller than a screen", Mode(200, 100, 60), {0, 0, 100, 50}, S_OK, true,
       {"width 200 is narrower than one screen of 256 pixels; the picture is blank",
        "height 100 is lower than one screen of 192 lines; the picture is blank"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StartUpFailureLines(c.settings, c.geometry, c.result, c.texturesMade, {{1024, 768, 60}}), c.expected);
  }
}

TEST(StartUpFailureLines, ACanvasLargerThanTheDisplayIsSaidInItsOwnSize) {
  EXPECT_EQ(StartUpFailureLines(Mode(320, 240, 60), {0, 0, 160, 120}, S_OK, true, {{320, 240, 60}}, Canvas{384, 304}),
            (std::vector<std::string>{"width 320 is narrower than the picture's canvas of 384 pixels; the picture is blank",
                                      "height 240 is lower than the picture's canvas of 304 lines; the picture is blank"}));
  EXPECT_EQ(StartUpFailureLines(Mode(600, 300, 60), {512, 0, 44, 150}, S_OK, true, {{600, 300, 60}}, Canvas{512, 384}),
            (std::vector<std::string>{"height 300 is lower than the picture's canvas of 384 lines; the picture is blank"}));
}

TEST(FrameFailureLine, NamesALostDisplayAndGivesOtherFailuresTheirCode) {
  EXPECT_EQ(FrameFailureLine(D3DERR_DEVICELOST),
            "the display was lost (the window left full-screen); the picture stays stopped until Esc ends the program");
  EXPECT_EQ(FrameFailureLine(E_FAIL),
            "a frame failed (result 0x80004005); the picture stays stopped until Esc ends the program");
}

using apptest::MainWindow;

// The lines the viewer itself writes, as the program is named in this test.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += std::string(program_invocation_short_name) + ": " + line + "\n";
  return text;
}

TEST_F(MainWindow, TheDesignedStartUpAndFramesSayNothing) {
  const std::string said = CaptureStderr([&] {
    Tform1& form = CreateRendering();
    EXPECT_FALSE(Pass(form));
    EXPECT_FALSE(Pass(form));
  });
  EXPECT_EQ(said, "");
  EXPECT_EQ(Presented(), 2u);
}

TEST_F(MainWindow, AModeTheDisplayLacksIsSaidOnceAndThePictureStaysBlack) {
  screens_.WriteSettings("[SETTINGS]\nwidth=640\nheight=480\n");
  const std::string said = CaptureStderr([&] {
    Tform1& form = CreateRendering();
    Pass(form);
    Pass(form);
  });
  EXPECT_EQ(said, Lines({"the display has no 640x480 mode at 60 Hz (it has: 800x600 at 60 Hz, 1024x768 at 60 Hz); "
                         "the picture stays black (--mode WIDTHxHEIGHT[@HZ] takes a mode it has, --mode desktop "
                         "its current one, --window a window)"}));
  EXPECT_EQ(Presented(), 0u);
}

TEST_F(MainWindow, ALostDisplayIsSaidOnceAsThePictureStops) {
  Tform1* rendering = nullptr;
  EXPECT_EQ(CaptureStderr([&] { EXPECT_FALSE(Pass(*(rendering = &CreateRendering()))); }), "");
  Tform1& form = *rendering;
  display_->MakeLost();
  const std::string said = CaptureStderr([&] {
    EXPECT_TRUE(Pass(form));
    form.ApplicationEvents1Restore(&form);
    EXPECT_TRUE(Pass(form));
  });
  EXPECT_EQ(said, Lines({"the display was lost (the window left full-screen); the picture stays stopped until Esc "
                         "ends the program"}));
  EXPECT_EQ(form.Active, FALSE);
}

// A list whose second picture has a canvas the display cannot show: larger than the mode, or
// making textures larger than the device allows (9 x 1024 = 9216 texels). The first shows, the
// second says why it is blank when PageDown reaches it, and the first comes back whole.
struct BlankCanvasCase {
  const char* name;
  const char* settings;
  const char* line;
  int blankWidth;             // the geometry's width while the second picture is shown
  int plainWidth, plainHeight;  // and once the first is back
};

class BlankCanvas : public MainWindow, public testing::WithParamInterface<BlankCanvasCase> {};

TEST_P(BlankCanvas, IsSaidWhenItsPictureIsShownAndThePictureBeforeItComesBackWhole) {
  const BlankCanvasCase& c = GetParam();
  screens_.WriteSettings(c.settings);
  ScreenPlanes large;
  large.columns = 128;
  large.lines = 80;
  large.bitmapOrder = ByteOrder::Linear;
  large.bitmap.assign(128 * 80, 0x55);
  large.attributes.assign(128 * 10, 0x38);
  const ScreenPlanes plain = PlanesOf(screens_.Screen0());
  pictures_.pictures = {PicturePair{"plain.scr", {plain, plain}, {}, {}},
                        PicturePair{"wide.ch$", {large, large}, Canvas{1024, 640}, {}}};
  std::string said = CaptureStderr([&] {
    Tform1& form = CreateRendering();
    EXPECT_FALSE(Pass(form));
  });
  EXPECT_EQ(said, "");
  said = CaptureStderr([&] {
    WORD key = VK_NEXT;
    form_->FormKeyDown(form_, key, {});
  });
  EXPECT_EQ(said, Lines({c.line}));
  EXPECT_EQ(Geometry.W, c.blankWidth);
  said = CaptureStderr([&] {
    WORD key = VK_PRIOR;
    form_->FormKeyDown(form_, key, {});
  });
  EXPECT_EQ(said, "");
  EXPECT_EQ(Geometry.W, c.plainWidth);
  EXPECT_EQ(Geometry.H, c.plainHeight);
  ASSERT_TRUE(form_->Objects.TextureA);
  EXPECT_FALSE(Pass(*form_));
  EXPECT_EQ(display_->frames.back().pixels,
            reference::ExpectedFrame(Picture::A, screens_.Screen0(), screens_.Screen0(), Settings).pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlankCanvas,
    testing::Values(
        BlankCanvasCase{"LargerThanTheDisplay", "[SETTINGS]\nwidth=800\nheight=600\n",
                        "the picture's canvas of 1024x640 is larger than the display's 800x600; the picture is blank", 0,
                        768, 576},
        BlankCanvasCase{"TexturesTheDeviceCannotMake", "[SETTINGS]\nwidth=1024\nheight=768\ntexturemode=9\n",
                        "texturemode 9 asks for textures of 9216x5760 for the picture's canvas of 1024x640, which "
                        "the device cannot make; the picture is blank",
                        1024, 1024, 768}),
    [](const testing::TestParamInfo<BlankCanvasCase>& row) { return std::string(row.param.name); });

}  // namespace
