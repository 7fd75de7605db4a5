#include "app/display_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/main_window_fixture.h"
#include "tests/platform/rtl/stderr_capture.h"

namespace {

using apptest::Mode;

TEST(ChooseMode, TheCurrentModeOnlyWhenAskedOrForFilesOnADisplayWithoutTheConfiguredOne) {
  const std::vector<d3d9::DisplayMode> offered = {{1920, 1080, 60}, {1024, 768, 75}};
  const struct {
    const char* name;
    ModeQuestion question;
    ModeChoice expected;
  } cases[] = {
      {"as designed: no files", {false, false, false, false, Mode(800, 600, 60), offered}, ModeChoice::Configured},
      {"files, the mode missing", {false, false, true, false, Mode(800, 600, 60), offered},
       ModeChoice::CurrentWithNote},
      {"files, the mode there", {false, false, true, false, Mode(1920, 1080, 60), offered}, ModeChoice::Configured},
      {"files, the size there at another rate", {false, false, true, false, Mode(1024, 768, 60), offered},
       ModeChoice::CurrentWithNote},
      {"files, a missing mode given on the command line", {false, true, true, false, Mode(800, 600, 60), offered},
       ModeChoice::Configured},
      {"files in a window", {false, false, true, true, Mode(800, 600, 60), offered}, ModeChoice::Configured},
      {"files, a display that cannot tell its modes", {false, false, true, false, Mode(800, 600, 60), {}},
       ModeChoice::Configured},
      {"--mode desktop", {true, false, false, false, Mode(1920, 1080, 60), offered}, ModeChoice::Current},
      {"--mode desktop with files in a window", {true, false, true, true, Mode(800, 600, 60), offered},
       ModeChoice::Current},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChooseMode(c.question), c.expected);
  }
}

TEST(OffersMode, ASizeAtItsRateOrAModeOfNoKnownRate) {
  EXPECT_TRUE(OffersMode({{800, 600, 60}}, Mode(800, 600, 60)));
  EXPECT_FALSE(OffersMode({{800, 600, 75}}, Mode(800, 600, 60)));
  EXPECT_TRUE(OffersMode({{800, 600, 0}}, Mode(800, 600, 60)));
  EXPECT_FALSE(OffersMode({{600, 800, 60}}, Mode(800, 600, 60)));
}

TEST(CurrentModeNote, NamesTheMissingModeWhatIsShownAndTheOptionThatChooses) {
  EXPECT_EQ(CurrentModeNote(Mode(800, 600, 60), {1920, 1080, 60}),
            "the display has no 800x600 mode at 60 Hz; the pictures are shown on its current mode, 1920x1080 at "
            "60 Hz, without a mode switch (--mode WIDTHxHEIGHT[@HZ] chooses a mode)");
  EXPECT_EQ(CurrentModeNote(Mode(800, 600, 60), {1280, 1024, 0}),
            "the display has no 800x600 mode at 60 Hz; the pictures are shown on its current mode, 1280x1024, "
            "without a mode switch (--mode WIDTHxHEIGHT[@HZ] chooses a mode)");
}

using apptest::MainWindow;

std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += std::string(program_invocation_short_name) + ": " + line + "\n";
  return text;
}

// The window with one picture from the command line on a display whose current mode is
// 1024 x 768 at 60 Hz, beside 800 x 600.
class ModeWindow : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    ScreenImage screen;
    for (std::size_t i = 0; i < screen.bytes.size(); ++i) screen.bytes[i] = static_cast<std::uint8_t>(i * 7);
    picture_.name = "pic.img";
    picture_.screens = {PlanesOf(screen), PlanesOf(screen)};
  }

  // What the window said on stderr, and the size of its first frame (0 x 0 for none).
  struct Run {
    std::string said;
    unsigned width = 0, height = 0;
  };
  Run Start() {
    Run run;
    run.said = CaptureStderr([&] {
      Tform1& form = CreateRendering();
      Pass(form);
    });
    if (!display_->frames.empty()) {
      run.width = display_->frames.front().width;
      run.height = display_->frames.front().height;
    }
    return run;
  }

  PicturePair picture_;
};

TEST_F(ModeWindow, FilesOnADisplayWithoutTheModeAreShownOnItsCurrentModeWithOneNote) {
  screens_.WriteSettings("[SETTINGS]\nwidth=640\nheight=480\nfrequency=60\n");
  pictures_.pictures = {picture_};
  const Run run = Start();
  EXPECT_EQ(run.said, Lines({"the display has no 640x480 mode at 60 Hz; the pictures are shown on its current mode, "
                             "1024x768 at 60 Hz, without a mode switch (--mode WIDTHxHEIGHT[@HZ] chooses a mode)"}));
  EXPECT_EQ(run.width, 1024u);
  EXPECT_EQ(run.height, 768u);
  EXPECT_EQ(Settings.width, 1024);
  EXPECT_EQ(Geometry.W, 1024);  // placed for the mode shown
  EXPECT_EQ(Geometry.H, 768);
}

TEST_F(ModeWindow, WithoutFilesAMissingModeStaysBlackAsDesigned) {
  screens_.WriteSettings("[SETTINGS]\nwidth=640\nheight=480\nfrequency=60\n");
  const Run run = Start();
  EXPECT_EQ(run.said, Lines({"the display has no 640x480 mode at 60 Hz (it has: 800x600 at 60 Hz, 1024x768 at 60 Hz); "
                             "the picture stays black (--mode WIDTHxHEIGHT[@HZ] takes a mode it has, --mode desktop "
                             "its current one, --window a window)"}));
  EXPECT_EQ(run.width, 0u);
  EXPECT_EQ(Settings.width, 640);
}

TEST_F(ModeWindow, AMissingModeGivenOnTheCommandLineIsNotReplaced) {
  pictures_.pictures = {picture_};
  arguments_.overrides.width = 640;
  arguments_.overrides.height = 480;
  const Run run = Start();
  EXPECT_NE(run.said.find("the display has no 640x480 mode at 60 Hz"), std::string::npos) << run.said;
  EXPECT_NE(run.said.find("the picture stays black"), std::string::npos) << run.said;
  EXPECT_EQ(run.width, 0u);
}

TEST_F(ModeWindow, FilesOnADisplayWithTheModeTakeItAndSayNothing) {
  pictures_.pictures = {picture_};
  const Run run = Start();
  EXPECT_EQ(run.said, "");
  EXPECT_EQ(run.width, 800u);
}

TEST_F(ModeWindow, ModeDesktopTakesTheCurrentModeWithOrWithoutFilesAndSaysNothing) {
  for (const bool files : {false, true}) {
    SCOPED_TRACE(files);
    if (files) pictures_.pictures = {picture_};
    arguments_.overrides.desktopMode = true;
    const Run run = Start();
    EXPECT_EQ(run.said, "");
    EXPECT_EQ(run.width, 1024u);
    EXPECT_EQ(run.height, 768u);
    form_->Free();
    form_ = nullptr;
    display_->frames.clear();
  }
}

}  // namespace
