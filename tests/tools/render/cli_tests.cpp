#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "platform/rtl/SysUtils.h"
#include "tests/support/process/subprocess.h"
#include "tests/support/scratch/temp_folder.h"
#include "screen/palette.h"
#include "screen/screen_file.h"
#include "tests/pictures/reference_picture.h"
#include "tests/tools/render/png_read.h"
#include "tests/tools/render/viewer_folder.h"
#include "cli/command_line.h"
#include "tools/render/options.h"
#include "tools/render/render_frames.h"
#include "tools/render/sheet.h"

namespace {

using qmtest::ProcessOptions;
using qmtest::ProcessResult;
using qmtest::RunProcess;
using qmtest::TempFolder;

const std::string kProgram = QM_RENDER_EXECUTABLE;

std::string FolderOf(const TempFolder& temp) { return temp.path().string() + "/"; }

// What the program should write for a folder, computed in this process by the same path.
struct Expected {
  RgbImage a, b, mix;
};

Expected ExpectedFiles(const std::string& folder, bool pictures, MixMode mode, int zoom) {
  ViewerFrames frames;
  std::string error;
  EXPECT_TRUE(RenderViewerFrames(folder, &frames, &error)) << error;
  const RgbImage& a = pictures ? frames.pictureA : frames.frameA;
  const RgbImage& b = pictures ? frames.pictureB : frames.frameB;
  return {Enlarge(a, zoom), Enlarge(b, zoom), Enlarge(Mix(a, b, mode), zoom)};
}

TEST(QuillmeshRender, HelpDescribesTheOptionsAndWritesNothing) {
  TempFolder out;
  ProcessOptions options;
  options.workingFolder = out.path().string();
  const ProcessResult result = RunProcess(kProgram, {"--help"}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, HelpText(Program::Render));
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(out.Entries().empty());
}

TEST(QuillmeshRender, AMalformedCommandLineIsStatusTwo) {
  const ProcessResult result = RunProcess(kProgram, {"--zoom", "0"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "quillmesh-render: option --zoom needs a whole number from 1 to 16, not \"0\"\n");
  EXPECT_EQ(result.out, "");
}

struct WriteCase {
  std::vector<std::string> options;
  bool pictures;
  MixMode mode;
  int zoom;
  const char* mixWords;
};

TEST(QuillmeshRender, WritesBothFramesAndTheMixAndSaysWhere) {
  TempFolder pair;
  const std::string folder = FolderOf(pair);
  WriteScreenPair(folder, 42);
  WriteSettings(folder, "width=640\nheight=480\nblinkmode=1\n");
  const WriteCase cases[] = {
      {{}, false, MixMode::Linear, 1, "in linear light, as the eye sees them alternate"},
      {{"--plain-mix", "-z", "2"}, false, MixMode::Stored, 2, "by the plain average of their stored values"},
      {{"--pictures"}, true, MixMode::Linear, 1, "in linear light, as the eye sees them alternate"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    TempFolder out;
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"-o", out / "shot", folder});
    const ProcessResult result = RunProcess(kProgram, arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const Expected expected = ExpectedFiles(folder, c.pictures, c.mode, c.zoom);
    const char* what = c.pictures ? "picture" : "frame";
    EXPECT_EQ(result.out, "Wrote the pictures of \"" + folder + "\", " + std::to_string(expected.mix.width) + " x " +
                              std::to_string(expected.mix.height) + " each:\n  " + (out / "shot-a.png") + "  " + what +
                              " A\n  " + (out / "shot-b.png") + "  " + what + " B\n  " + (out / "shot-mix.png") +
                              "  A and B mixed " + c.mixWords + "\n");
    EXPECT_EQ(out.Entries(), (std::set<std::string>{"shot-a.png", "shot-b.png", "shot-mix.png"}));
    EXPECT_EQ(ReadPng(out / "shot-a.png").rgb, expected.a.rgb);
    EXPECT_EQ(ReadPng(out / "shot-b.png").rgb, expected.b.rgb);
    const RgbImage mix = ReadPng(out / "shot-mix.png");
    EXPECT_EQ(mix.width, expected.mix.width);
    EXPECT_EQ(mix.rgb, expected.mix.rgb);
  }
}

TEST(QuillmeshRender, WithoutAFolderReadsItsOwnFolderAndWritesToTheWorkingFolder) {
  // The executable finds its folder from the process, not from argv, so it is copied, not linked.
  TempFolder own;
  const std::string folder = FolderOf(own);
  std::filesystem::copy_file(kProgram, own / "quillmesh-render");
  WriteScreenPair(folder, 3);
  WriteSettings(folder, "width=512\nheight=384\n");
  TempFolder out;
  ProcessOptions options;
  options.workingFolder = out.path().string();
  const ProcessResult result = RunProcess(own / "quillmesh-render", {}, options);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(out.Entries(), (std::set<std::string>{"quillmesh-a.png", "quillmesh-b.png", "quillmesh-mix.png"}));
  EXPECT_NE(result.out.find("  ./quillmesh-a.png  frame A\n"), std::string::npos) << result.out;
  EXPECT_EQ(ReadPng(out / "quillmesh-a.png").rgb, ExpectedFrame(folder, Picture::A).rgb);
  EXPECT_EQ(ReadPng(out / "quillmesh-b.png").rgb, ExpectedFrame(folder, Picture::B).rgb);
}

TEST(QuillmeshRender, AMissingSettingsFileIsNotedAndTheDefaultsUsed) {
  TempFolder pair;
  const std::string folder = FolderOf(pair);
  WriteScreenPair(folder, 4);
  TempFolder out;
  const ProcessResult result = RunProcess(kProgram, {"-o", out / "x", folder});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "quillmesh-render: note: no \"" + folder +
                            "tessmora.ini\" (No such file or directory); every setting is at its default, as in "
                            "the viewer\n");
  const PngHeader expected{800, 600, 8, 2};
  PngHeader header;
  ASSERT_TRUE(ReadPngHeader(out / "x-a.png", &header));
  EXPECT_EQ(header.width, expected.width);
  EXPECT_EQ(header.height, expected.height);
}

std::string ReadFailure(const std::string& path) {
  try {
    ReadScreenFile(path);
  } catch (const EInOutError& e) {
    return e.Message;
  }
  return "(no error)";
}

struct FailureCase {
  const char* name;
  // Spoils the pair folder or the output folder; returns the expected message (without the
  // program's name) and may set the arguments' prefix.
  std::string (*spoil)(const std::string& pair, const std::string& out, std::string* prefix, long* sizeLimit);
};

const FailureCase kFailureCases[] = {
    {"texture1.$c missing",
     [](const std::string& pair, const std::string&, std::string*, long*) {
       std::filesystem::remove(pair + "texture1.$c");
       return ReadFailure(pair + "texture1.$c");
     }},
    {"a folder in place of texture0.$c",
     [](const std::string& pair, const std::string&, std::string*, long*) {
       std::filesystem::remove(pair + "texture0.$c");
       std::filesystem::create_directory(pair + "texture0.$c");
       return ReadFailure(pair + "texture0.$c");
     }},
    {"a display mode of width 0",
     [](const std::string& pair, const std::string&, std::string*, long*) {
       WriteSettings(pair, "width=0\n");
       return std::string("cannot set up the display mode 0 x 600 at 60 Hz: the Direct3D device cannot be created, ");
     }},
    {"an output folder that does not exist",
     [](const std::string&, const std::string& out, std::string* prefix, long*) {
       *prefix = out + "missing/shot";
       return "cannot write \"" + *prefix + "-a.png\": No such file or directory; nothing was written";
     }},
    {"a folder in the place of the mix",
     [](const std::string&, const std::string& out, std::string* prefix, long*) {
       std::filesystem::create_directory(out + "shot-mix.png");
       return "cannot write \"" + *prefix + "-mix.png\": it is a folder; nothing was written";
     }},
    {"a file size limit reached while writing",
     [](const std::string&, const std::string&, std::string* prefix, long* sizeLimit) {
       // Every file is larger than this, so the first fails part-way through being written.
       *sizeLimit = 1000;
       return "cannot write \"" + *prefix + "-a.png\": File too large; nothing was written";
     }},
};

TEST(QuillmeshRender, FailuresSayWhatAndWhyAreStatusOneAndLeaveNoFile) {
  for (const FailureCase& c : kFailureCases) {
    SCOPED_TRACE(c.name);
    TempFolder pair, out;
    const std::string folder = FolderOf(pair);
    WriteScreenPair(folder, 11);
    WriteSettings(folder, "");
    std::string prefix = out / "shot";
    ProcessOptions options;
    const std::string message = c.spoil(folder, FolderOf(out), &prefix, &options.fileSizeLimit);
    const std::set<std::string> before = out.Entries();
    const ProcessResult result = RunProcess(kProgram, {"-o", prefix, folder}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("quillmesh-render: " + message, 0), 0u) << result.err;
    EXPECT_EQ(result.err.back(), '\n');
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(out.Entries(), before);
  }
}

TEST(QuillmeshRender, AnOperandThatIsNotThereIsNamedAndNothingIsWritten) {
  // Not a folder, so it is read as a FILE of pictures; the picture list names it.
  TempFolder out;
  const std::string missing = out / "no-pair";
  const ProcessResult result = RunProcess(kProgram, {"-o", out / "shot", missing});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.rfind("quillmesh-render: note: " + missing + ": cannot be read (", 0), 0u) << result.err;
  EXPECT_NE(result.err.find("No such file or directory"), std::string::npos) << result.err;
  const std::string last = "quillmesh-render: nothing to render: the file given holds no picture\n";
  ASSERT_GE(result.err.size(), last.size());
  EXPECT_EQ(result.err.substr(result.err.size() - last.size()), last);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(out.Entries().empty());
}

}  // namespace

