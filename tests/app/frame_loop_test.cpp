// The main window on the headless display: start-up order, handlers and the frame loop, with
// the loop's clock in the test's hands.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/icon.h"
#include "platform/rtl/SysUtils.h"
#include "screen/linear_mix.h"
#include "screen/palette.h"
#include "tests/app/main_window_fixture.h"
#include "tests/platform/rtl/stderr_capture.h"
#include "tests/present/texture_texels.h"

namespace {

using apptest::MainWindow;

TEST_F(MainWindow, FormDescription) {
  Tform1 form(nullptr);
  EXPECT_EQ(form.Caption(), "Kalvenor_Quillmesh");
  EXPECT_EQ(form.BorderStyle(), bsNone);
  EXPECT_EQ(form.FormStyle(), fsStayOnTop);
  EXPECT_EQ(form.WindowState(), wsMaximized);
  EXPECT_EQ(form.Position(), poDesktopCenter);
  EXPECT_EQ(form.Color(), clBtnFace);
  EXPECT_EQ(form.Left(), 733);
  EXPECT_EQ(form.Top(), 600);
  EXPECT_EQ(form.ClientWidth(), 283);
  EXPECT_EQ(form.ClientHeight(), 100);
  EXPECT_EQ(form.Font()->Name(), "MS Sans Serif");
  EXPECT_EQ(form.Font()->Height(), -11);
  EXPECT_EQ(form.Active, FALSE);
  EXPECT_EQ(form.LastRateTime, 0u);
  ASSERT_NE(form.ApplicationEvents1, nullptr);
  EXPECT_EQ(form.ApplicationEvents1->Owner(), &form);
  EXPECT_EQ(form.Folder, ExtractFilePath(ParamStr(0)));
}

TEST_F(MainWindow, StartUpTakesTheDisplayAndWritesBothPictures) {
  screens_.WriteSettings("[SETTINGS]\nwidth=1024\nheight=768\ntexturemode=2\nblinkmode=1\n");
  Tform1& form = Create();

  EXPECT_EQ(Settings.width, 1024);
  EXPECT_EQ(Settings.texturemode, 2);
  EXPECT_EQ(Geometry.W, 1024);
  EXPECT_EQ(Geometry.H, 768);
  EXPECT_EQ(Colours.red[10], 225);
  // The window was given the display's shape before the device took it.
  EXPECT_EQ(form.BorderStyle(), bsNone);
  EXPECT_EQ(form.Width(), 1024);
  EXPECT_EQ(form.Height(), 768);
  EXPECT_EQ(form.Left(), 0);
  EXPECT_EQ(form.Top(), 0);
  // In one request: each is a round trip to the window manager on a desktop.
  const vcl::HeadlessWindow* window =
      windows_->Find(static_cast<vcl::WindowId>(reinterpret_cast<std::uintptr_t>(form.Handle())));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->geometryRequests, 1);

  ASSERT_TRUE(form.Objects.device);
  ASSERT_TRUE(form.Objects.vertexBuffer);
  EXPECT_TRUE(display_->fullscreen);
  EXPECT_EQ(form.Active, FALSE) << "rendering starts with activation, not creation";

  for (const auto& [texture, picture] : {std::pair{form.Objects.TextureA.get(), Picture::A},
                                         std::pair{form.Objects.TextureB.get(), Picture::B}}) {
    ASSERT_NE(texture, nullptr);
    const reference::Picture32 expected =
        reference::BuiltPicture(picture, screens_.Screen0(), screens_.Screen1(), Settings);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
    int wrong = 0;
    for (int y = 0; y < expected.height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(locked.pBits) +
                                                               static_cast<std::ptrdiff_t>(y) * locked.Pitch);
      for (int x = 0; x < expected.width; ++x) wrong += row[x] != expected.At(x, y);
    }
    texture->UnlockRect(0);
    EXPECT_EQ(wrong, 0) << (picture == Picture::A ? "TextureA" : "TextureB");
  }
}

TEST_F(MainWindow, FailedDeviceStopsRenderingSilentlyAndTheLoopWaits) {
  screens_.WriteSettings("[SETTINGS]\nfrequency=75\n");
  Tform1& form = Create();
  EXPECT_FALSE(form.Objects.device);
  EXPECT_FALSE(form.Objects.TextureA);
  EXPECT_FALSE(display_->fullscreen);

  form.TickCount = [this] { return now_; };
  now_ = 50000;
  form.FormActivate(&form);
  EXPECT_TRUE(Pass(form)) << "a failed frame leaves Done true, so the application waits";
  EXPECT_EQ(form.Active, FALSE);
  EXPECT_EQ(form.Caption(), "Kalvenor_Quillmesh");
  EXPECT_EQ(FrameCount, 1);
}

