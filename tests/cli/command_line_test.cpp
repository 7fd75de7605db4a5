#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

auto Fields(const ViewerSettings& s) {
  return std::tuple(s.width, s.height, s.frequency, s.texturemode, s.filter, s.blinkmode, s.gamma_bright_on,
                    s.gamma_bright_off, s.hold, s.phase_guard, s.window, s.aspect, s.recover, s.border, s.cadence);
}

struct GoodCase {
  Program program;
  std::vector<std::string> arguments;
  void (*expect)(CommandLine&);  // what the arguments change from the defaults
};

constexpr Program kViewer = Program::Viewer;
constexpr Program kRender = Program::Render;

const GoodCase kGoodCases[] = {
    {kViewer, {}, [](CommandLine&) {}},
    {kViewer, {"-h"}, [](CommandLine& c) { c.help = true; }},
    {kViewer, {"--help"}, [](CommandLine& c) { c.help = true; }},
    {kViewer, {"-V"}, [](CommandLine& c) { c.version = true; }},
    {kRender, {"--version"}, [](CommandLine& c) { c.version = true; }},
    {kViewer, {"-hV"}, [](CommandLine& c) { c.help = c.version = true; }},
    {kViewer, {"--mode", "1024x768"}, [](CommandLine& c) { c.overrides.width = 1024, c.overrides.height = 768; }},
    {kViewer, {"--mode=640X480@75"},
     [](CommandLine& c) { c.overrides.width = 640, c.overrides.height = 480, c.overrides.frequency = 75; }},
    {kRender, {"--mode", "65535x1@255"},
     [](CommandLine& c) { c.overrides.width = 65535, c.overrides.height = 1, c.overrides.frequency = 255; }},
    {kViewer, {"--mode", "desktop"}, [](CommandLine& c) { c.overrides.desktopMode = true; }},
    {kViewer, {"--mode=800x600", "--mode=desktop"}, [](CommandLine& c) { c.overrides.desktopMode = true; }},
    {kRender, {"--mode=desktop", "--mode=800x600"},
     [](CommandLine& c) { c.overrides.width = 800, c.overrides.height = 600; }},
    {kViewer, {"--scale", "3"}, [](CommandLine& c) { c.overrides.texturemode = 3; }},
    {kRender, {"--scale=255"}, [](CommandLine& c) { c.overrides.texturemode = 255; }},
    {kViewer, {"--filter", "0"}, [](CommandLine& c) { c.overrides.filter = 0; }},
    {kViewer, {"--filter=2"}, [](CommandLine& c) { c.overrides.filter = 2; }},
    {kViewer, {"--blink", "1"}, [](CommandLine& c) { c.overrides.blinkmode = 1; }},
    {kViewer, {"--bright-on", "0", "--bright-off=255"},
     [](CommandLine& c) { c.overrides.gamma_bright_on = 0, c.overrides.gamma_bright_off = 255; }},
    {kViewer, {"--hold", "2"}, [](CommandLine& c) { c.overrides.hold = 2; }},
    {kViewer, {"--cadence", "lcd"}, [](CommandLine& c) { c.overrides.cadence = 1; }},
    {kViewer, {"--palette=pulsar"}, [](CommandLine& c) { c.overrides.palette = 2; }},
    {kRender, {"--palette", "linear", "--flicker-map", "--flicker-score"}, [](CommandLine& c) {
       c.overrides.palette = 0;
       c.flickerMap = c.flickerScore = true;
     }},
    {kRender, {"--cadence=designed"}, [](CommandLine& c) { c.overrides.cadence = 0; }},
    {kViewer, {"--phase-guard", "0"}, [](CommandLine& c) { c.overrides.phase_guard = 0; }},
    {kViewer, {"--phase-guard=65535"}, [](CommandLine& c) { c.overrides.phase_guard = 65535; }},
    {kViewer, {"--window", "--aspect", "--recover", "--border"},
     [](CommandLine& c) {
       c.overrides.window = 1, c.overrides.aspect = 1, c.overrides.recover = 1, c.overrides.border = 1;
     }},
    {kViewer, {"--pair", "--stats"}, [](CommandLine& c) { c.pair = c.stats = true; }},
    // The last of two values wins, as a later line of a settings file would not; GNU tools agree.
    {kViewer, {"--scale", "2", "--scale", "4"}, [](CommandLine& c) { c.overrides.texturemode = 4; }},
    {kViewer, {"a.scr", "--scale", "2", "b.scr"},
     [](CommandLine& c) { c.files = {"a.scr", "b.scr"}, c.overrides.texturemode = 2; }},
    {kViewer, {"-", "x"}, [](CommandLine& c) { c.files = {"-", "x"}; }},
    {kViewer, {"--", "--help", "-h"}, [](CommandLine& c) { c.files = {"--help", "-h"}; }},
    {kRender, {"-o", "out/x"}, [](CommandLine& c) { c.prefix = "out/x"; }},
    {kRender, {"--output", "out/x"}, [](CommandLine& c) { c.prefix = "out/x"; }},
    {kRender, {"--output=out/x"}, [](CommandLine& c) { c.prefix = "out/x"; }},
    {kRender, {"-oout/x"}, [](CommandLine& c) { c.prefix = "out/x"; }},
    {kRender, {"-po", "out/"}, [](CommandLine& c) { c.pictures = true, c.prefix = "out/"; }},
    {kRender, {"-pz3"}, [](CommandLine& c) { c.pictures = true, c.zoom = 3; }},
    {kRender, {"-p", "dir"}, [](CommandLine& c) { c.pictures = true, c.files = {"dir"}; }},
    {kRender, {"--pictures"}, [](CommandLine& c) { c.pictures = true; }},
    {kRender, {"-z", "16"}, [](CommandLine& c) { c.zoom = 16; }},
    {kRender, {"--zoom=1"}, [](CommandLine& c) { c.zoom = 1; }},
    {kRender, {"-j", "1024"}, [](CommandLine& c) { c.jobs = 1024; }},
    {kRender, {"-pj3"}, [](CommandLine& c) { c.pictures = true, c.jobs = 3; }},
    {kRender, {"--plain-mix"}, [](CommandLine& c) { c.plainMix = true; }},
    {kRender, {"--animation", "flicker.png"}, [](CommandLine& c) { c.animation = "flicker.png"; }},
    {kRender, {"--", "-odd-folder"}, [](CommandLine& c) { c.files = {"-odd-folder"}; }},
    {kRender, {"a", "-p", "b"}, [](CommandLine& c) { c.files = {"a", "b"}, c.pictures = true; }},
};

