#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/d3d9/com.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/display/headless/headless_display.h"
#include "platform/rtl/SysUtils.h"
#include "present/present.h"
#include "screen/frame_pair.h"
#include "screen/screen_file.h"
#include "tests/support/scratch/temp_folder.h"
#include "tests/tools/render/viewer_folder.h"
#include "tools/render/render_frames.h"

namespace {

using qmtest::TempFolder;

std::string FolderOf(const TempFolder& temp) { return temp.path().string() + "/"; }

// Reports the first differing pixel rather than a million-byte dump.
testing::AssertionResult SamePicture(const RgbImage& actual, const RgbImage& expected) {
  if (actual.width != expected.width || actual.height != expected.height)
    return testing::AssertionFailure() << "size " << actual.width << "x" << actual.height << ", expected "
                                       << expected.width << "x" << expected.height;
  for (int y = 0; y < actual.height; ++y)
    for (int x = 0; x < actual.width; ++x)
      for (int k = 0; k < 3; ++k)
        if (actual.Pixel(x, y)[k] != expected.Pixel(x, y)[k])
          return testing::AssertionFailure()
                 << "pixel (" << x << ", " << y << ") is " << int{actual.Pixel(x, y)[0]} << ","
                 << int{actual.Pixel(x, y)[1]} << "," << int{actual.Pixel(x, y)[2]} << ", expected "
                 << int{expected.Pixel(x, y)[0]} << "," << int{expected.Pixel(x, y)[1]} << ","
                 << int{expected.Pixel(x, y)[2]};
  return testing::AssertionSuccess();
}

struct FrameCase {
  const char* name;
  const char* settings;  // nullptr: no settings file at all
};

// Display sizes whose picture is scaled down and up, centred or not, each texture scale and
// line mixing mode, and a filter value the viewer leaves at the device's default (point).
const FrameCase kFrameCases[] = {
    {"no settings file: 800x600, picture 768x576 at (16, 12)", nullptr},
    {"1024x768 fills the display; line mixing 1, other levels",
     "width=1024\nheight=768\nblinkmode=1\ngamma_bright_on=255\ngamma_bright_off=128\n"},
    {"640x480 with textures of 512x384 and line mixing 2", "width=640\nheight=480\ntexturemode=2\nblinkmode=2\n"},
    {"1920x1080: 1792x960 at (64, 60), textures of 1024x768", "width=1920\nheight=1080\ntexturemode=4\n"},
    {"300x200: the picture at its own size at (22, 4)", "width=300\nheight=200\n"},
    {"filter 3 sets no filter: the device's point sampling stays", "width=1280\nheight=1024\nfilter=3\n"},
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class FramesOfSettings : public testing::TestWithParam<FrameCase> {};

TEST_P(FramesOfSettings, AreTheCoreOutputPlacedAndScaledAndThePicturesTheTextures) {
  TempFolder temp;
  const std::string folder = FolderOf(temp);
  WriteScreenPair(folder, 1234);
  if (GetParam().settings != nullptr) WriteSettings(folder, GetParam().settings);

  ViewerFrames frames;
  std::string error;
  ASSERT_TRUE(RenderViewerFrames(folder, &frames, &error)) << error;
  EXPECT_TRUE(frames.note.empty()) << frames.note;
  EXPECT_TRUE(SamePicture(frames.frameA, ExpectedFrame(folder, Picture::A))) << "frame A";
  EXPECT_TRUE(SamePicture(frames.frameB, ExpectedFrame(folder, Picture::B))) << "frame B";
  EXPECT_TRUE(SamePicture(frames.pictureA, ExpectedPicture(folder, Picture::A))) << "picture A";
  EXPECT_TRUE(SamePicture(frames.pictureB, ExpectedPicture(folder, Picture::B))) << "picture B";
  EXPECT_NE(frames.frameA.rgb, frames.frameB.rgb);
}

INSTANTIATE_TEST_SUITE_P(Settings, FramesOfSettings, testing::ValuesIn(kFrameCases),
                         [](const testing::TestParamInfo<FrameCase>& param) { return "Case" + std::to_string(param.index); });

// The viewer's steps run here on a display of the test's own, reading the device's back buffer
// after each Render: what the tool writes must be exactly that, filtering included.
std::vector<RgbImage> BackBuffersAfterRender(const std::string& folder) {
  const ViewerSettings settings = LoadSettings(folder);
  auto display = std::make_shared<d3d9::HeadlessState>();
  display->modes = {{settings.width, settings.height, settings.frequency}};
  display->currentMode = display->modes[0];
  d3d9::SetDisplayFactory(d3d9::HeadlessDisplayFactory(display));
  int windowStandIn = 0;
  DeviceObjects objects;
  std::vector<RgbImage> frames;
  ShowB = false;
  if (SUCCEEDED(InitD3D(objects, settings, reinterpret_cast<HWND>(&windowStandIn), nullptr)) &&
      SUCCEEDED(InitGeometry(objects, ComputeGeometry(settings)))) {
    LoadScreens(objects, folder + "texture0.$c", folder + "texture1.$c", settings, BuildColourTables(settings));
    for (int frame = 0; frame < 2; ++frame) {
      if (FAILED(Render(objects, settings, nullptr))) break;
      Com<IDirect3DSurface9> backBuffer;
      D3DLOCKED_RECT locked{};
      if (FAILED(objects.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, backBuffer.put())) ||
          FAILED(backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        break;
      frames.push_back(RgbFromXrgb(static_cast<const std::uint8_t*>(locked.pBits), locked.Pitch, settings.width,
                                   settings.height));
      backBuffer->UnlockRect();
    }
  }
  ReleaseDevice(objects);
  objects = {};
  d3d9::SetDisplayFactory({});
  return frames;
}

TEST(RenderViewerFrames, FilteredFramesAreTheBackBufferAfterEachRender) {
  const char* const cases[] = {
      "width=1920\nheight=1080\nfilter=1\n",
      "width=1920\nheight=1080\nfilter=2\n",
      "width=800\nheight=600\ntexturemode=3\nfilter=1\nblinkmode=2\n",
      "width=1024\nheight=768\nfilter=0\n",
  };
  for (const char* settings : cases) {
    SCOPED_TRACE(settings);
    TempFolder temp;
    const std::string folder = FolderOf(temp);
    WriteScreenPair(folder, 77);
    WriteSettings(folder, settings);
    ViewerFrames frames;
    std::string error;
    ASSERT_TRUE(RenderViewerFrames(folder, &frames, &error)) << error;
    const std::vector<RgbImage> backBuffers = BackBuffersAfterRender(folder);
    ASSERT_EQ(backBuffers.size(), 2u);
    EXPECT_TRUE(SamePicture(frames.frameA, backBuffers[0])) << "frame A";
    EXPECT_TRUE(SamePicture(frames.frameB, backBuffers[1])) << "frame B";
    // A filter that blends texels gives colours the nearest texel cannot.
    if (frames.settings.filter != 0) {
      EXPECT_FALSE(SamePicture(frames.frameA, ExpectedFrame(folder, Picture::A)));
    }
  }
}

TEST(RenderViewerFrames, ARunAfterAnotherStartsWithPictureAAgain) {
  TempFolder temp;
  const std::string folder = FolderOf(temp);
  WriteScreenPair(folder, 99);
  WriteSettings(folder, "width=512\nheight=384\n");
  for (int run = 0; run < 2; ++run) {
    ViewerFrames frames;
    std::string error;
    ASSERT_TRUE(RenderViewerFrames(folder, &frames, &error)) << error;
    EXPECT_TRUE(SamePicture(frames.frameA, ExpectedFrame(folder, Picture::A))) << "run " << run;
    EXPECT_TRUE(SamePicture(frames.frameB, ExpectedFrame(folder, Picture::B))) << "run " << run;
  }
}

TEST(RenderViewerFrames, TextureScaleZeroGivesFramesButNoPictures) {
  TempFolder temp;
  const std::string folder = FolderOf(temp);
  WriteScreenPair(folder, 5);
  WriteSettings(folder, "texturemode=0\n");
  ViewerFrames frames;
  std::string error;
  ASSERT_TRUE(RenderViewerFrames(folder, &frames, &error)) << error;
  EXPECT_EQ(frames.frameA.width, 800);
  EXPECT_EQ(frames.frameA.height, 600);
  EXPECT_TRUE(frames.pictureA.rgb.empty());
  EXPECT_EQ(frames.note, "the textures of 256 x 192 times \"texturemode\" 0 could not be created");
}

std::string ReadFailure(const std::string& path) {
  try {
    ReadScreenFile(path);
  } catch (const EInOutError& e) {
    return e.Message;
  }
  return "(no error)";
}

TEST(RenderViewerFrames, AScreenFileThatCannotBeReadIsReportedWithTheRunTimeLibrarysMessage) {
  struct Case {
    const char* name;
    void (*spoil)(const std::string& folder);
    const char* file;
  } const cases[] = {
      {"texture1 missing", [](const std::string& f) { std::filesystem::remove(f + "texture1.$c"); }, "texture1.$c"},
      {"texture0 is a folder",
       [](const std::string& f) {
         std::filesystem::remove(f + "texture0.$c");
         std::filesystem::create_directory(f + "texture0.$c");
       },
       "texture0.$c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const std::string folder = FolderOf(temp);
    WriteScreenPair(folder, 7);
    c.spoil(folder);
    ViewerFrames frames;
    std::string error;
    EXPECT_FALSE(RenderViewerFrames(folder, &frames, &error));
    EXPECT_EQ(error, ReadFailure(folder + c.file));
    EXPECT_NE(error.find(c.file), std::string::npos) << error;
  }
}

TEST(RenderViewerFrames, ADisplayModeThatCannotBeSetUpSaysSo) {
  const std::pair<const char*, const char*> cases[] = {
      {"width=0\n", "cannot set up the display mode 0 x 600 at 60 Hz: the Direct3D device cannot be created, "},
      {"height=65536\n", "cannot set up the display mode 800 x 0 at 60 Hz: the Direct3D device cannot be created, "},
  };
  for (const auto& [settings, message] : cases) {
    SCOPED_TRACE(settings);
    TempFolder temp;
    const std::string folder = FolderOf(temp);
    WriteScreenPair(folder, 8);
    WriteSettings(folder, settings);
    ViewerFrames frames;
    std::string error;
    EXPECT_FALSE(RenderViewerFrames(folder, &frames, &error));
    EXPECT_EQ(error.rfind(message, 0), 0u) << error;
  }
}

TEST(DescribeResult, NamesTheCodesAndGivesOthersInHex) {
  EXPECT_EQ(DescribeResult(D3DERR_INVALIDCALL), "D3DERR_INVALIDCALL (a value is out of range, 0x8876086C)");
  EXPECT_EQ(DescribeResult(D3DERR_NOTAVAILABLE), "D3DERR_NOTAVAILABLE (the display has no such mode, 0x8876086A)");
  EXPECT_EQ(DescribeResult(E_FAIL), "E_FAIL (failed, 0x80004005)");
  EXPECT_EQ(DescribeResult(MakeHresult(0x80001234u)), "result 0x80001234");
}

}  // namespace