namespace {

TEST(QuillmeshRender, AZoomThatMakesTooLargeAPictureIsRefused) {
  TempFolder pair, out;
  const std::string folder = FolderOf(pair);
  WriteScreenPair(folder, 12);
  WriteSettings(folder, "width=1024\nheight=768\n");
  const ProcessResult refused = RunProcess(kProgram, {"-z", "11", "-o", out / "shot", folder});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "quillmesh-render: a zoom of 11 makes pictures of 11264 x 8448 pixels, more than the 67108864 "
            "(8192 x 8192) written at most; nothing was written\n");
  EXPECT_TRUE(out.Entries().empty());
  // The same zoom is fine for the pictures alone, 256 x 192 at texturemode 1.
  const ProcessResult written = RunProcess(kProgram, {"-pz", "11", "-o", out / "shot", folder});
  EXPECT_EQ(written.status, 0) << written.err;
  PngHeader header;
  ASSERT_TRUE(ReadPngHeader(out / "shot-mix.png", &header));
  EXPECT_EQ(header.width, 256u * 11);
  EXPECT_EQ(header.height, 192u * 11);
}

}  // namespace

namespace {

// Screens whose every cell is paper of one attribute over an empty bitmap.
void WritePlainScreen(const std::string& path, std::uint8_t attribute) {
  std::vector<char> bytes(17 + 6912, 0);
  std::fill(bytes.begin() + 17 + 6144, bytes.end(), static_cast<char>(attribute));
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(QuillmeshRender, TheMixOfTwoKnownColoursHasTheExactValuesInBothModes) {
  TempFolder pair;
  const std::string folder = FolderOf(pair);
  WritePlainScreen(folder + "texture0.$c", 0x10);  // paper 2: normal red, 216 0 0
  WritePlainScreen(folder + "texture1.$c", 0x48);  // paper 1 BRIGHT: bright blue, 0 0 225
  WriteSettings(folder, "");
  const struct {
    std::vector<std::string> options;
    std::uint8_t red, blue;
  } cases[] = {
      {{}, 158, 165},
      {{"--plain-mix"}, 108, 113},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    TempFolder out;
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"-o", out / "shot", folder});
    const ProcessResult result = RunProcess(kProgram, arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    const RgbImage mix = ReadPng(out / "shot-mix.png");
    ASSERT_EQ(mix.width, 800);
    ASSERT_EQ(mix.height, 600);
    // Inside the 768 x 576 picture at (16, 12), whose last column and row the fill rule leaves out.
    for (const auto& [x, y] : {std::pair{16, 12}, std::pair{400, 300}, std::pair{782, 586}}) {
      EXPECT_EQ(mix.Pixel(x, y)[0], c.red) << x << "," << y;
      EXPECT_EQ(mix.Pixel(x, y)[1], 0);
      EXPECT_EQ(mix.Pixel(x, y)[2], c.blue);
    }
    for (const auto& [x, y] : {std::pair{15, 300}, std::pair{783, 300}, std::pair{400, 587}, std::pair{0, 0}})
      EXPECT_EQ(mix.Pixel(x, y)[0] + mix.Pixel(x, y)[2], 0) << x << "," << y;
  }
}

}  // namespace