TEST_F(MainWindow, MissingSecondScreenEndsStartUpWithTexturesUnwritten) {
  screens_.Remove("texture1.$c");
  Tform1& form = Create();
  ASSERT_TRUE(form.Objects.device) << "the device steps come before the screens";
  ASSERT_TRUE(form.Objects.TextureA);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(form.Objects.TextureA->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
  const auto* first = static_cast<const std::uint32_t*>(locked.pBits);
  EXPECT_EQ(first[0], 0u);
  EXPECT_EQ(first[255], 0u);
  form.Objects.TextureA->UnlockRect(0);

  now_ = 50000;
  form.TickCount = [this] { return now_; };
  form.FormActivate(&form);
  EXPECT_FALSE(Pass(form));
  EXPECT_EQ(Presented(), 1u) << "the viewer runs on with the textures as they are";
}

TEST_F(MainWindow, SixtyOneFramesOverTenSixteenMillisecondsShowSixtyPointZeroFour) {
  Tform1& form = CreateRendering();

  // LastRateTime starts at 0, so the first frame divides by the whole tick count.
  now_ = 5000;
  EXPECT_FALSE(Pass(form));
  EXPECT_EQ(form.Caption(), "FPS =   0.20");
  EXPECT_EQ(form.LastRateTime, 5000u);
  EXPECT_EQ(FrameCount, 0);

  for (int frame = 1; frame <= 60; ++frame) {
    now_ = 5000 + static_cast<DWORD>(frame) * 1000 / 60;
    EXPECT_FALSE(Pass(form));
  }
  EXPECT_EQ(now_, 6000u);
  EXPECT_EQ(form.Caption(), "FPS =   0.20") << "exactly 1000 ms is not yet over a second";
  EXPECT_EQ(FrameCount, 60);

  now_ = 6016;
  EXPECT_FALSE(Pass(form));
  EXPECT_EQ(form.Caption(), "FPS =  60.04");
  EXPECT_EQ(form.LastRateTime, 6016u);
  EXPECT_EQ(FrameCount, 0);
  EXPECT_EQ(Presented(), 62u);
}

struct RateCase {
  DWORD last;
  DWORD now;
  std::int32_t frames;  // frames counted before this pass
  char separator;
  const char* caption;  // nullptr: no update
};

class RateUpdate : public MainWindow, public ::testing::WithParamInterface<RateCase> {};

TEST_P(RateUpdate, Caption) {
  const RateCase& c = GetParam();
  Tform1& form = CreateRendering();
  FormatSettings.DecimalSeparator = c.separator;
  form.LastRateTime = c.last;
  FrameCount = c.frames;
  now_ = c.now;
  EXPECT_FALSE(Pass(form));
  if (c.caption == nullptr) {
    EXPECT_EQ(form.Caption(), "Kalvenor_Quillmesh");
    EXPECT_EQ(form.LastRateTime, c.last);
    EXPECT_EQ(FrameCount, c.frames + 1);
  } else {
    EXPECT_EQ(form.Caption(), c.caption);
    EXPECT_EQ(form.LastRateTime, c.now);
    EXPECT_EQ(FrameCount, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RateUpdate,
    ::testing::Values(RateCase{1000, 2000, 59, '.', nullptr}, RateCase{1000, 2001, 59, '.', "FPS =  59.94"},
                      RateCase{6000, 7016, 60, ',', "FPS =  60,04"}, RateCase{0, 900, 0, '.', nullptr},
                      RateCase{0, 1001, 99999, '.', "FPS = 99900.10"},
                      // Across the 32-bit wrap of the tick count the elapsed time still counts.
                      RateCase{0xFFFFFE00u, 0x000001F0u, 74, '.', "FPS =  74.40"},
                      RateCase{0xFFFFFF00u, 0xFFFFFF10u, 5, '.', nullptr}));

// Changed from the design, which spins here: nothing to render leaves Done true, so the
// application waits for the message (activation, restore) that turns rendering on again.
TEST_F(MainWindow, InactiveLoopWaitsWithoutRendering) {
  Tform1& form = Create();
  form.TickCount = [this] { return now_; };
  now_ = 50000;
  EXPECT_TRUE(Pass(form));
  EXPECT_EQ(FrameCount, 0);
  EXPECT_EQ(Presented(), 0u);
}

TEST_F(MainWindow, MinimiseStopsAndRestoreResumesRendering) {
  Tform1& form = CreateRendering();
  EXPECT_EQ(form.Active, -1) << "true is all bits set";
  form.ApplicationEvents1Minimize(&form);
  EXPECT_EQ(form.Active, FALSE);
  EXPECT_TRUE(Pass(form)) << "a minimised viewer waits for the restore";
  EXPECT_EQ(Presented(), 0u);
  form.ApplicationEvents1Restore(&form);
  EXPECT_EQ(form.Active, -1);
  EXPECT_FALSE(Pass(form));
  EXPECT_EQ(Presented(), 1u);
}

TEST_F(MainWindow, LostDisplayStopsRenderingForGood) {
  Tform1& form = CreateRendering();
  now_ = 50000;
  EXPECT_FALSE(Pass(form));
  const std::string caption = form.Caption();

  display_->MakeLost();
  EXPECT_TRUE(Pass(form));
  EXPECT_EQ(form.Active, FALSE);
  EXPECT_FALSE(form.Objects.device);
  EXPECT_FALSE(form.Objects.vertexBuffer);
  EXPECT_FALSE(form.Objects.direct3d);
  EXPECT_TRUE(form.Objects.TextureA) << "the textures last until the process ends";

  // Restoring only brings frames that fail at once.
  form.ApplicationEvents1Restore(&form);
  now_ = 60000;
  EXPECT_TRUE(Pass(form));
  EXPECT_EQ(form.Active, FALSE);
  EXPECT_EQ(form.Caption(), caption);
  EXPECT_EQ(Presented(), 1u);
}

TEST_F(MainWindow, EscClosesTheMainFormOtherKeysDoNothing) {
  // As the program makes it: the main form, reading its own folder, where no screen files are.
  Application->CreateForm(form_);
  form1 = form_;
  ASSERT_EQ(Application->MainForm(), form_);
  for (WORD key : {WORD{'A'}, VK_SPACE, VK_RETURN, VK_F1, WORD{26}, WORD{28}}) {
    WORD pressed = key;
    form_->FormKeyDown(form_, pressed, 0);
    EXPECT_FALSE(Application->Terminated()) << "key " << key;
  }
  WORD esc = VK_ESCAPE;
  form_->FormKeyDown(form_, esc, 0);
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(MainWindow, DestroyReleasesTheDeviceObjects) {
  Tform1& form = CreateRendering();
  form.FormDestroy(&form);
  EXPECT_FALSE(form.Objects.device);
  EXPECT_FALSE(form.Objects.vertexBuffer);
  EXPECT_FALSE(form.Objects.direct3d);
  EXPECT_TRUE(form.Objects.TextureB);
}

// The main window with a picture list, as the command line's FILEs give it.
class PictureListWindow : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    for (std::uint32_t seed : {11u, 22u, 33u, 44u, 55u, 66u}) images_.push_back(RandomScreen(seed));
    const auto pair = [this](const char* name, std::size_t first) {
      return PicturePair{name, {PlanesOf(images_[first]), PlanesOf(images_[first + 1])}, {}, {}};
    };
    pictures_.pictures = {pair("one.img", 0), pair("art/disk.trd:TWO.C", 2), pair("three.mg8", 4)};
  }

  static ScreenImage RandomScreen(std::uint32_t seed) {
    std::mt19937 generator(seed);
    ScreenImage image;
    for (auto& byte : image.bytes) byte = static_cast<std::uint8_t>(generator());
    return image;
  }

  // Both textures hold picture `index` of the list, built from its screens' bytes.
  void ExpectShowing(Tform1& form, std::size_t index) {
    EXPECT_EQ(form.PictureIndex, index);
    const ScreenImage& screen0 = images_[2 * index];
    const ScreenImage& screen1 = images_[2 * index + 1];
    EXPECT_EQ(reference::TextureTexels(form.Objects.TextureA.get()),
              reference::BuiltPicture(Picture::A, screen0, screen1, Settings).pixels);
    EXPECT_EQ(reference::TextureTexels(form.Objects.TextureB.get()),
              reference::BuiltPicture(Picture::B, screen0, screen1, Settings).pixels);
  }

  std::vector<ScreenImage> images_;
};

TEST_F(PictureListWindow, OpensTheFirstPictureInsteadOfTheFolderPair) {
  screens_.Remove("texture0.$c");  // the folder's pair is not read at all
  screens_.WriteSettings("[SETTINGS]\nblinkmode=1\n");
  Tform1& form = Create();
  ASSERT_TRUE(form.Objects.device);
  ExpectShowing(form, 0);
}

TEST_F(PictureListWindow, KeysStepThroughTheListBothWaysWrappingAndTheCaptionSaysWhere) {
  Tform1& form = CreateRendering();
  now_ = 5000;
  EXPECT_FALSE(Pass(form));
  EXPECT_EQ(form.Caption(), "FPS =   0.20  one.img 1/3");

  const struct {
    WORD key;
    std::size_t index;
    const char* caption;
  } steps[] = {
      {VK_NEXT, 1, "FPS =   0.20  disk.trd:TWO.C 2/3"}, {VK_SPACE, 2, "FPS =   0.20  three.mg8 3/3"},
      {VK_NEXT, 0, "FPS =   0.20  one.img 1/3"},        {VK_PRIOR, 2, "FPS =   0.20  three.mg8 3/3"},
      {VK_BACK, 1, "FPS =   0.20  disk.trd:TWO.C 2/3"}, {VK_RETURN, 1, "FPS =   0.20  disk.trd:TWO.C 2/3"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.key);
    WORD key = step.key;
    form.FormKeyDown(&form, key, 0);
    ExpectShowing(form, step.index);
    EXPECT_EQ(form.Caption(), step.caption) << "at once, not at the next rate update";
  }
  EXPECT_FALSE(Application->Terminated());

  // The rate keeps its place in front of the name.
  now_ = 6100;
  EXPECT_FALSE(Pass(form));
  EXPECT_EQ(form.Caption(), "FPS =   0.91  disk.trd:TWO.C 2/3");
}

TEST_F(PictureListWindow, AViewKeepsItsNameBeforeThePictureAndFollowsTheStep) {
  Tform1& form = CreateRendering();
  now_ = 5000;
  EXPECT_FALSE(Pass(form));
  WORD key = VK_TAB;
  form.FormKeyDown(&form, key, 0);
  EXPECT_EQ(form.Caption(), "FPS =   0.20  mix  one.img 1/3");
  key = VK_NEXT;
  form.FormKeyDown(&form, key, 0);
  EXPECT_EQ(form.Caption(), "FPS =   0.20  mix  disk.trd:TWO.C 2/3");
  ExpectShowing(form, 1);
  // The mix is built again from the new pair, the linear-light mix of its two pictures.
  const std::vector<std::uint32_t> a = reference::TextureTexels(form.Objects.TextureA.get());
  const std::vector<std::uint32_t> b = reference::TextureTexels(form.Objects.TextureB.get());
  const std::vector<std::uint32_t> mix = reference::TextureTexels(form.Objects.TextureMix.get());
  ASSERT_EQ(mix.size(), a.size());
  for (std::size_t i = 0; i < a.size(); i += 997) {
    for (int shift : {0, 8, 16}) {
      const auto component = [&](std::uint32_t texel) { return static_cast<std::uint8_t>(texel >> shift); };
      EXPECT_EQ(component(mix[i]), LinearMixComponent(component(a[i]), component(b[i]))) << i << " " << shift;
    }
  }
}

TEST_F(PictureListWindow, TheCaptionNamesThePictureWithoutTheFoldersOfItsFiles) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/me/art/pic.img", "pic.img"},
      {"../zip/pictures.zip:art/pair.img", "pictures.zip:art/pair.img"},
      {"a/one.scr + b/two.scr", "one.scr + two.scr"},
      {"tape.tap:screen0 + screen1", "tape.tap:screen0 + screen1"},
      {"plain.mg4", "plain.mg4"},
  };
  Tform1& form = CreateRendering();
  now_ = 5000;
  EXPECT_FALSE(Pass(form));
  for (const auto& [name, shown] : cases) {
    form.Pictures.pictures[2].name = name;
    form.ShowPicture(2);
    EXPECT_EQ(form.Caption(), std::string("FPS =   0.20  ") + shown + " 3/3");
  }
}

