// Hostile settings and screen files through quillmesh-render, run as a user runs it: for each
// case the exit status, the message, the files written or not, the pixels where the settings
// show in them, and always: no crash, no sanitizer report, no hang, bounded memory, the input
// folder left as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/hostile/inputs.h"
#include "tests/support/png/png_picture.h"
#include "tests/support/process/subprocess.h"

namespace hostile {
namespace {

using qmtest::ReadPngPicture;
using qmtest::RunningAsRoot;
using qmtest::RunOptions;
using qmtest::RunOutcome;
using qmtest::RunToEnd;

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr int kAnyStatus = -1;  // 0 or 1, both sound; the run must still end cleanly

struct Probe {
  char file;  // 'a' or 'b'
  int x, y;
  std::uint32_t rgb;
};

struct Expect {
  int status = 0;
  std::vector<std::string> messages;  // each must appear on stderr
  int width = 0, height = 0;          // of every written picture; 0 leaves it unchecked
  std::vector<Probe> probes;
  long maxMiB = 320;
};

struct Row {
  const char* name;
  FileSetup settings;
  FileSetup screen0;
  FileSetup screen1;
  std::vector<std::string> options;
  Expect expect;
};

std::ostream& operator<<(std::ostream& out, const Row& row) { return out << row.name; }

// Screen 0 is bright white ink everywhere, screen 1 normal red ink: every pixel tells which
// screen it came from and at which level.
const std::string kWhite = ScreenFile(0xFF, 0x47);
const std::string kRed = ScreenFile(0xFF, 0x02);
constexpr std::uint32_t kBrightWhite = 0xE1E1E1;
constexpr std::uint32_t kNormalRed = 0xD80000;

FileSetup Settings(const std::string& lines) { return Bytes("[SETTINGS]\n" + lines); }

Row Frames(const char* name, FileSetup settings, Expect expect) {
  return {name, std::move(settings), Bytes(kWhite), Bytes(kRed), {}, std::move(expect)};
}
Row Pictures(const char* name, FileSetup settings, Expect expect) {
  return {name, std::move(settings), Bytes(kWhite), Bytes(kRed), {"--pictures"}, std::move(expect)};
}
Row Screens(const char* name, FileSetup screen0, FileSetup screen1, Expect expect) {
  return {name, Missing(), std::move(screen0), std::move(screen1), {"--pictures"}, std::move(expect)};
}

Expect Size(int width, int height) { return {0, {}, width, height, {}}; }
Expect Refused(std::vector<std::string> messages) { return {1, std::move(messages), 0, 0, {}}; }
Expect Colours(std::vector<Probe> probes) { return {0, {}, 256, 192, std::move(probes)}; }
// A display smaller than one screen, which the viewer leaves blank: no frame of it is written.
Expect TooSmall(int width, int height) {
  return Refused({"the display of " + std::to_string(width) + " x " + std::to_string(height) +
                  " is smaller than the picture's 256 x 192, so the viewer shows no picture; nothing was written"});
}
// No texture can hold the picture: the viewer would show none, so no file is written, and
// nothing large is allocated on the way.
Expect NoTexture() { return {1, {"could not be created, so the viewer shows no picture; nothing was written"}, 0, 0, {}, 320}; }

const std::string kDefaultsNote = "every setting is at its default";
const std::string kInvalidCall = "D3DERR_INVALIDCALL";

std::string MegabyteOfComments() {
  std::string text;
  while (text.size() < (1u << 20)) text += "; a comment line that says nothing at all, padding the file\n";
  return text;
}

// The text as UTF-16 after its byte-order mark, as Windows editors save a settings file.
std::string Utf16(const std::string& ascii, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char ch : ascii) bytes += bigEndian ? std::string{'\0', ch} : std::string{ch, '\0'};
  return bytes;
}

// A settings file past the reader's 16 MiB, whose first part holds a key and whose rest is lost.
std::string SettingsOverTheReadLimit() {
  std::string text = "[SETTINGS]\nwidth=1024\n";
  text.resize(std::size_t{16} << 20, ' ');
  return text + "\nheight=768\n";
}

const std::vector<Row> kRows = {
    // Every key at 0, 1, its maximum, negative, overflowing, hexadecimal, garbage, empty, repeated.
    Frames("NoSettingsFile", Missing(), {0, {kDefaultsNote}, 800, 600, {}}),
    Frames("EmptySettingsFile", Bytes(""), Size(800, 600)),
    Frames("EveryKeyZero", Settings("width=0\nheight=0\nfrequency=0\ntexturemode=0\nfilter=0\nblinkmode=0\n"
                                    "gamma_bright_on=0\ngamma_bright_off=0\n"),
           Refused({kInvalidCall})),
    Frames("EveryKeyOne", Settings("width=1\nheight=1\nfrequency=1\ntexturemode=1\nfilter=1\nblinkmode=1\n"
                                   "gamma_bright_on=1\ngamma_bright_off=1\n"),
           TooSmall(1, 1)),
    Frames("EveryKeyAtItsMaximum", Settings("width=65535\nheight=65535\nfrequency=255\ntexturemode=255\nfilter=255\n"
                                            "blinkmode=255\ngamma_bright_on=255\ngamma_bright_off=255\n"),
           Refused({"cannot be created"})),
    Frames("WidthZero", Settings("width=0\n"), Refused({kInvalidCall})),
    Frames("WidthOne", Settings("width=1\n"), TooSmall(1, 600)),
    Frames("WidthLargestMode", Settings("width=8192\nheight=192\n"), Size(8192, 192)),
    Frames("WidthMaximum", Settings("width=65535\n"), Refused({"cannot be created"})),
    Frames("WidthNegativeIsMaximum", Settings("width=-1\n"), Refused({"cannot be created"})),
    Frames("WidthKeepsLow16Bits", Settings("width=66560\n"), Size(1024, 600)),
    Frames("WidthLow16BitsZero", Settings("width=65536\n"), Refused({kInvalidCall})),
    Frames("WidthOverflowIsDefault", Settings("width=2147483648\n"), Size(800, 600)),
    Frames("WidthHexDollar", Settings("width=$400\n"), Size(1024, 600)),
    Frames("WidthHexZeroX", Settings("width=0x400\n"), Size(1024, 600)),
    Frames("WidthHexX", Settings("width=X400\n"), Size(1024, 600)),
    Frames("WidthHexTooLongIsDefault", Settings("width=$100000400\n"), Size(800, 600)),
    Frames("WidthGarbageIsDefault", Settings("width=12abc\n"), Size(800, 600)),
    Frames("WidthEmptyIsDefault", Settings("width=\n"), Size(800, 600)),
    Frames("WidthRepeatedFirstWins", Settings("width=1024\nwidth=640\n"), Size(1024, 600)),
    // A mode whose frames could not be written is refused before they are made.
    Frames("ModeLargerThanEverWritten", Settings("width=16384\nheight=16384\n"),
           Refused({"cannot set up the display mode 16384 x 16384 at 60 Hz", "nothing was written"})),
    {"ModeOptionLargerThanEverWritten", Missing(), Bytes(kWhite), Bytes(kRed), {"--mode", "16384x16384@75"},
     Refused({"cannot set up the display mode 16384 x 16384 at 75 Hz", "nothing was written"})},
    Frames("HeightZero", Settings("height=0\n"), Refused({kInvalidCall})),
    Frames("HeightOne", Settings("height=1\n"), TooSmall(800, 1)),
    Frames("HeightMaximum", Settings("height=65535\n"), Refused({"cannot be created"})),
    Frames("HeightNegativeHex", Settings("height=-$1\n"), Refused({"cannot be created"})),
    Frames("FrequencyZero", Settings("frequency=0\n"), Size(800, 600)),
    Frames("FrequencyMaximum", Settings("frequency=255\n"), Size(800, 600)),
    Frames("FrequencyKeepsLow8Bits", Settings("frequency=316\n"), Size(800, 600)),
    Frames("FrequencyGarbage", Settings("frequency=sixty\n"), Size(800, 600)),
    Frames("FrequencyNegative", Settings("frequency=-1\n"), Size(800, 600)),
    Frames("TextureModeZero", Settings("texturemode=0\n"), NoTexture()),
    Pictures("TextureModeZeroHasNoPictures", Settings("texturemode=0\n"), Refused({"no pictures"})),
    Frames("TextureMode33", Settings("texturemode=33\n"), NoTexture()),
    Frames("TextureMode255", Settings("texturemode=255\n"), NoTexture()),
    Frames("TextureModeNegativeIs255", Settings("texturemode=-1\n"), NoTexture()),
    Frames("TextureMode256IsZero", Settings("texturemode=256\n"), NoTexture()),
    Pictures("TextureModeHex", Settings("texturemode=0x02\n"), Size(512, 384)),
    Pictures("TextureModeGarbageIsDefault", Settings("texturemode=two\n"), Size(256, 192)),
    Frames("TextureModeLargest", Settings("texturemode=32\n"), {0, {}, 800, 600, {}, 2048}),
    Frames("FilterUnknown", Settings("filter=3\n"), Size(800, 600)),
    Frames("FilterMaximum", Settings("filter=255\n"), Size(800, 600)),
    Frames("FilterNegative", Settings("filter=-2147483648\n"), Size(800, 600)),
    Pictures("BlinkModeZero", Settings("blinkmode=0\n"),
             Colours({{'a', 0, 0, kBrightWhite}, {'a', 0, 1, kBrightWhite}, {'b', 0, 1, kNormalRed}})),
    Pictures("BlinkModeOne", Settings("blinkmode=1\n"),
             Colours({{'a', 0, 0, kBrightWhite}, {'a', 0, 1, kNormalRed}, {'b', 0, 1, kBrightWhite}})),
    Pictures("BlinkModeTwo", Settings("blinkmode=2\n"),
             Colours({{'a', 0, 1, kBrightWhite}, {'a', 0, 2, kNormalRed}, {'b', 0, 3, kBrightWhite}})),
    Pictures("BlinkModeThreeActsAsZero", Settings("blinkmode=3\n"),
             Colours({{'a', 0, 1, kBrightWhite}, {'a', 0, 2, kBrightWhite}, {'b', 0, 3, kNormalRed}})),
    Pictures("BlinkMode255ActsAsZero", Settings("blinkmode=255\n"),
             Colours({{'a', 5, 1, kBrightWhite}, {'a', 5, 2, kBrightWhite}, {'b', 5, 3, kNormalRed}})),
    Pictures("BlinkModeNegativeActsAsZero", Settings("blinkmode=-1\n"),
             Colours({{'a', 0, 1, kBrightWhite}, {'b', 0, 2, kNormalRed}})),
    Pictures("BlinkModeRepeatedFirstWins", Settings("blinkmode=1\nBLINKMODE=0\n"),
             Colours({{'a', 0, 1, kNormalRed}})),
    Pictures("GammaZero", Settings("gamma_bright_on=0\ngamma_bright_off=0\n"),
             Colours({{'a', 0, 0, 0x000000}, {'b', 0, 0, 0x000000}})),
    Pictures("GammaMaximum", Settings("gamma_bright_on=255\ngamma_bright_off=$FF\n"),
             Colours({{'a', 0, 0, 0xFFFFFF}, {'b', 0, 0, 0xFF0000}})),
    Pictures("GammaKeepsLow8Bits", Settings("gamma_bright_on=300\ngamma_bright_off=-1\n"),
             Colours({{'a', 0, 0, 0x2C2C2C}, {'b', 0, 0, 0xFF0000}})),
    Pictures("GammaGarbageRepeated", Settings("gamma_bright_on=bright\ngamma_bright_off=1\ngamma_bright_off=2\n"),
             Colours({{'a', 0, 0, kBrightWhite}, {'b', 0, 0, 0x010000}})),

    // Whole settings files.
    Frames("SettingsOneMebibyte", Bytes(MegabyteOfComments() + "[SETTINGS]\nwidth=1024\n"), Size(1024, 600)),
    Frames("SettingsNulAndInvalidUtf8",
           Bytes("\0\0\xff\xfe\n[SETTINGS]\n\xc3\x28\xa0\xa1=1\nh\xe9ight=5\n\0=7\nwidth=1024\n"s),
           Size(1024, 600)),
    Frames("SettingsUtf16LittleEndian", Bytes(Utf16("[SETTINGS]\r\nwidth=1024\r\nheight=768\r\n", false)),
           Size(1024, 768)),
    Frames("SettingsUtf16BigEndian", Bytes(Utf16("[SETTINGS]\nwidth=1024\n", true)), Size(1024, 600)),
    Frames("SettingsUtf8ByteOrderMark", Bytes("\xEF\xBB\xBF[SETTINGS]\nwidth=1024\n"), Size(1024, 600)),
    Frames("SettingsOverTheReadLimit", Bytes(SettingsOverTheReadLimit()),
           {0, {"note: only the first 16 MiB of \"", "tessmora.ini\" are read; the rest of it is ignored"}, 1024, 600, {}}),
    Frames("SettingsIsAFolder", Folder(), {0, {"is a folder"}, 800, 600, {}}),
    Frames("SettingsSymlinkLoop", SymlinkLoop(), Size(800, 600)),
    Frames("SettingsUnreadable", Unreadable("[SETTINGS]\nwidth=1024\n"), Size(800, 600)),
    Frames("SettingsReadOnly", ReadOnly("[SETTINGS]\nwidth=1024\n"), Size(1024, 600)),
    Frames("SettingsNamedPipe", Fifo(), Size(800, 600)),
    Frames("SettingsEndlessDevice", LinkTo("/dev/zero"), Size(800, 600)),
    Frames("SettingsRandomDevice", LinkTo("/dev/urandom"), Size(800, 600)),

    // Screen files.
    Screens("ScreenMissing", Missing(), Bytes(kRed), Refused({"texture0.$c", "No such file or directory"})),
    Screens("SecondScreenMissing", Bytes(kWhite), Missing(), Refused({"texture1.$c", "No such file or directory"})),
    Screens("ScreenEmpty", Bytes(""), Bytes(kRed), Colours({{'a', 0, 0, 0x000000}, {'b', 0, 0, kNormalRed}})),
    Screens("ScreenOneByte", Bytes("\x47"), Bytes(kRed), Colours({{'a', 255, 191, 0x000000}})),
    // Without its header the picture is read 17 bytes early and its last 17 attributes are zero.
    Screens("ScreenWithoutHeader", Bytes(kWhite.substr(17)), Bytes(kRed),
            Colours({{'a', 0, 0, kBrightWhite}, {'a', 119, 191, kBrightWhite}, {'a', 120, 191, 0x000000},
                     {'a', 255, 191, 0x000000}})),
    Screens("ScreenExact", Bytes(kWhite), Bytes(kRed), Colours({{'a', 255, 191, kBrightWhite}})),
    Screens("ScreenOneMebibyte", Bytes(kWhite + std::string((1u << 20) - kWhite.size(), '\x55')), Bytes(kRed),
            Colours({{'a', 255, 191, kBrightWhite}})),
    Screens("ScreenIsAFolder", Folder(), Bytes(kRed), Refused({"texture0.$c", "Is a directory"})),
    Screens("ScreenUnreadable", Bytes(kWhite), Unreadable(kRed), Refused({"texture1.$c", "Permission denied"})),
    Screens("ScreenReadOnly", ReadOnly(kWhite), ReadOnly(kRed), Colours({{'a', 0, 0, kBrightWhite}})),
    Screens("ScreenSymlinkLoop", SymlinkLoop(), Bytes(kRed),
            Refused({"texture0.$c", "Too many levels of symbolic links"})),
    Screens("ScreenNamedPipe", Bytes(kWhite), Fifo(), {kAnyStatus, {}, 0, 0, {}}),
    Screens("ScreenEndlessDevice", LinkTo("/dev/zero"), Bytes(kRed), Colours({{'a', 0, 0, 0x000000}})),
    Screens("ScreenReadFails", LinkTo("/proc/self/mem"), Bytes(kRed), Refused({"texture0.$c"})),
};

class HostileRender : public testing::TestWithParam<Row> {};

TEST_P(HostileRender, EndsAsExpected) {
  const Row& row = GetParam();
  Scratch input, output, program;
  Make(input.path() / "tessmora.ini", row.settings);
  Make(input.path() / "texture0.$c", row.screen0);
  Make(input.path() / "texture1.$c", row.screen1);
  const std::vector<FileSetup> setups = {row.settings, row.screen0, row.screen1};
  Seal(input.path(), setups);
  const auto before = Snapshot(input.path());

  // Permissions mean nothing to root, so those cases run as an ordinary user, from a copy of
  // the program that user may run.
  RunOptions run;
  run.asNobody = RunningAsRoot() && (NeedsPermissions(row.settings) || NeedsPermissions(row.screen0) ||
                                     NeedsPermissions(row.screen1));
  fs::path executable = QM_RENDER_PROGRAM;
  if (run.asNobody) {
    fs::copy_file(executable, program.path() / "quillmesh-render");
    executable = program.path() / "quillmesh-render";
    fs::permissions(executable, fs::perms::all);
  }
  const std::string prefix = (output.path() / "out").string();
  run.arguments = {executable.string()};
  run.arguments.insert(run.arguments.end(), row.options.begin(), row.options.end());
  run.arguments.insert(run.arguments.end(), {"--output", prefix, input.path().string()});
  run.deadline = std::chrono::seconds(row.expect.maxMiB > 1024 ? 240 : 30);
  const RunOutcome outcome = RunToEnd(run);
  const std::string described = outcome.Describe();
  std::printf("[ memory   ] %s: peak %ld MiB\n", row.name, outcome.maxRssKiB / 1024);

  ASSERT_FALSE(outcome.Crashed()) << described;
  if (row.expect.status == kAnyStatus) {
    EXPECT_TRUE(outcome.status == 0 || outcome.status == 1) << described;
  } else {
    EXPECT_EQ(outcome.status, row.expect.status) << described;
  }
  for (const std::string& message : row.expect.messages) {
    EXPECT_NE(outcome.err.find(message), std::string::npos) << "no \"" << message << "\" in\n" << described;
  }
  EXPECT_LE(outcome.maxRssKiB / 1024, row.expect.maxMiB) << described;
  EXPECT_EQ(Snapshot(input.path()), before) << "the input folder changed";

  const std::vector<std::string> written = EntryNames(output.path());
  if (outcome.status != 0) {
    EXPECT_TRUE(written.empty()) << "a failed run left " << written.size() << " files, the first " << written.front();
    return;
  }
  ASSERT_EQ(written, (std::vector<std::string>{"out-a.png", "out-b.png", "out-mix.png"})) << described;
  for (const std::string& name : written) {
    RgbImage picture;
    std::string error;
    ASSERT_TRUE(ReadPngPicture((output.path() / name).string(), &picture, &error)) << error;
    if (row.expect.width != 0) {
      EXPECT_EQ(picture.width, row.expect.width) << name;
      EXPECT_EQ(picture.height, row.expect.height) << name;
    }
  }
  for (const Probe& probe : row.expect.probes) {
    RgbImage picture;
    std::string error;
    ASSERT_TRUE(ReadPngPicture(prefix + "-" + probe.file + ".png", &picture, &error)) << error;
    ASSERT_LT(probe.x, picture.width);
    ASSERT_LT(probe.y, picture.height);
    EXPECT_EQ(qmtest::RgbAt(picture, probe.x, probe.y), probe.rgb)
        << std::hex << "picture " << probe.file << " at (" << std::dec << probe.x << ", " << probe.y << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HostileRender, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace hostile