namespace {

using reference::Layout;

// One screen of a sample file as the render tool's --pictures writes it at scale 1 and the
// default colour levels: its pixels read from the file's own bytes by the format's layout.
RgbImage ScreenOfFile(const std::string& sample, Layout layout, int screen) {
  static std::map<std::string, reference::Bytes> files;
  if (!files.count(sample)) files[sample] = reference::ReadWhole(std::string(QM_SAMPLES_DIR) + sample);
  const reference::Bytes& bytes = files[sample];
  RgbImage image{256, 192, std::vector<std::uint8_t>(256 * 192 * 3)};
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 256; ++x) {
      const int index = reference::PaletteIndex(layout, bytes, screen, x, y);
      const std::uint8_t level = index >= 8 ? 225 : 216;
      std::uint8_t* pixel = image.Pixel(x, y);
      pixel[0] = (index & 2) != 0 ? level : 0;
      pixel[1] = (index & 4) != 0 ? level : 0;
      pixel[2] = (index & 1) != 0 ? level : 0;
    }
  }
  return image;
}

struct ScreenOf {
  const char* sample;
  Layout layout;
  int screen;
};

struct FilesCase {
  std::vector<std::string> files;  // in the samples folder
  std::vector<std::string> options;
  std::vector<std::pair<ScreenOf, ScreenOf>> pictures;  // screens A and B of each picture written
};

constexpr Layout kScr = Layout::Screen, kHob = Layout::Hobeta, kImg = Layout::TwoScreen, kMgh = Layout::Mgh;

const FilesCase kFilesCases[] = {
    {{"screen0.scr"}, {}, {{{"screen0.scr", kScr, 0}, {"screen0.scr", kScr, 0}}}},
    {{"screen0.scr", "screen1.scr"}, {}, {{{"screen0.scr", kScr, 0}, {"screen1.scr", kScr, 0}}}},
    {{"screen.$c"}, {}, {{{"screen.$c", kHob, 0}, {"screen.$c", kHob, 0}}}},
    {{"pair.$c"}, {}, {{{"pair.$c", kHob, 0}, {"pair.$c", kHob, 1}}}},
    {{"pair.img"}, {}, {{{"pair.img", kImg, 0}, {"pair.img", kImg, 1}}}},
    {{"colour.mg8", "colour.mg4", "colour.mg2", "colour.mg1"}, {},
     {{{"colour.mg8", kMgh, 0}, {"colour.mg8", kMgh, 1}},
      {{"colour.mg4", kMgh, 0}, {"colour.mg4", kMgh, 1}},
      {{"colour.mg2", kMgh, 0}, {"colour.mg2", kMgh, 1}},
      {{"colour.mg1", kMgh, 0}, {"colour.mg1", kMgh, 1}}}},
    // In a longer list a single screen is a picture of its own, unless --pair pairs neighbours.
    {{"screen0.scr", "screen1.scr", "pair.img"}, {},
     {{{"screen0.scr", kScr, 0}, {"screen0.scr", kScr, 0}},
      {{"screen1.scr", kScr, 0}, {"screen1.scr", kScr, 0}},
      {{"pair.img", kImg, 0}, {"pair.img", kImg, 1}}}},
    {{"screen0.scr", "screen1.scr", "pair.img"}, {"--pair"},
     {{{"screen0.scr", kScr, 0}, {"screen1.scr", kScr, 0}}, {{"pair.img", kImg, 0}, {"pair.img", kImg, 1}}}},
    // The containers hold the samples above under names of their own, in their own order.
    {{"disk.trd"}, {},
     {{{"screen0.scr", kScr, 0}, {"screen0.scr", kScr, 0}},
      {{"screen1.scr", kScr, 0}, {"screen1.scr", kScr, 0}},
      {{"pair.img", kImg, 0}, {"pair.img", kImg, 1}},
      {{"colour.mg4", kMgh, 0}, {"colour.mg4", kMgh, 1}}}},
    {{"archive.scl"}, {},
     {{{"pair.img", kImg, 0}, {"pair.img", kImg, 1}},
      {{"colour.mg2", kMgh, 0}, {"colour.mg2", kMgh, 1}},
      {{"colour.mg1", kMgh, 0}, {"colour.mg1", kMgh, 1}}}},
    {{"tape.tap"}, {},
     {{{"screen0.scr", kScr, 0}, {"screen1.scr", kScr, 0}}, {{"colour.mg8", kMgh, 0}, {"colour.mg8", kMgh, 1}}}},
    {{"pictures.zip"}, {},
     {{{"pair.img", kImg, 0}, {"pair.img", kImg, 1}},
      {{"colour.mg8", kMgh, 0}, {"colour.mg8", kMgh, 1}},
      {{"screen0.scr", kScr, 0}, {"screen1.scr", kScr, 0}},
      {{"colour.mg8", kMgh, 0}, {"colour.mg8", kMgh, 1}}}},
};