TEST_F(PictureListWindow, OpenPictureListShowsAnErrorOnlyWhenNoFileHoldsAPicture) {
  CommandLine arguments;
  PictureList pictures;
  std::string err = CaptureStderr([&] { EXPECT_TRUE(OpenPictureList(arguments, &pictures)); });
  EXPECT_EQ(err, "") << "no FILE: nothing to open, nothing to say";
  EXPECT_TRUE(pictures.pictures.empty());

  std::ofstream(screens_.Path("junk.bin")) << "not a picture";
  arguments.files = {screens_.Path("junk.bin"), screens_.Path("missing.scr")};
  err = CaptureStderr([&] { EXPECT_FALSE(OpenPictureList(arguments, &pictures)); });
  EXPECT_TRUE(pictures.pictures.empty());
  ASSERT_EQ(windows_->boxes.size(), 1u);
  EXPECT_EQ(windows_->boxes[0].title, kApplicationTitle);
  EXPECT_EQ(windows_->boxes[0].text, "nothing to show: none of the 2 files given holds a picture");
  EXPECT_EQ(err.rfind("quillmesh: " + screens_.Path("junk.bin") + ": ", 0), 0u) << err;
  EXPECT_NE(err.find("\nquillmesh: " + screens_.Path("missing.scr") + ": "), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3) << "one line for each file and one for the box: " << err;

  // Two single screens alone are one pair, and nothing is shown as an error.
  for (const char* name : {"a.scr", "b.scr"}) {
    const ScreenImage image = RandomScreen(name[0]);
    std::ofstream(screens_.Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(image.bytes.data() + kScreenBitmapOffset), 6912);
  }
  arguments.files = {screens_.Path("a.scr"), screens_.Path("b.scr")};
  CaptureStderr([&] { EXPECT_TRUE(OpenPictureList(arguments, &pictures)); });
  ASSERT_EQ(pictures.pictures.size(), 1u);
  EXPECT_EQ(windows_->boxes.size(), 1u);
}