TEST(ParseCommandLine, AcceptsEveryOptionInEveryGnuSpelling) {
  for (const GoodCase& c : kGoodCases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    CommandLine expected;
    c.expect(expected);
    CommandLine parsed;
    parsed.zoom = 99;
    parsed.files = {"stale"};
    std::string error = "untouched";
    ASSERT_TRUE(ParseCommandLine(c.program, c.arguments, &parsed, &error)) << error;
    EXPECT_EQ(parsed, expected);
    EXPECT_EQ(error, "untouched");
  }
}

struct BadCase {
  Program program;
  std::vector<std::string> arguments;
  const char* message;
};

const BadCase kBadCases[] = {
    {kViewer, {"--frobnicate"}, "unknown option --frobnicate (see --help)"},
    {kViewer, {"-x"}, "unknown option -x (see --help)"},
    {kRender, {"-px"}, "unknown option -x (see --help)"},
    {kRender, {"-s", "2"}, "unknown option -s (see --help)"},
    {kViewer, {"--hel"}, "unknown option --hel (see --help)"},
    {kViewer, {"--help=yes"}, "option --help takes no value"},
    {kRender, {"--pictures=yes"}, "option --pictures takes no value"},
    {kViewer, {"--window=0"}, "option --window takes no value"},
    {kViewer, {"-o", "x"}, "option -o is for quillmesh-render only (see --help)"},
    {kViewer, {"--zoom", "2"}, "option --zoom is for quillmesh-render only (see --help)"},
    {kViewer, {"--animation=a.png"}, "option --animation is for quillmesh-render only (see --help)"},
    {kRender, {"--stats"}, "option --stats is for the viewer only (see --help)"},
    {kViewer, {""}, "an empty FILE argument names no file"},
    {kRender, {"--", ""}, "an empty FILE argument names no file"},
    {kViewer, {"--mode"},
     "option --mode needs WIDTHxHEIGHT or WIDTHxHEIGHT@HZ, sizes from 1 to 65535 and HZ from 1 to 255 (e.g. "
     "1024x768@60), or desktop"},
    {kViewer, {"--mode", "800"},
     "option --mode needs WIDTHxHEIGHT or WIDTHxHEIGHT@HZ, sizes from 1 to 65535 and HZ from 1 to 255 (e.g. "
     "1024x768@60), or desktop, not \"800\""},
    {kViewer, {"--mode=0x600"},
     "option --mode needs WIDTHxHEIGHT or WIDTHxHEIGHT@HZ, sizes from 1 to 65535 and HZ from 1 to 255 (e.g. "
     "1024x768@60), or desktop, not \"0x600\""},
    {kViewer, {"--mode=800x65536"},
     "option --mode needs WIDTHxHEIGHT or WIDTHxHEIGHT@HZ, sizes from 1 to 65535 and HZ from 1 to 255 (e.g. "
     "1024x768@60), or desktop, not \"800x65536\""},
    {kViewer, {"--mode=800x600@"},
     "option --mode needs WIDTHxHEIGHT or WIDTHxHEIGHT@HZ, sizes from 1 to 65535 and HZ from 1 to 255 (e.g. "
     "1024x768@60), or desktop, not \"800x600@\""},
    {kViewer, {"--mode=800x600@256"},
     "option --mode needs WIDTHxHEIGHT or WIDTHxHEIGHT@HZ, sizes from 1 to 65535 and HZ from 1 to 255 (e.g. "
     "1024x768@60), or desktop, not \"800x600@256\""},
    {kViewer, {"--mode=800x600x2"},
     "option --mode needs WIDTHxHEIGHT or WIDTHxHEIGHT@HZ, sizes from 1 to 65535 and HZ from 1 to 255 (e.g. "
     "1024x768@60), or desktop, not \"800x600x2\""},
    {kViewer, {"--mode= 800x600"},
     "option --mode needs WIDTHxHEIGHT or WIDTHxHEIGHT@HZ, sizes from 1 to 65535 and HZ from 1 to 255 (e.g. "
     "1024x768@60), or desktop, not \" 800x600\""},
    {kViewer, {"--scale", "0"}, "option --scale needs a whole number from 1 to 255, not \"0\""},
    {kViewer, {"--scale=256"}, "option --scale needs a whole number from 1 to 255, not \"256\""},
    {kViewer, {"--scale=$1F"}, "option --scale needs a whole number from 1 to 255, not \"$1F\""},
    {kViewer, {"--scale=-1"}, "option --scale needs a whole number from 1 to 255, not \"-1\""},
    {kViewer, {"--scale=+2"}, "option --scale needs a whole number from 1 to 255, not \"+2\""},
    {kViewer, {"--scale=99999999999"}, "option --scale needs a whole number from 1 to 255, not \"99999999999\""},
    {kViewer, {"--scale="}, "option --scale needs a whole number from 1 to 255, not \"\""},
    {kViewer, {"--filter", "3"}, "option --filter needs 0, 1 or 2, not \"3\""},
    {kViewer, {"--blink", "1.0"}, "option --blink needs 0, 1 or 2, not \"1.0\""},
    {kViewer, {"--bright-on", "256"}, "option --bright-on needs a whole number from 0 to 255, not \"256\""},
    {kViewer, {"--bright-off"}, "option --bright-off needs a whole number from 0 to 255"},
    {kViewer, {"--hold", "0"}, "option --hold needs a whole number from 1 to 255, not \"0\""},
    {kViewer, {"--cadence", "LCD"}, "option --cadence needs designed or lcd, not \"LCD\""},
    {kViewer, {"--palette", "sRGB"}, "option --palette needs linear, srgb, pulsar or alone, not \"sRGB\""},
    {kViewer, {"--flicker-map"}, "option --flicker-map is for quillmesh-render only (see --help)"},
    {kViewer, {"--phase-guard", "65536"},
     "option --phase-guard needs a whole number of seconds from 0 to 65535, not \"65536\""},
    {kRender, {"-o"}, "option -o needs a file name prefix"},
    {kRender, {"--output="}, "option --output needs a file name prefix, not \"\""},
    {kRender, {"-z", "0"}, "option -z needs a whole number from 1 to 16, not \"0\""},
    {kRender, {"--zoom", "17"}, "option --zoom needs a whole number from 1 to 16, not \"17\""},
    {kRender, {"--jobs=0"}, "option --jobs needs a whole number of threads from 1 to 1024, not \"0\""},
    {kViewer, {"-j", "2"}, "option -j is for quillmesh-render only (see --help)"},
    {kRender, {"-z2x"}, "option -z needs a whole number from 1 to 16, not \"2x\""},
    {kRender, {"--zoom"}, "option --zoom needs a whole number from 1 to 16"},
    {kRender, {"--animation="}, "option --animation needs a file name, not \"\""},
};

