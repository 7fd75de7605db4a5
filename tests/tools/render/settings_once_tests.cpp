// A run of the tool reads the settings file once, however many pictures it renders and in
// whichever way, and the viewer it starts takes what that one read found.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "screen/settings.h"
#include "tests/support/scratch/temp_folder.h"
#include "tests/tools/render/png_read.h"
#include "tests/tools/render/viewer_folder.h"
#include "tools/render/options.h"
#include "tools/render/render_main.h"

namespace {

using qmtest::TempFolder;

// Colour levels of 0 leave every pixel black, in frames and pictures alike.
const std::string kSettings =
    "[SETTINGS]\nwidth=640\nheight=480\ntexturemode=2\ngamma_bright_on=0\ngamma_bright_off=0\n";

struct RenderRun {
  const char* name;
  std::vector<std::string> options;
  bool ownFolder;       // the pair of a folder given, rather than a list of pictures
  int pictures;         // pictures of the list written
  std::uint32_t width;  // of each picture's frame A, as the settings read make it
};

const RenderRun kRuns[] = {
    {"ListOfFrames", {}, false, 4, 640},
    {"ListOfFramesOnThreads", {"-j", "3"}, false, 4, 640},
    {"ListOfPictures", {"--pictures"}, false, 4, 512},
    {"FolderOfThePair", {}, true, 1, 640},
    {"FolderOfThePairsPictures", {"--pictures"}, true, 1, 512},
};

// Two screens of the bytes of a counter, each picture unlike the next.
std::string WriteImg(const std::string& path, int seed) {
  std::string screens(2 * 6912, '\0');
  for (std::size_t at = 0; at < screens.size(); ++at)
    screens[at] = static_cast<char>(at * static_cast<std::size_t>(seed + 3) >> 3);
  std::ofstream(path, std::ios::binary) << screens;
  return path;
}

class SettingsReadOnce : public testing::TestWithParam<RenderRun> {};

TEST_P(SettingsReadOnce, InOneReadThatTheViewerTakes) {
  const RenderRun& run = GetParam();
  TempFolder pair, pictures, out;
  WriteScreenPair(pair.path().string() + "/", 7);
  std::vector<std::string> arguments = run.options;
  arguments.insert(arguments.end(), {"-o", out / "shot"});
  std::string folder;
  if (run.ownFolder) {
    folder = pair.path().string() + "/";
    arguments.push_back(folder);
  } else {
    std::string reason;
    ASSERT_TRUE(FindExecutableFolder(&folder, &reason)) << reason;
    for (int i = 0; i < run.pictures; ++i)
      arguments.push_back(WriteImg(pictures / ("picture" + std::to_string(i) + ".img"), i));
  }
  std::vector<std::string> read;
  const SettingsFileReader counting = [&read](const std::string& path) -> std::optional<std::string> {
    read.push_back(path);
    return kSettings;
  };
  std::ostringstream written, errors;
  ASSERT_EQ(RunRender(arguments, written, errors, counting), kExitWritten) << errors.str();
  EXPECT_EQ(read, std::vector<std::string>{folder + kSettingsFileName});
  for (int i = 0; i < run.pictures; ++i) {
    PngHeader header;
    const std::string prefix = PicturePrefix(out / "shot", static_cast<std::size_t>(i), run.pictures);
    ASSERT_TRUE(ReadPngHeader(FramePath(prefix, 'a'), &header)) << prefix;
    EXPECT_EQ(header.width, run.width) << prefix;
    const RgbImage frame = ReadPng(FramePath(prefix, 'b'));
    EXPECT_EQ(std::count(frame.rgb.begin(), frame.rgb.end(), 0), static_cast<std::ptrdiff_t>(frame.rgb.size()))
        << prefix;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, SettingsReadOnce, testing::ValuesIn(kRuns),
                         [](const testing::TestParamInfo<RenderRun>& param) { return std::string(param.param.name); });

TEST(SettingsReadOnce, ForAPreview) {
  TempFolder out;
  int reads = 0;
  const SettingsFileReader counting = [&reads](const std::string&) -> std::optional<std::string> {
    ++reads;
    return kSettings;
  };
  std::ostringstream written, errors;
  ASSERT_EQ(RunRender({"--thumbnail", "128", WriteImg(out / "pair.img", 5), out / "preview.png"}, written, errors, counting),
            kExitWritten)
      << errors.str();
  EXPECT_EQ(reads, 1);
  const RgbImage preview = ReadPng(out / "preview.png");
  EXPECT_FALSE(preview.rgb.empty());
  EXPECT_EQ(std::count(preview.rgb.begin(), preview.rgb.end(), 0), static_cast<std::ptrdiff_t>(preview.rgb.size()));
}

}  // namespace