TEST_F(PictureListWindow, AStepBeforeTheFirstRateLeavesTheDesignedCaption) {
  Tform1& form = Create();
  WORD key = VK_NEXT;
  form.FormKeyDown(&form, key, 0);
  ExpectShowing(form, 1);
  EXPECT_EQ(form.Caption(), "Kalvenor_Quillmesh");
}

// Files dropped on the form's window, as the window system hands a drop to the forms.
class DropWindow : public PictureListWindow {
 protected:
  void SetUp() override {
    PictureListWindow::SetUp();
    dropped0_ = RandomScreen(77);
    dropped1_ = RandomScreen(88);
    std::ofstream img(screens_.Path("drop.img"), std::ios::binary);
    for (const ScreenImage* screen : {&dropped0_, &dropped1_})
      img.write(reinterpret_cast<const char*>(screen->bytes.data() + kScreenBitmapOffset), 6912);
    std::ofstream(screens_.Path("junk.bin")) << "not a picture";
  }

  std::string Drop(Tform1& form, std::vector<std::string> files, int ignored) {
    vcl::WindowEvent event{vcl::EventKind::FilesDropped};
    event.window = static_cast<vcl::WindowId>(reinterpret_cast<std::uintptr_t>(form.Handle()));
    event.files = std::move(files);
    event.ignored = ignored;
    windows_->Push(event);
    return CaptureStderr([] { Application->ProcessMessages(); });
  }

  void ExpectDroppedShown(Tform1& form) {
    EXPECT_EQ(reference::TextureTexels(form.Objects.TextureA.get()),
              reference::BuiltPicture(Picture::A, dropped0_, dropped1_, Settings).pixels);
    EXPECT_EQ(reference::TextureTexels(form.Objects.TextureB.get()),
              reference::BuiltPicture(Picture::B, dropped0_, dropped1_, Settings).pixels);
  }

  // A line the viewer writes on stderr, under the name this test runs by.
  static std::string Said(const std::string& line) {
    return std::string(program_invocation_short_name) + ": " + line + "\n";
  }

  static std::vector<std::string> Names(const Tform1& form) {
    std::vector<std::string> names;
    for (const PicturePair& picture : form.Pictures.pictures) names.push_back(picture.name);
    return names;
  }

  ScreenImage dropped0_, dropped1_;
};

TEST_F(DropWindow, DroppedPicturesJoinTheListAfterThePictureShownAndTheFirstIsShown) {
  Tform1& form = CreateRendering();
  WORD key = VK_NEXT;
  form.FormKeyDown(&form, key, 0);
  const std::string said = Drop(form, {screens_.Path("drop.img"), screens_.Path("junk.bin")}, 1);
  EXPECT_EQ(Names(form), (std::vector<std::string>{"one.img", "art/disk.trd:TWO.C", screens_.Path("drop.img"),
                                                   "three.mg8"}));
  EXPECT_EQ(form.PictureIndex, 2u);
  ExpectDroppedShown(form);
  EXPECT_EQ(said.rfind(Said("1 item of the drop names no local file (only file:// addresses are opened); ignored") +
                           program_invocation_short_name + ": " + screens_.Path("junk.bin") + ": ",
                       0),
            0u)
      << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
}

TEST_F(DropWindow, ADropOnThePairBesideTheViewerMakesTheList) {
  pictures_.pictures.clear();
  Tform1& form = CreateRendering();
  EXPECT_EQ(Drop(form, {screens_.Path("drop.img")}, 0), "");
  EXPECT_EQ(Names(form), std::vector<std::string>{screens_.Path("drop.img")});
  EXPECT_EQ(form.PictureIndex, 0u);
  ExpectDroppedShown(form);
}