TEST(ParseCommandLine, RefusesMalformedCommandLinesNamingTheOptionAndWhatItNeeds) {
  for (const BadCase& c : kBadCases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    CommandLine parsed;
    parsed.prefix = "untouched";
    std::string error;
    EXPECT_FALSE(ParseCommandLine(c.program, c.arguments, &parsed, &error));
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(parsed.prefix, "untouched");
  }
}

TEST(ApplyOverrides, WritesExactlyTheValuesGiven) {
  ViewerSettings settings;
  settings.width = 1;
  settings.blinkmode = 7;
  settings.window = 0;
  const ViewerSettings before = settings;
  ApplyOverrides({}, &settings);
  EXPECT_EQ(Fields(settings), Fields(before)) << "nothing given, nothing changed";

  CommandLine line;
  std::string error;
  ASSERT_TRUE(ParseCommandLine(kViewer,
                               {"--mode=1024x768@75", "--scale=3", "--filter=1", "--blink=2", "--bright-on=200",
                                "--bright-off=100", "--hold=2", "--phase-guard=30", "--window", "--aspect",
                                "--recover", "--border", "--cadence=lcd", "--palette=srgb"},
                               &line, &error))
      << error;
  ApplyOverrides(line.overrides, &settings);
  EXPECT_EQ(settings.width, 1024);
  EXPECT_EQ(settings.height, 768);
  EXPECT_EQ(settings.frequency, 75);
  EXPECT_EQ(settings.texturemode, 3);
  EXPECT_EQ(settings.filter, 1);
  EXPECT_EQ(settings.blinkmode, 2);
  EXPECT_EQ(settings.gamma_bright_on, 200);
  EXPECT_EQ(settings.gamma_bright_off, 100);
  EXPECT_EQ(settings.hold, 2);
  EXPECT_EQ(settings.phase_guard, 30);
  EXPECT_EQ(settings.window, 1);
  EXPECT_EQ(settings.aspect, 1);
  EXPECT_EQ(settings.recover, 1);
  EXPECT_EQ(settings.border, 1);
  EXPECT_EQ(settings.cadence, 1);
  EXPECT_EQ(settings.palette, 1);

  // A mode without a rate keeps the file's rate.
  ViewerSettings keptRate;
  keptRate.frequency = 50;
  ASSERT_TRUE(ParseCommandLine(kViewer, {"--mode=640x480"}, &line, &error));
  ApplyOverrides(line.overrides, &keptRate);
  EXPECT_EQ(keptRate.width, 640);
  EXPECT_EQ(keptRate.frequency, 50);
}