TEST(QuillmeshRender, FilesOfEveryFormatAndContainerGiveTheirPicturesPixelForPixel) {
  for (const FilesCase& c : kFilesCases) {
    SCOPED_TRACE(testing::PrintToString(c.files) + testing::PrintToString(c.options));
    TempFolder out;
    std::vector<std::string> arguments = {"--pictures", "--scale", "1",   "--blink", "0", "--bright-on",
                                          "225",        "--bright-off", "216", "-o",      out / "shot"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    for (const std::string& file : c.files) arguments.push_back(std::string(QM_SAMPLES_DIR) + file);
    const ProcessResult result = RunProcess(kProgram, arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "") << "no file is skipped, no note";
    std::set<std::string> written;
    for (std::size_t i = 0; i < c.pictures.size(); ++i) {
      SCOPED_TRACE(i + 1);
      const std::string prefix = PicturePrefix(out / "shot", i, c.pictures.size());
      const auto& [a, b] = c.pictures[i];
      EXPECT_EQ(ReadPng(FramePath(prefix, 'a')).rgb, ScreenOfFile(a.sample, a.layout, a.screen).rgb);
      EXPECT_EQ(ReadPng(FramePath(prefix, 'b')).rgb, ScreenOfFile(b.sample, b.layout, b.screen).rgb);
      for (const std::string& path : {FramePath(prefix, 'a'), FramePath(prefix, 'b'), MixPath(prefix)})
        written.insert(std::filesystem::path(path).filename().string());
    }
    EXPECT_EQ(out.Entries(), written) << "one set of files for each picture, and nothing else";
  }
}

RgbImage CanvasOfFile(const std::string& sample, Layout layout, int screen) {
  const reference::Bytes bytes = reference::ReadWhole(std::string(QM_SAMPLES_DIR) + sample);
  const Canvas canvas = reference::CanvasOf(layout, bytes);
  const std::vector<std::uint32_t> texels = reference::CanvasTexels(layout, bytes, screen);
  RgbImage image{canvas.width, canvas.height, std::vector<std::uint8_t>(texels.size() * 3)};
  for (std::size_t i = 0; i < texels.size(); ++i) {
    image.rgb[3 * i] = static_cast<std::uint8_t>(texels[i] >> 16);
    image.rgb[3 * i + 1] = static_cast<std::uint8_t>(texels[i] >> 8);
    image.rgb[3 * i + 2] = static_cast<std::uint8_t>(texels[i]);
  }
  return image;
}

struct CanvasFilesCase {
  const char* file;
  Layout layout;
  std::vector<int> screens;  // of A, B and, for three, C
};

TEST(QuillmeshRender, ThreeScreensAndCanvasesOfTheirOwnGiveEveryScreenPixelForPixel) {
  const CanvasFilesCase cases[] = {
      {"tricolour.3", Layout::Tricolour, {0, 1, 2}}, {"border.bsc", Layout::Bsc, {0, 0}},
      {"border.bsp", Layout::Bsp, {0, 1}},           {"hires.hrg", Layout::Hrg, {0, 1}},
      {"cells.ch$", Layout::Chr, {0, 1}},
  };
  for (const CanvasFilesCase& c : cases) {
    SCOPED_TRACE(c.file);
    TempFolder out;
    const ProcessResult result =
        RunProcess(kProgram, {"--pictures", "--scale", "1", "--blink", "0", "--bright-on", "225", "--bright-off", "216",
                              "-o", out / "shot", std::string(QM_SAMPLES_DIR) + c.file});
    ASSERT_EQ(result.status, 0) << result.err;
    std::set<std::string> written = {"shot-a.png", "shot-b.png", "shot-mix.png"};
    for (std::size_t s = 0; s < c.screens.size(); ++s) {
      const char letter = static_cast<char>('a' + s);
      EXPECT_EQ(ReadPng(FramePath(out / "shot", letter)).rgb, CanvasOfFile(c.file, c.layout, c.screens[s]).rgb) << letter;
      written.insert(std::string("shot-") + letter + ".png");
    }
    EXPECT_EQ(out.Entries(), written);
  }
}

TEST(QuillmeshRender, TheAnimationOfThreeScreensCyclesThroughAllThree) {
  TempFolder out;
  const ProcessResult result = RunProcess(kProgram, {"--mode", "640x480@50", "--animation", out / "cycle.png", "-o",
                                                     out / "shot", std::string(QM_SAMPLES_DIR) + "tricolour.3"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("A, B and C in turn"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("A, B and C mixed in linear light"), std::string::npos) << result.out;
  const reference::Bytes apng = reference::ReadWhole(out / "cycle.png");
  const std::string text(apng.begin(), apng.end());
  std::size_t frames = 0;
  for (std::size_t at = text.find("fcTL"); at != std::string::npos; at = text.find("fcTL", at + 4)) ++frames;
  EXPECT_EQ(frames, 3u);
  const RgbImage a = ReadPng(FramePath(out / "shot", 'a')), b = ReadPng(FramePath(out / "shot", 'b')),
                 c = ReadPng(FramePath(out / "shot", 'c'));
  EXPECT_NE(a.rgb, b.rgb);
  EXPECT_NE(b.rgb, c.rgb);
  EXPECT_EQ(ReadPng(MixPath(out / "shot")).rgb, Mix(a, b, c, MixMode::Linear).rgb);
}

TEST(QuillmeshRender, FilesWithNoPictureAreNamedAndNothingIsWritten) {
  TempFolder in, out;
  std::ofstream(in / "junk.bin") << "not a picture";
  const ProcessResult result = RunProcess(kProgram, {"-o", out / "shot", in / "junk.bin", in / "missing.img"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("quillmesh-render: note: " + (in / "junk.bin") + ": "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("quillmesh-render: note: " + (in / "missing.img") + ": "), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("quillmesh-render: nothing to render: none of the 2 files given holds a picture\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(out.Entries().empty());
}

TEST(QuillmeshRender, SettingOptionsWinOverTheFoldersSettingsFile) {
  TempFolder pair, out;
  const std::string folder = FolderOf(pair);
  WriteScreenPair(folder, 5);
  WriteSettings(folder, "width=640\nheight=480\ntexturemode=1\n");
  const ProcessResult result =
      RunProcess(kProgram, {"--mode=1024x768", "--scale=2", "--pictures", "-o", out / "shot", folder});
  ASSERT_EQ(result.status, 0) << result.err;
  PngHeader header;
  ASSERT_TRUE(ReadPngHeader(out / "shot-a.png", &header));
  EXPECT_EQ(header.width, 512u);
  EXPECT_EQ(header.height, 384u);
  const ProcessResult frames = RunProcess(kProgram, {"--mode=1024x768", "-o", out / "frame", folder});
  ASSERT_EQ(frames.status, 0) << frames.err;
  ASSERT_TRUE(ReadPngHeader(out / "frame-a.png", &header));
  EXPECT_EQ(header.width, 1024u);
  EXPECT_EQ(header.height, 768u);
}

TEST(QuillmeshRender, AFolderOfPicturesWithoutThePairSaysHowToRenderThem) {
  TempFolder art, out;
  std::filesystem::copy_file(std::string(QM_SAMPLES_DIR) + "pair.img", art / "pair.img");
  const std::string given = art.path().string();
  const ProcessResult result = RunProcess(kProgram, {"-o", out / "shot", given});
  EXPECT_EQ(result.status, 1);
  const std::string hint = "; to render the pictures the folder holds, name them: " + given + "/*\n";
  ASSERT_GE(result.err.size(), hint.size()) << result.err;
  EXPECT_EQ(result.err.substr(result.err.size() - hint.size()), hint) << result.err;
  EXPECT_NE(result.err.find("texture0.$c"), std::string::npos) << result.err;
  EXPECT_TRUE(out.Entries().empty());
  // Named, the same picture renders.
  const ProcessResult named = RunProcess(kProgram, {"-o", out / "shot", art / "pair.img"});
  EXPECT_EQ(named.status, 0) << named.err;
}

// The flicker map and score, and the palettes, against what the screen core makes of the same
// folder in this process.

std::string ScoreLine(const std::string& name, const FlickerScore& score) {
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "\t%.2f\t%.4f\t%.2f\n", score.visiblePercent, score.meanSwing,
                score.colourOnlyPercent);
  return name + numbers;
}

TEST(RenderFlicker, MapIsTheCoresMapOfTheFramesOverTheirMixZoomedAsTheOthers) {
  TempFolder pair, out;
  const std::string folder = FolderOf(pair);
  WriteScreenPair(folder, 19);
  WriteSettings(folder, "width=640\nheight=480\n");
  const ProcessResult result = RunProcess(kProgram, {"--flicker-map", "-z", "2", "-o", out / "shot", folder});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(out.Entries(), (std::set<std::string>{"shot-a.png", "shot-b.png", "shot-mix.png", "shot-flicker.png"}));
  EXPECT_NE(result.out.find("  " + (out / "shot-flicker.png") + "  where A and B flicker"), std::string::npos)
      << result.out;
  const RgbImage a = ExpectedFrame(folder, Picture::A), b = ExpectedFrame(folder, Picture::B);
  const RgbImage map = ReadPng(out / "shot-flicker.png");
  const RgbImage expected = Enlarge(FlickerMapImage({&a, &b}, Mix(a, b, MixMode::Linear)), 2);
  EXPECT_EQ(map.width, 1280);
  EXPECT_EQ(map.rgb, expected.rgb);
  // The pseudo-random pair flickers in places and not in others.
  const FlickerScore score = FlickerScoreOf({&a, &b});
  EXPECT_GT(score.visiblePercent, 0);
  EXPECT_LT(score.visiblePercent, 100);
}

TEST(RenderFlicker, ScoreIsOneLinePerPictureOfThePicturesAloneAndWritesNothing) {
  TempFolder pair, work;
  const std::string folder = FolderOf(pair);
  WriteScreenPair(folder, 23);
  WriteSettings(folder, "width=800\nheight=600\n");
  ProcessOptions options;
  options.workingFolder = work.path().string();

  // The folder as the viewer reads it: one picture, named by its folder.
  ProcessResult result = RunProcess(kProgram, {"--flicker-score", folder}, options);
  ASSERT_EQ(result.status, 0) << result.err;
  const RgbImage a = ExpectedPicture(folder, Picture::A), b = ExpectedPicture(folder, Picture::B);
  EXPECT_EQ(result.out, ScoreLine(folder, FlickerScoreOf({&a, &b})));
  EXPECT_TRUE(work.Entries().empty());

  // A list: three single screens are three pictures, each shown with itself, which never flickers.
  const std::string files[] = {folder + "one.scr", folder + "two.scr", folder + "three.scr"};
  for (int i = 0; i < 3; ++i) {
    const ScreenImage screen = ReadScreenFile(folder + (i == 1 ? "texture1.$c" : "texture0.$c"));
    std::FILE* file = std::fopen(files[i].c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(screen.bytes.data() + kScreenHeaderSize, 1, kScreenImageSize - kScreenHeaderSize, file);
    std::fclose(file);
  }
  result = RunProcess(kProgram, {"--flicker-score", files[0], files[1], files[2]}, options);
  ASSERT_EQ(result.status, 0) << result.err;
  std::string expected;
  for (const std::string& file : files) expected += file + "\t0.00\t0.0000\t0.00\n";
  EXPECT_EQ(result.out, expected);
  EXPECT_TRUE(work.Entries().empty());

  // Asked for a map too: the files are written and their list goes to stderr, the scores alone to stdout.
  result = RunProcess(kProgram, {"--flicker-score", "--flicker-map", "-o", work / "s", folder}, options);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, ScoreLine(folder, FlickerScoreOf({&a, &b})));
  EXPECT_NE(result.err.find("Wrote the pictures of"), std::string::npos) << result.err;
  EXPECT_EQ(work.Entries(), (std::set<std::string>{"s-a.png", "s-b.png", "s-mix.png", "s-flicker.png"}));
}

TEST(RenderPalette, ScreensTakeItsLevelsAndTheMixItsPairsByKeyOrOption) {
  TempFolder pair;
  const std::string folder = FolderOf(pair);
  WriteScreenPair(folder, 29);
  for (const bool byOption : {false, true}) {
    SCOPED_TRACE(byOption ? "--palette alone" : "palette=alone");
    WriteSettings(folder, byOption ? "width=512\nheight=384\n" : "width=512\nheight=384\npalette=alone\n");
    TempFolder out;
    std::vector<std::string> arguments = {"-o", out / "p", folder};
    if (byOption) arguments.insert(arguments.begin(), {"--palette", "alone"});
    const ProcessResult result = RunProcess(kProgram, arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("A and B mixed as the alone palette shows each pair"), std::string::npos) << result.out;

    WriteSettings(folder, "width=512\nheight=384\npalette=alone\n");
    const RgbImage a = ExpectedFrame(folder, Picture::A), b = ExpectedFrame(folder, Picture::B);
    EXPECT_EQ(ReadPng(out / "p-a.png").rgb, a.rgb);
    EXPECT_EQ(ReadPng(out / "p-b.png").rgb, b.rgb);
    ViewerSettings settings;
    settings.palette = static_cast<std::uint8_t>(PaletteName::Alone);
    const RgbImage mix = ReadPng(out / "p-mix.png");
    EXPECT_EQ(mix.rgb, Mix(a, b, PaletteMixTable(settings)).rgb);
    // Normal levels are A0 and the pair of black with normal shows as 60.
    std::size_t normal = 0, blackWithNormal = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
      normal += a.rgb[i] == 0xA0;
      if ((a.rgb[i] == 0 && b.rgb[i] == 0xA0) || (a.rgb[i] == 0xA0 && b.rgb[i] == 0)) {
        ++blackWithNormal;
        ASSERT_EQ(mix.rgb[i], 0x60) << i;
      }
    }
    EXPECT_GT(normal, 0u);
    EXPECT_GT(blackWithNormal, 0u);
  }
}

// A sheet's panels are the separate files, pixel for pixel, where the layout puts them; its
// labels are the font's, and nothing else is drawn on the ground.
TEST(RenderSheet, PanelsAreTheSeparateFilesUnderTheirLabelsOneSheetEachPicture) {
  TempFolder pair, out;
  const std::string folder = FolderOf(pair);
  WriteScreenPair(folder, 31);
  WriteSettings(folder, "width=600\nheight=400\n");
  const ProcessResult result = RunProcess(kProgram, {"--sheet", "--flicker-map", "-z", "2", "-o", out / "s", folder});
  ASSERT_EQ(result.status, 0) << result.err;
  const RgbImage files[] = {ReadPng(out / "s-a.png"), ReadPng(out / "s-b.png"), ReadPng(out / "s-mix.png"),
                            ReadPng(out / "s-flicker.png")};
  const RgbImage sheet = ReadPng(out / "s-sheet.png");
  const SheetLayout layout = LayOutSheet(1200, 800, 4);
  ASSERT_EQ(sheet.width, layout.width);
  ASSERT_EQ(sheet.height, layout.height);
  EXPECT_NE(result.out.find("  " + (out / "s-sheet.png") + "  A, B, the mix and the flicker map, " +
                            std::to_string(layout.width) + " x " + std::to_string(layout.height)),
            std::string::npos)
      << result.out;

  const RgbImage a = ExpectedPicture(folder, Picture::A), b = ExpectedPicture(folder, Picture::B);
  char share[48];
  std::snprintf(share, sizeof share, "flicker %.1f%% visible", FlickerScoreOf({&a, &b}).visiblePercent);
  const std::string labels[] = {"frame a", "frame b", "mix", share};
  // What the ground with the title and the labels alone looks like, drawn here by the font.
  RgbImage expected = sheet;
  for (std::size_t p = 0; p < expected.rgb.size(); p += 3) std::memcpy(&expected.rgb[p], kSheetGround, 3);
  const int inset = (kSheetLineHeight - kGlyphHeight * kSheetTextScale) / 2;
  DrawText(expected, kSheetMargin, kSheetMargin + inset, folder, kSheetTextScale, kSheetInk,
           expected.width - kSheetMargin);
  for (std::size_t i = 0; i < 4; ++i) {
    const int x = layout.panelX[i];
    DrawText(expected, x, kSheetMargin + kSheetLineHeight + inset, labels[i], kSheetTextScale, kSheetInk, x + 1200);
    ASSERT_EQ(files[i].width, 1200);
    for (int y = 0; y < 800; ++y)
      std::memcpy(expected.Pixel(x, layout.panelY + y), files[i].Pixel(0, y), 1200 * 3);
  }
  EXPECT_EQ(sheet.rgb, expected.rgb);
  // The labels are there: some ink in each label's place.
  for (std::size_t i = 0; i < 4; ++i) {
    bool inked = false;
    for (int y = kSheetMargin + kSheetLineHeight; y < layout.panelY && !inked; ++y)
      for (int x = layout.panelX[i]; x < layout.panelX[i] + 1200 && !inked; ++x)
        inked = std::memcmp(sheet.Pixel(x, y), kSheetInk, 3) == 0;
    EXPECT_TRUE(inked) << labels[i];
  }

  // Three pictures: a sheet each, numbered as their other files.
  TempFolder list;
  for (const char* name : {"one.scr", "two.scr", "three.scr"}) {
    const ScreenImage screen = ReadScreenFile(folder + "texture0.$c");
    std::FILE* file = std::fopen((list / name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(screen.bytes.data() + kScreenHeaderSize, 1, kScreenImageSize - kScreenHeaderSize, file);
    std::fclose(file);
  }
  TempFolder many;
  const ProcessResult three =
      RunProcess(kProgram, {"--sheet", "-o", many / "q", list / "one.scr", list / "two.scr", list / "three.scr"});
  ASSERT_EQ(three.status, 0) << three.err;
  const std::set<std::string> entries = many.Entries();
  for (const char* name : {"q-1-sheet.png", "q-2-sheet.png", "q-3-sheet.png"}) EXPECT_EQ(entries.count(name), 1u) << name;
  EXPECT_EQ(entries.size(), 12u);
}

TEST(RenderSheet, AThreeScreenPictureGetsItsThirdPanelAndIsScoredOverAllThree) {
  TempFolder out;
  const std::string tricolour = std::string(QM_SAMPLES_DIR) + "tricolour.3";
  const ProcessResult result =
      RunProcess(kProgram, {"--flicker-score", "--flicker-map", "--sheet", "--pictures", "-o", out / "t", tricolour});
  ASSERT_EQ(result.status, 0) << result.err;
  const RgbImage a = ReadPng(out / "t-a.png"), b = ReadPng(out / "t-b.png"), c = ReadPng(out / "t-c.png");
  const RgbImage mix = ReadPng(out / "t-mix.png"), flicker = ReadPng(out / "t-flicker.png");
  EXPECT_EQ(result.out, ScoreLine(tricolour, FlickerScoreOf({&a, &b, &c})));
  EXPECT_NE(FlickerScoreOf({&a, &b}).meanSwing, FlickerScoreOf({&a, &b, &c}).meanSwing);
  EXPECT_EQ(flicker.rgb, FlickerMapImage({&a, &b, &c}, mix).rgb);
  const RgbImage sheet = ReadPng(out / "t-sheet.png");
  const SheetLayout layout = LayOutSheet(a.width, a.height, 5);
  ASSERT_EQ(sheet.width, layout.width);
  ASSERT_EQ(sheet.height, layout.height);
  const RgbImage* panels[] = {&a, &b, &c, &mix, &flicker};
  for (std::size_t i = 0; i < 5; ++i) {
    for (int y = 0; y < a.height; ++y)
      ASSERT_EQ(std::memcmp(sheet.Pixel(layout.panelX[i], layout.panelY + y), panels[i]->Pixel(0, y),
                            static_cast<std::size_t>(a.width) * 3),
                0)
          << "panel " << i << ", row " << y;
  }
}

TEST(BitmapFont, EveryCharacterItsOwnGlyphCapitalsForSmallLettersAndAQuestionMarkForTheRest) {
  const std::string characters = " ?.,:-_/%()+$0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::set<std::array<std::uint8_t, kGlyphHeight>> glyphs;
  for (char c : characters) {
    const auto glyph = Glyph(c);
    for (std::uint8_t row : glyph) ASSERT_LT(row, 0x20) << c;
    glyphs.insert(glyph);
  }
  EXPECT_EQ(glyphs.size(), characters.size());
  EXPECT_EQ(Glyph('m'), Glyph('M'));
  EXPECT_EQ(Glyph('\t'), Glyph('?'));
  EXPECT_EQ(Glyph('\xC3'), Glyph('?'));
  EXPECT_EQ(TextWidth("", 2), 0);
  EXPECT_EQ(TextWidth("ab", 2), 22);
  // Drawn at scale 2, clipped at the right edge given.
  RgbImage image;
  image.width = 20;
  image.height = 14;
  image.rgb.assign(20 * 14 * 3, 0);
  const std::uint8_t ink[3] = {1, 2, 3};
  DrawText(image, 0, 0, "T", 2, ink, 6);
  EXPECT_EQ(std::memcmp(image.Pixel(0, 0), ink, 3), 0);   // T's bar from its first column
  EXPECT_EQ(image.Pixel(6, 0)[0], 0);                      // cut at x = 6
  EXPECT_EQ(std::memcmp(image.Pixel(4, 13), ink, 3), 0);  // its stem, down to the last row
  EXPECT_EQ(image.Pixel(0, 13)[0], 0);
}

}  // namespace

namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Every file a folder holds, by name, with its bytes.
std::map<std::string, std::string> FilesIn(const TempFolder& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : folder.Entries()) files[name] = FileBytes(folder / name);
  return files;
}

const std::vector<std::string> kListOfSamples = {"screen0.scr", "pair.img",  "colour.mg8", "screen.$c",
                                                 "colour.mg1",  "tape.tap", "pictures.zip"};

}  // namespace

// The pictures of a list go one after another through one viewer, one device and one set of
// textures; each gets the frames a viewer started on it alone presents, margins and cadence
// included.
TEST(QuillmeshRender, EachPictureOfAListHasTheFramesOfAViewerStartedOnIt) {
  const std::vector<std::string> settings = {"--border", "--hold", "2", "--blink", "1", "--mode", "640x480"};
  const std::vector<std::string> files = {"colour.mg8", "screen0.scr", "colour.mg1", "pair.img", "colour.mg4"};
  TempFolder out;
  std::vector<std::string> arguments = settings;
  arguments.insert(arguments.end(), {"-o", out / "list"});
  for (const std::string& file : files) arguments.push_back(std::string(QM_SAMPLES_DIR) + file);
  const ProcessResult list = RunProcess(kProgram, arguments);
  ASSERT_EQ(list.status, 0) << list.err;
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    std::vector<std::string> alone = settings;
    alone.insert(alone.end(), {"-o", out / ("alone" + std::to_string(i)), std::string(QM_SAMPLES_DIR) + files[i]});
    const ProcessResult single = RunProcess(kProgram, alone);
    ASSERT_EQ(single.status, 0) << single.err;
    const std::string prefix = PicturePrefix(out / "list", i, files.size());
    const std::string own = out / ("alone" + std::to_string(i));
    for (const auto& [listed, started] : {std::pair{FramePath(prefix, 'a'), FramePath(own, 'a')},
                                          std::pair{FramePath(prefix, 'b'), FramePath(own, 'b')},
                                          std::pair{MixPath(prefix), MixPath(own)}}) {
      const RgbImage expected = ReadPng(started);
      EXPECT_EQ(ReadPng(listed).rgb, expected.rgb) << listed;
    }
  }
}

TEST(QuillmeshRender, ThreadsWriteTheSameFilesInTheSameOrderAsOneThread) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--animation"}, std::vector<std::string>{"--pictures", "--zoom", "2", "--animation"}}) {
    SCOPED_TRACE(testing::PrintToString(options));
    TempFolder one, many;
    const auto run = [&](const TempFolder& out, const std::string& jobs) {
      std::vector<std::string> arguments = options;
      arguments.insert(arguments.end(), {out / "cycle.png", "-j", jobs, "-o", out / "shot"});
      for (const std::string& file : kListOfSamples) arguments.push_back(std::string(QM_SAMPLES_DIR) + file);
      return RunProcess(kProgram, arguments);
    };
    const ProcessResult alone = run(one, "1");
    const ProcessResult threads = run(many, "7");
    ASSERT_EQ(alone.status, 0) << alone.err;
    ASSERT_EQ(threads.status, 0) << threads.err;
    EXPECT_EQ(threads.err, alone.err);
    std::string names = alone.out;
    for (std::size_t at = 0; (at = names.find(one.path().string(), at)) != std::string::npos;)
      names.replace(at, one.path().string().size(), many.path().string());
    EXPECT_EQ(threads.out, names) << "the files are named in the order of the list";
    const auto files = FilesIn(one);
    EXPECT_EQ(files.size(), 4 * 11u);
    EXPECT_EQ(FilesIn(many), files);
  }
}

// A file that cannot be written ends the run there, with the files of the pictures before it
// whole and nothing of the ones after it, however many threads encode them.
TEST(QuillmeshRender, AFileThatCannotBeWrittenStopsTheListThereWithAnyThreads) {
  for (const std::string jobs : {"1", "5"}) {
    SCOPED_TRACE(jobs);
    TempFolder out;
    std::vector<std::string> arguments = {"-j", jobs, "-o", out / "shot"};
    for (const std::string& file : kListOfSamples) arguments.push_back(std::string(QM_SAMPLES_DIR) + file);
    std::filesystem::create_directory(MixPath(PicturePrefix(out / "shot", 4, 11)));
    const ProcessResult result = RunProcess(kProgram, arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "quillmesh-render: cannot write \"" + MixPath(PicturePrefix(out / "shot", 4, 11)) +
                              "\": it is a folder; nothing more was written\n");
    std::set<std::string> expected = {std::filesystem::path(MixPath(PicturePrefix(out / "shot", 4, 11))).filename()};
    for (std::size_t i = 0; i < 4; ++i) {
      const std::string prefix = PicturePrefix(out / "shot", i, 11);
      for (const std::string& path : {FramePath(prefix, 'a'), FramePath(prefix, 'b'), MixPath(prefix)})
        expected.insert(std::filesystem::path(path).filename());
    }
    EXPECT_EQ(out.Entries(), expected);
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 4 * 4) << result.out;
  }
}