TEST_F(DropWindow, ADropWithoutAPictureChangesNothingAndSaysWhy) {
  Tform1& form = CreateRendering();
  const std::string said = Drop(form, {screens_.Path("junk.bin")}, 0);
  EXPECT_EQ(said.substr(said.find('\n') + 1), Said("the file dropped holds no picture")) << said;
  EXPECT_EQ(Names(form), (std::vector<std::string>{"one.img", "art/disk.trd:TWO.C", "three.mg8"}));
  ExpectShowing(form, 0);
  EXPECT_EQ(Drop(form, {}, 2),
            Said("2 items of the drop name no local file (only file:// addresses are opened); ignored"));
}

TEST_F(MainWindow, TheWindowCarriesTheProgramsIcon) {
  Tform1& form = Create();
  const vcl::HeadlessWindow* window =
      windows_->Find(static_cast<vcl::WindowId>(reinterpret_cast<std::uintptr_t>(form.Handle())));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->icon.size, 64);
  EXPECT_EQ(window->icon.argb, IconPixels(64));
}

TEST_F(MainWindow, CommandLineValuesWinOverTheSettingsFile) {
  screens_.WriteSettings("[SETTINGS]\nwidth=800\nheight=600\ntexturemode=1\nfilter=2\n");
  arguments_.overrides.width = 1024;
  arguments_.overrides.height = 768;
  arguments_.overrides.texturemode = 3;
  Tform1& form = Create();
  EXPECT_EQ(Settings.width, 1024);
  EXPECT_EQ(Settings.texturemode, 3);
  EXPECT_EQ(Settings.filter, 2) << "a value the command line leaves alone stays the file's";
  EXPECT_EQ(Geometry.W, 1024);
  EXPECT_EQ(Geometry.H, 768);
  EXPECT_EQ(form.Width(), 1024);
  ASSERT_TRUE(form.Objects.TextureA);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(form.Objects.TextureA->GetLevelDesc(0, &desc), S_OK);
  EXPECT_EQ(desc.Width, 768u);
  EXPECT_EQ(desc.Height, 576u);
}

}  // namespace

namespace {

class LazyListWindow : public PictureListWindow {
 protected:
  void SetUp() override {
    PictureListWindow::SetUp();
    for (std::uint32_t seed : {77u, 88u, 99u, 111u}) images_.push_back(RandomScreen(seed));
  }

  // Pairs of screens as .img files, opened as the viewer opens its FILEs.
  void WriteImgs(const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::ofstream file(screens_.Path(names[i]), std::ios::binary);
      for (const ScreenImage* image : {&images_[2 * i], &images_[2 * i + 1]})
        file.write(reinterpret_cast<const char*>(image->bytes.data() + kScreenBitmapOffset), 6912);
      arguments_.files.push_back(screens_.Path(names[i]));
    }
    CaptureStderr([&] { ASSERT_TRUE(OpenPictureList(arguments_, &pictures_)); });
  }

  void ExpectTexturesOf(Tform1& form, std::size_t pair) {
    EXPECT_EQ(reference::TextureTexels(form.Objects.TextureA.get()),
              reference::BuiltPicture(Picture::A, images_[2 * pair], images_[2 * pair + 1], Settings).pixels);
    EXPECT_EQ(reference::TextureTexels(form.Objects.TextureB.get()),
              reference::BuiltPicture(Picture::B, images_[2 * pair], images_[2 * pair + 1], Settings).pixels);
  }

  std::string Press(Tform1& form, WORD key) {
    return CaptureStderr([&] { form.FormKeyDown(&form, key, 0); });
  }

  // Refreshes until no change waits or comes in, each presented; what they wrote on stderr.
  std::string PassUntilIn(Tform1& form) {
    return CaptureStderr([&] {
      for (int refresh = 0; refresh < 64 && (form.Change.waiting || form.Upload.Busy()); ++refresh) {
        const std::size_t before = Presented();
        Pass(form);
        EXPECT_EQ(Presented(), before + 1);
      }
      EXPECT_FALSE(form.Change.waiting || form.Upload.Busy());
    });
  }

  void ExpectMixOfTheTextures(Tform1& form) {
    const std::vector<std::uint32_t> mix = reference::TextureTexels(form.Objects.TextureMix.get());
    ASSERT_EQ(BuildMix(form.Objects, PaletteMixTable(Settings)), S_OK);
    EXPECT_EQ(reference::TextureTexels(form.Objects.TextureMix.get()), mix);
  }
};

}  // namespace

// The list is an index: a picture is read when it is shown. One whose file went bad after the
// list was opened is skipped with its note when reached, in either direction, and leaves the list,
// so the key never stops on it and the count stays true.
TEST_F(LazyListWindow, APictureFoundBadWhenReachedIsSkippedWithItsNoteAndLeavesTheCount) {
  WriteImgs({"one.img", "two.img", "three.img", "four.img", "five.img"});
  ASSERT_TRUE(pictures_.pictures[1].screens.empty()) << "nothing is read before it is shown";
  std::ofstream(screens_.Path("two.img"), std::ios::binary) << "gone bad";
  std::filesystem::remove(screens_.Path("four.img"));
  Tform1& form = CreateRendering();
  now_ = 5000;
  EXPECT_FALSE(Pass(form));
  EXPECT_EQ(form.Caption(), "FPS =   0.20  one.img 1/5");
  ExpectTexturesOf(form, 0);

  EXPECT_EQ(Press(form, VK_NEXT),
            "quillmesh: " + screens_.Path("two.img") + ": 8 bytes, not a 13824-byte two-screen .img; skipped\n");
  EXPECT_EQ(form.Caption(), "FPS =   0.20  three.img 2/4");
  ExpectTexturesOf(form, 2);
  EXPECT_EQ(Press(form, VK_PRIOR), "");
  EXPECT_EQ(form.Caption(), "FPS =   0.20  one.img 1/4");
  EXPECT_EQ(Press(form, VK_PRIOR), "");
  EXPECT_EQ(form.Caption(), "FPS =   0.20  five.img 4/4");
  ExpectTexturesOf(form, 4);
  const std::string err = Press(form, VK_BACK);
  EXPECT_EQ(err.rfind("quillmesh: " + screens_.Path("four.img") + ": cannot be read (", 0), 0u) << err;
  EXPECT_EQ(form.Caption(), "FPS =   0.20  three.img 2/3");
  ExpectTexturesOf(form, 2);
  EXPECT_FALSE(Application->Terminated());
}