TEST(HelpText, ListsEveryOptionOfItsProgramAndTheViewersKeys) {
  const std::vector<std::string> shared = {
      "--mode WxH[@HZ]", "--scale N", "--filter 0|1|2", "--blink 0|1|2", "--bright-on V", "--bright-off V",
      "--hold K",        "--phase-guard S", "--cadence lcd", "--palette NAME", "--window", "--aspect", "--recover", "--border", "--pair",
      "-h, --help",      "-V, --version", "tessmora.ini", "texture0.$c", "texture1.$c", "Exit status",
      ".scr", ".img", ".mg1", ".trd", ".scl", ".tap", ".zip"};
  const std::string viewer = HelpText(kViewer);
  const std::string render = HelpText(kRender);
  for (const std::string& word : shared) {
    EXPECT_NE(viewer.find(word), std::string::npos) << word;
    EXPECT_NE(render.find(word), std::string::npos) << word;
  }
  for (const char* word : {"Usage: quillmesh [OPTION]... [FILE]...", "--stats", "Esc", "PageDown", "PageUp", "Space",
                           "Backspace", "Tab", "1, 2", "  0  ", "  F  ", "  L  ", "  M  ", "F11"})
    EXPECT_NE(viewer.find(word), std::string::npos) << word;
  for (const char* word : {"Usage: quillmesh-render [OPTION]... [FOLDER]", "-o, --output PREFIX", "-p, --pictures",
                           "-z, --zoom K", "--plain-mix", "--animation FILE", "PREFIX-a.png", "PREFIX-b.png",
                           "PREFIX-mix.png", "PREFIX-1-a.png", "--flicker-map", "PREFIX-flicker.png",
                           "--flicker-score"})
    EXPECT_NE(render.find(word), std::string::npos) << word;
  for (const char* word : {"--output", "--pictures", "--zoom", "--plain-mix", "--animation", "--flicker", "--jobs"})
    EXPECT_EQ(viewer.find(word), std::string::npos) << word;
  EXPECT_EQ(render.find("--stats"), std::string::npos);
  for (const std::string* text : {&viewer, &render}) {
    std::size_t start = 0;
    for (std::size_t end; (end = text->find('\n', start)) != std::string::npos; start = end + 1)
      EXPECT_LE(end - start, 100u) << text->substr(start, end - start);
    EXPECT_EQ(start, text->size()) << "the text ends with its last line";
  }
}