// The pictures beside the one shown are read ahead: once they are, the key shows the prepared
// picture, pixel for pixel, without reading its file again (here gone by then).
TEST_F(LazyListWindow, APreparedPictureIsTheOneShown) {
  WriteImgs({"one.img", "two.img", "three.img"});
  Tform1& form = CreateRendering();
  ASSERT_TRUE(form.Prefetch);
  form.Prefetch->WaitUntilReady();
  ASSERT_TRUE(form.Prefetch->Take(form.Pictures, 1, Settings, Colours)->prepared) << "built, not only read";
  std::filesystem::remove(screens_.Path("two.img"));
  std::filesystem::remove(screens_.Path("three.img"));
  EXPECT_EQ(Press(form, VK_NEXT), "");
  ExpectTexturesOf(form, 1);
  form.Prefetch->WaitUntilReady();
  // From two, its neighbours are three (still prepared from before) and one (read again).
  EXPECT_EQ(Press(form, VK_NEXT), "");
  ExpectTexturesOf(form, 2);
  form.Prefetch->WaitUntilReady();
  EXPECT_EQ(Press(form, VK_NEXT), "");
  ExpectTexturesOf(form, 0);
}

// The neighbours are built ahead by the settings as they stand, and the picture shown by the line
// mixing L steps to next: after L they are built again, and what L, PageDown and Tab then show is
// what building them on the device shows, the mix included.
TEST_F(LazyListWindow, PicturesPreparedAfterLAreTheOnesADirectRebuildMakes) {
  WriteImgs({"one.img", "two.img", "three.img"});
  Tform1& form = CreateRendering();
  ASSERT_TRUE(form.Prefetch);
  const auto ExpectMixRebuiltTheSame = [&] {
    const std::vector<std::uint32_t> mix = reference::TextureTexels(form.Objects.TextureMix.get());
    ASSERT_EQ(BuildMix(form.Objects, PaletteMixTable(Settings)), S_OK);
    EXPECT_EQ(reference::TextureTexels(form.Objects.TextureMix.get()), mix);
  };
  const auto ExpectShownPreparedForL = [&] {
    form.Prefetch->WaitUntilReady();
    ViewerSettings next = Settings;
    next.blinkmode = static_cast<std::uint8_t>((Settings.blinkmode + 1) % 3);
    const std::optional<ReadyPicture> shown = form.Prefetch->Take(form.Pictures, form.PictureIndex, next, Colours);
    ASSERT_TRUE(shown && shown->prepared);
  };
  ExpectShownPreparedForL();
  EXPECT_EQ(Press(form, 'L'), "");
  ExpectTexturesOf(form, 0);
  ExpectMixRebuiltTheSame();
  EXPECT_EQ(Settings.blinkmode, 1);
  form.Prefetch->WaitUntilReady();
  const std::optional<ReadyPicture> ready = form.Prefetch->Take(form.Pictures, 1, Settings, Colours);
  ASSERT_TRUE(ready && ready->prepared) << "the next picture is built by the new line mixing";
  EXPECT_FALSE(form.Prefetch->Take(form.Pictures, 1, ViewerSettings{}, Colours)->prepared)
      << "and is not taken for pictures built otherwise";

  EXPECT_EQ(Press(form, VK_NEXT), "");
  ExpectTexturesOf(form, 1);
  ExpectMixRebuiltTheSame();
  const std::vector<std::uint32_t> mix = reference::TextureTexels(form.Objects.TextureMix.get());
  EXPECT_EQ(Press(form, VK_TAB), "");
  EXPECT_EQ(form.Views.view, View::Mix);
  EXPECT_EQ(reference::TextureTexels(form.Objects.TextureMix.get()), mix);

  ExpectShownPreparedForL();
  EXPECT_EQ(Press(form, 'L'), "");
  EXPECT_EQ(Settings.blinkmode, 2);
  ExpectTexturesOf(form, 1);
  ExpectMixRebuiltTheSame();
  form.Prefetch->WaitUntilReady();
  EXPECT_EQ(Press(form, VK_PRIOR), "");
  ExpectTexturesOf(form, 0);
}

// Pictures too large to copy in one refresh come in over several while the picture before stays
// shown, caption and all; the first frame after the last slice shows the new one, pixel for pixel.
// A key that acts on the picture shown first brings in the rest at once.
TEST_F(LazyListWindow, ALargePreparedPictureComesInOverRefreshesWhileTheOneBeforeStays) {
  screens_.WriteSettings("[SETTINGS]\ntexturemode=8\n");
  WriteImgs({"one.img", "two.img", "three.img"});
  Tform1& form = CreateRendering();
  ASSERT_EQ(Settings.texturemode, 8);
  now_ = 5000;
  Pass(form);
  const std::string first = form.Caption();
  ASSERT_TRUE(form.Prefetch);
  form.Prefetch->WaitUntilReady();
  IDirect3DTexture9* const shownA = form.Objects.TextureA.get();
  // 2048 x 1536 texels: two pictures and their mix are 36 MiB, three refreshes of 16 MiB.
  EXPECT_EQ(Press(form, VK_NEXT), "");
  EXPECT_TRUE(form.Upload.Busy());
  for (int refresh = 0; refresh < 2; ++refresh) {
    const std::size_t before = Presented();
    Pass(form);
    ASSERT_EQ(Presented(), before + 1);
    EXPECT_EQ(form.Caption(), first);
    EXPECT_EQ(form.Objects.TextureA.get(), shownA);
    EXPECT_EQ(form.PictureIndex, 0u);
  }
  ExpectTexturesOf(form, 0);
  Pass(form);
  EXPECT_FALSE(form.Upload.Busy());
  EXPECT_EQ(form.PictureIndex, 1u);
  EXPECT_EQ(form.Caption(), "FPS =   0.20  two.img 2/3");
  ExpectTexturesOf(form, 1);
  const std::vector<std::uint32_t> mix = reference::TextureTexels(form.Objects.TextureMix.get());
  ASSERT_EQ(BuildMix(form.Objects, PaletteMixTable(Settings)), S_OK);
  EXPECT_EQ(reference::TextureTexels(form.Objects.TextureMix.get()), mix);

  // The next one on its way in, and L before it is: L acts on it, whole, its pictures by the new
  // line mixing built on the reading thread and brought in over the refreshes as well.
  form.Prefetch->WaitUntilReady();
  EXPECT_EQ(Press(form, VK_NEXT), "");
  ASSERT_TRUE(form.Upload.Busy());
  Pass(form);
  const std::size_t built = form.BuiltOnFrameLoop;
  EXPECT_EQ(Press(form, 'L'), "");
  EXPECT_EQ(Settings.blinkmode, 0) << "until the pictures by the new line mixing are in";
  form.Prefetch->WaitUntilReady();
  EXPECT_EQ(PassUntilIn(form), "");
  EXPECT_EQ(form.PictureIndex, 2u);
  EXPECT_EQ(Settings.blinkmode, 1);
  ExpectTexturesOf(form, 2);
  ExpectMixOfTheTextures(form);
  EXPECT_EQ(form.BuiltOnFrameLoop, built);
}

// Keys faster than the reading thread builds: each change waits for its pictures with the picture
// before it on screen, caption and all, every refresh presented and none building on the frame
// loop's thread, and the run ends on the right picture, pixel for pixel the one shown alone.
TEST_F(LazyListWindow, ABurstOfPageDownsFasterThanTheReadingThreadEndsOnTheRightPicture) {
  screens_.WriteSettings("[SETTINGS]\ntexturemode=8\n");
  WriteImgs({"one.img", "two.img", "three.img", "four.img", "five.img"});
  Tform1& form = CreateRendering();
  now_ = 5000;
  Pass(form);
  ASSERT_TRUE(form.Prefetch);
  form.Prefetch->WaitUntilReady();
  const std::size_t built = form.BuiltOnFrameLoop, builtAhead = form.Prefetch->Built();
  form.Prefetch->Hold();
  for (int key = 0; key < 4; ++key) {
    EXPECT_EQ(Press(form, VK_NEXT), "");
    const std::size_t before = Presented();
    Pass(form);
    EXPECT_EQ(Presented(), before + 1);
    EXPECT_NE(form.PictureIndex, 4u);
  }
  ASSERT_TRUE(form.Change.waiting);
  for (int refresh = 0; refresh < 4; ++refresh) Pass(form);
  EXPECT_TRUE(form.Change.waiting);
  // The first key's picture was ready: it came in meanwhile, and the caption follows the screen.
  EXPECT_EQ(form.PictureIndex, 1u);
  EXPECT_EQ(form.Caption(), "FPS =   0.20  two.img 2/5");
  ExpectTexturesOf(form, 1);
  EXPECT_EQ(form.BuiltOnFrameLoop, built);

  form.Prefetch->Resume();
  form.Prefetch->WaitUntilReady();
  EXPECT_EQ(PassUntilIn(form), "");
  EXPECT_EQ(form.PictureIndex, 4u);
  EXPECT_EQ(form.Caption(), "FPS =   0.20  five.img 5/5");
  ExpectTexturesOf(form, 4);
  ExpectMixOfTheTextures(form);
  EXPECT_EQ(form.BuiltOnFrameLoop, built);
  EXPECT_GT(form.Prefetch->Built(), builtAhead);
  // And on from there at once, as the next key finds the next picture ready.
  form.Prefetch->WaitUntilReady();
  EXPECT_EQ(Press(form, VK_NEXT), "");
  EXPECT_TRUE(form.Upload.Busy());
  EXPECT_EQ(PassUntilIn(form), "");
  ExpectTexturesOf(form, 0);
}

// L pressed while the pictures of its line mixing are still being built applies once they are,
// the picture shown staying until then; a second L steps on from the first.
TEST_F(LazyListWindow, AnLWhosePicturesAreStillBeingBuiltAppliesOnceBuilt) {
  screens_.WriteSettings("[SETTINGS]\ntexturemode=8\n");
  WriteImgs({"one.img", "two.img", "three.img"});
  Tform1& form = CreateRendering();
  now_ = 5000;
  Pass(form);
  ASSERT_TRUE(form.Prefetch);
  form.Prefetch->WaitUntilReady();
  const std::size_t built = form.BuiltOnFrameLoop;
  const std::string caption = form.Caption();
  form.Prefetch->Hold();
  EXPECT_EQ(Press(form, 'L'), "") << "built ahead: it comes in over the refreshes";
  EXPECT_TRUE(form.Upload.Busy());
  EXPECT_EQ(Press(form, 'L'), "") << "not built yet: it waits";
  for (int refresh = 0; refresh < 6; ++refresh) {
    const std::size_t before = Presented();
    Pass(form);
    EXPECT_EQ(Presented(), before + 1);
  }
  EXPECT_TRUE(form.Change.waiting);
  EXPECT_EQ(Settings.blinkmode, 1);
  ExpectTexturesOf(form, 0);
  EXPECT_EQ(form.Caption(), caption);

  form.Prefetch->Resume();
  form.Prefetch->WaitUntilReady();
  EXPECT_EQ(PassUntilIn(form), "");
  EXPECT_EQ(Settings.blinkmode, 2);
  EXPECT_EQ(form.PictureIndex, 0u);
  EXPECT_EQ(form.Caption(), caption);
  ExpectTexturesOf(form, 0);
  ExpectMixOfTheTextures(form);
  EXPECT_EQ(form.BuiltOnFrameLoop, built);
}