TEST(HelpText, StatesTheDefaultOfEverySettingAndTheDesktopMode) {
  const ViewerSettings defaults;
  const std::string modes = "default " + std::to_string(defaults.width) + "x" + std::to_string(defaults.height) + "@" +
                            std::to_string(defaults.frequency);
  for (const Program program : {kViewer, kRender}) {
    const std::string help = HelpText(program);
    const std::vector<std::string> statements = {
         modes, "--mode desktop", "texels, 1 to 255 (default " + std::to_string(defaults.texturemode) + ")",
          std::string("nearest pixel; the default"), std::string("one screen (the default)"),
          "(default " + std::to_string(defaults.gamma_bright_on) + ")",
          "(default " + std::to_string(defaults.gamma_bright_off) + ")",
          "K refreshes, 1 to 255 (default " + std::to_string(defaults.hold) + ")", std::string("0, the default, is off"),
          std::string("mixed in light; the default"), std::string("the default, designed"),
          std::string("window, aspect, recover and border are 0 by default")};
    for (const std::string& stated : statements)
      EXPECT_NE(help.find(stated), std::string::npos) << stated;
  }
  EXPECT_NE(HelpText(kViewer).find("shown on the display's current mode"), std::string::npos);
}

TEST(VersionText, NamesTheProgramOnOneLine) {
  EXPECT_EQ(VersionText(kViewer).rfind("quillmesh 0.", 0), 0u) << VersionText(kViewer);
  EXPECT_EQ(VersionText(kRender).rfind("quillmesh-render 0.", 0), 0u) << VersionText(kRender);
  EXPECT_EQ(VersionText(kViewer).find('\n'), VersionText(kViewer).size() - 1);
}

}  // namespace