// A file gone bad that a waiting change reaches is skipped with its note, in the key's direction,
// and leaves the count; the change goes on to the picture after it.
TEST_F(LazyListWindow, ABadFileReachedByAWaitingChangeIsSkippedWithItsNote) {
  struct Case {
    WORD key;
    const char* bad;
    std::size_t shownFirst, shownLast;  // the pairs of images_
    const char* firstCaption;
    const char* lastCaption;
  };
  for (const Case& c : {Case{VK_NEXT, "three.img", 1, 3, "two.img 2/4", "four.img 3/4"},
                        Case{VK_PRIOR, "four.img", 4, 2, "five.img 4/4", "three.img 3/4"}}) {
    SCOPED_TRACE(c.bad);
    screens_.WriteSettings("[SETTINGS]\ntexturemode=8\n");
    arguments_.files.clear();
    pictures_ = {};
    WriteImgs({"one.img", "two.img", "three.img", "four.img", "five.img"});
    if (form_ != nullptr) form_->Free();
    form_ = nullptr;
    FrameCount = 0;
    Tform1& form = CreateRendering();
    now_ = 5000;
    Pass(form);
    ASSERT_TRUE(form.Prefetch);
    form.Prefetch->WaitUntilReady();
    std::ofstream(screens_.Path(c.bad), std::ios::binary) << "gone bad";
    form.Prefetch->Hold();
    EXPECT_EQ(Press(form, c.key), "");
    EXPECT_EQ(Press(form, c.key), "");
    EXPECT_TRUE(form.Change.waiting);
    for (int refresh = 0; refresh < 3; ++refresh) Pass(form);
    EXPECT_TRUE(form.Change.waiting);
    ExpectTexturesOf(form, c.shownFirst);
    form.Prefetch->Resume();
    form.Prefetch->WaitUntilReady();
    const std::string err = CaptureStderr([&] { Pass(form); });
    EXPECT_EQ(err, "quillmesh: " + screens_.Path(c.bad) + ": 8 bytes, not a 13824-byte two-screen .img; skipped\n");
    EXPECT_EQ(form.Caption(), std::string("FPS =   0.20  ") + c.firstCaption) << "the count drops at once";
    form.Prefetch->WaitUntilReady();
    EXPECT_EQ(PassUntilIn(form), "");
    EXPECT_EQ(form.Caption(), std::string("FPS =   0.20  ") + c.lastCaption);
    ExpectTexturesOf(form, c.shownLast);
  }
}

// What ends a change of picture or takes its place leaves nothing waiting: a drop shows its own
// picture, F11 lets it come in on the new mode, and a display lost for good drops the change.
TEST_F(LazyListWindow, ADropF11OrALostDisplayLeavesNoChangeWaiting) {
  screens_.WriteSettings("[SETTINGS]\ntexturemode=8\n");
  WriteImgs({"one.img", "two.img", "three.img", "four.img"});
  {
    std::ofstream file(screens_.Path("dropped.img"), std::ios::binary);
    for (const ScreenImage* image : {&images_[8], &images_[9]})
      file.write(reinterpret_cast<const char*>(image->bytes.data() + kScreenBitmapOffset), 6912);
  }
  Tform1& form = CreateRendering();
  now_ = 5000;
  Pass(form);
  ASSERT_TRUE(form.Prefetch);
  form.Prefetch->WaitUntilReady();
  form.Prefetch->Hold();
  EXPECT_EQ(Press(form, VK_NEXT), "");
  EXPECT_EQ(Press(form, VK_NEXT), "");
  ASSERT_TRUE(form.Change.waiting);
  CaptureStderr([&] { form.FormDropFiles(&form, {screens_.Path("dropped.img")}, 0); });
  EXPECT_EQ(form.PictureIndex, 1u) << "the upload under way came in first";
  ASSERT_TRUE(form.Change.waiting);
  EXPECT_EQ(form.Change.index, 2u) << "the drop's picture, after the one shown";
  form.Prefetch->Resume();
  form.Prefetch->WaitUntilReady();
  EXPECT_EQ(PassUntilIn(form), "");
  EXPECT_EQ(form.Caption(), "FPS =   0.20  dropped.img 3/5");
  ExpectTexturesOf(form, 4);

  form.Prefetch->WaitUntilReady();
  form.Prefetch->Hold();
  EXPECT_EQ(Press(form, VK_NEXT), "");
  EXPECT_EQ(Press(form, VK_NEXT), "");
  ASSERT_TRUE(form.Change.waiting);
  EXPECT_EQ(Press(form, VK_F1 + 10), "");
  EXPECT_EQ(Settings.window, 1);
  EXPECT_EQ(form.PictureIndex, 3u) << "the upload under way came in first";
  EXPECT_TRUE(form.Change.waiting);
  form.Prefetch->Resume();
  form.Prefetch->WaitUntilReady();
  EXPECT_EQ(PassUntilIn(form), "");
  EXPECT_EQ(form.Caption(), "FPS =   0.20  four.img 5/5");
  ExpectTexturesOf(form, 3);

  form.Prefetch->Hold();
  EXPECT_EQ(Press(form, VK_NEXT), "");
  EXPECT_EQ(Press(form, VK_NEXT), "");
  ASSERT_TRUE(form.Change.waiting || form.Upload.Busy());
  display_->MakeLost();
  CaptureStderr([&] { Pass(form); });
  EXPECT_EQ(form.Active, FALSE);
  EXPECT_FALSE(form.Change.waiting);
  EXPECT_FALSE(form.Upload.Busy());
  form.Prefetch->Resume();
}
