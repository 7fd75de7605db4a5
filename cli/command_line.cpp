#include "cli/command_line.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "screen/cadence.h"
#include "screen/palette.h"

namespace {

enum class For { Both, Viewer, Render };

// An option's value, checked; false when the text is not one the option takes.
using Apply = bool (*)(const std::string& value, CommandLine* line);

struct Option {
  const char* name;      // the long name, without "--"
  char letter;           // the short name, 0 for none
  For program;
  const char* needs;     // what the value must be, for messages; nullptr: the option takes none
  Apply apply;
};

bool Whole(const std::string& text, std::uint32_t lowest, std::uint32_t highest, std::uint32_t* value) {
  std::uint32_t parsed = 0;
  const char* end = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(text.data(), end, parsed);
  if (text.empty() || failure != std::errc{} || stop != end || parsed < lowest || parsed > highest) return false;
  *value = parsed;
  return true;
}

template <class Field>
bool Into(const std::string& text, std::uint32_t lowest, std::uint32_t highest, std::optional<Field>* field) {
  std::uint32_t value = 0;
  if (!Whole(text, lowest, highest, &value)) return false;
  *field = static_cast<Field>(value);
  return true;
}

// One of names, exactly; the field gets its place in the list.
template <std::size_t kCount>
bool Named(const std::string& text, const std::array<std::string_view, kCount>& names,
           std::optional<std::uint8_t>* field) {
  for (std::size_t i = 0; i < kCount; ++i) {
    if (text == names[i]) {
      *field = static_cast<std::uint8_t>(i);
      return true;
    }
  }
  return false;
}

bool On(std::optional<std::uint8_t>* field) {
  *field = std::uint8_t{1};
  return true;
}

bool Mode(const std::string& text, CommandLine* line) {
  if (text == "desktop") {
    line->overrides.width.reset();
    line->overrides.height.reset();
    line->overrides.frequency.reset();
    line->overrides.desktopMode = true;
    return true;
  }
  const std::size_t by = text.find_first_of("xX");
  if (by == std::string::npos) return false;
  const std::size_t at = text.find('@', by);
  std::uint32_t width = 0, height = 0, hz = 0;
  if (!Whole(text.substr(0, by), 1, 0xFFFF, &width)) return false;
  if (!Whole(text.substr(by + 1, at == std::string::npos ? std::string::npos : at - by - 1), 1, 0xFFFF, &height))
    return false;
  if (at != std::string::npos && !Whole(text.substr(at + 1), 1, 0xFF, &hz)) return false;
  line->overrides.width = static_cast<std::uint16_t>(width);
  line->overrides.height = static_cast<std::uint16_t>(height);
  if (at != std::string::npos) line->overrides.frequency = static_cast<std::uint8_t>(hz);
  line->overrides.desktopMode = false;
  return true;
}

const Option kOptions[] = {
    {"help", 'h', For::Both, nullptr, [](const std::string&, CommandLine* l) { return l->help = true; }},
    {"version", 'V', For::Both, nullptr, [](const std::string&, CommandLine* l) { return l->version = true; }},
    {"mode", 0, For::Both,
     "WIDTHxHEIGHT or WIDTHxHEIGHT@HZ, sizes from 1 to 65535 and HZ from 1 to 255 (e.g. 1024x768@60), or "
     "desktop", Mode},
    {"scale", 0, For::Both, "a whole number from 1 to 255",
     [](const std::string& v, CommandLine* l) { return Into(v, 1, 255, &l->overrides.texturemode); }},
    {"filter", 0, For::Both, "0, 1 or 2",
     [](const std::string& v, CommandLine* l) { return Into(v, 0, 2, &l->overrides.filter); }},
    {"blink", 0, For::Both, "0, 1 or 2",
     [](const std::string& v, CommandLine* l) { return Into(v, 0, 2, &l->overrides.blinkmode); }},
    {"bright-on", 0, For::Both, "a whole number from 0 to 255",
     [](const std::string& v, CommandLine* l) { return Into(v, 0, 255, &l->overrides.gamma_bright_on); }},
    {"bright-off", 0, For::Both, "a whole number from 0 to 255",
     [](const std::string& v, CommandLine* l) { return Into(v, 0, 255, &l->overrides.gamma_bright_off); }},
    {"hold", 0, For::Both, "a whole number from 1 to 255",
     [](const std::string& v, CommandLine* l) { return Into(v, 1, 255, &l->overrides.hold); }},
    {"phase-guard", 0, For::Both, "a whole number of seconds from 0 to 65535",
     [](const std::string& v, CommandLine* l) { return Into(v, 0, 0xFFFF, &l->overrides.phase_guard); }},
    {"palette", 0, For::Both, "linear, srgb, pulsar or alone",
     [](const std::string& v, CommandLine* l) { return Named(v, kPaletteNames, &l->overrides.palette); }},
    {"cadence", 0, For::Both, "designed or lcd",
     [](const std::string& v, CommandLine* l) { return Named(v, kCadenceNames, &l->overrides.cadence); }},
    {"window", 0, For::Both, nullptr, [](const std::string&, CommandLine* l) { return On(&l->overrides.window); }},
    {"aspect", 0, For::Both, nullptr, [](const std::string&, CommandLine* l) { return On(&l->overrides.aspect); }},
    {"recover", 0, For::Both, nullptr, [](const std::string&, CommandLine* l) { return On(&l->overrides.recover); }},
    {"border", 0, For::Both, nullptr, [](const std::string&, CommandLine* l) { return On(&l->overrides.border); }},
    {"pair", 0, For::Both, nullptr, [](const std::string&, CommandLine* l) { return l->pair = true; }},
    {"stats", 0, For::Viewer, nullptr, [](const std::string&, CommandLine* l) { return l->stats = true; }},
    {"output", 'o', For::Render, "a file name prefix",
     [](const std::string& v, CommandLine* l) {
       if (v.empty()) return false;
       l->prefix = v;
       return true;
     }},
    {"pictures", 'p', For::Render, nullptr, [](const std::string&, CommandLine* l) { return l->pictures = true; }},
    {"plain-mix", 0, For::Render, nullptr, [](const std::string&, CommandLine* l) { return l->plainMix = true; }},
    {"zoom", 'z', For::Render, "a whole number from 1 to 16",
     [](const std::string& v, CommandLine* l) {
       std::uint32_t zoom = 0;
       if (!Whole(v, 1, kMaxZoom, &zoom)) return false;
       l->zoom = static_cast<int>(zoom);
       return true;
     }},
    {"jobs", 'j', For::Render, "a whole number of threads from 1 to 1024",
     [](const std::string& v, CommandLine* l) {
       std::uint32_t jobs = 0;
       if (!Whole(v, 1, kMaxJobs, &jobs)) return false;
       l->jobs = static_cast<int>(jobs);
       return true;
     }},
    {"flicker-map", 0, For::Render, nullptr, [](const std::string&, CommandLine* l) { return l->flickerMap = true; }},
    {"flicker-score", 0, For::Render, nullptr,
     [](const std::string&, CommandLine* l) { return l->flickerScore = true; }},
    {"sheet", 0, For::Render, nullptr, [](const std::string&, CommandLine* l) { return l->sheet = true; }},
    {"thumbnail", 0, For::Render, "a size in pixels from 1 to 4096",
     [](const std::string& v, CommandLine* l) {
       std::uint32_t size = 0;
       if (!Whole(v, 1, kMaxThumbnail, &size)) return false;
       l->thumbnail = static_cast<int>(size);
       return true;
     }},
    {"animation", 0, For::Render, "a file name",
     [](const std::string& v, CommandLine* l) {
       if (v.empty()) return false;
       l->animation = v;
       return true;
     }},
};

const Option* Find(const std::string& name, char letter) {
  for (const Option& option : kOptions) {
    if (letter != 0 ? option.letter == letter : name == option.name) return &option;
  }
  return nullptr;
}

bool Offered(const Option& option, Program program) {
  return option.program == For::Both || (option.program == For::Viewer) == (program == Program::Viewer);
}

// The parser's walk over the arguments, with the message of the first fault.
class Parser {
 public:
  Parser(Program program, const std::vector<std::string>& arguments) : program_(program), arguments_(arguments) {}

  bool Run(CommandLine* parsed, std::string* error) {
    bool onlyFiles = false;
    for (next_ = 0; next_ < arguments_.size();) {
      const std::string& argument = arguments_[next_++];
      bool ok = true;
      if (onlyFiles || argument.size() < 2 || argument[0] != '-') {
        ok = File(argument);
      } else if (argument == "--") {
        onlyFiles = true;
      } else if (argument[1] == '-') {
        ok = Long(argument);
      } else {
        ok = Shorts(argument);
      }
      if (!ok) {
        *error = error_;
        return false;
      }
    }
    *parsed = line_;
    return true;
  }

 private:
  bool File(const std::string& argument) {
    if (argument.empty()) return Fail("an empty FILE argument names no file");
    line_.files.push_back(argument);
    return true;
  }

  bool Long(const std::string& argument) {
    const std::size_t equals = argument.find('=');
    const std::string spelt = argument.substr(0, equals);
    const Option* option = Find(spelt.substr(2), 0);
    if (!Known(option, spelt)) return false;
    if (equals != std::string::npos) {
      if (option->needs == nullptr) return Fail("option " + spelt + " takes no value");
      return Take(*option, spelt, argument.substr(equals + 1));
    }
    return TakeNext(*option, spelt);
  }

  // "-ph", "-pofile", "-po file": flags first, and the first option that takes a value takes the
  // rest of the argument, or else the next one.
  bool Shorts(const std::string& argument) {
    for (std::size_t at = 1; at < argument.size(); ++at) {
      const std::string spelt = std::string("-") + argument[at];
      const Option* option = Find("", argument[at]);
      if (!Known(option, spelt)) return false;
      if (option->needs == nullptr) {
        option->apply("", &line_);
        continue;
      }
      if (at + 1 < argument.size()) return Take(*option, spelt, argument.substr(at + 1));
      return TakeNext(*option, spelt);
    }
    return true;
  }

  bool Known(const Option* option, const std::string& spelt) {
    if (option == nullptr) return Fail("unknown option " + spelt + " (see --help)");
    if (!Offered(*option, program_))
      return Fail("option " + spelt + " is for " + (program_ == Program::Viewer ? "quillmesh-render" : "the viewer") +
                  " only (see --help)");
    return true;
  }

  bool TakeNext(const Option& option, const std::string& spelt) {
    if (option.needs == nullptr) return option.apply("", &line_);
    if (next_ >= arguments_.size()) return Fail("option " + spelt + " needs " + option.needs);
    return Take(option, spelt, arguments_[next_++]);
  }

  bool Take(const Option& option, const std::string& spelt, const std::string& value) {
    if (option.apply(value, &line_)) return true;
    return Fail("option " + spelt + " needs " + option.needs + ", not \"" + value + "\"");
  }

  bool Fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  Program program_;
  const std::vector<std::string>& arguments_;
  std::size_t next_ = 0;
  CommandLine line_;
  std::string error_;
};

template <class Field>
void Override(const std::optional<Field>& value, Field* field) {
  if (value) *field = *value;
}

const char* Name(Program program) { return program == Program::Viewer ? "quillmesh" : "quillmesh-render"; }

constexpr const char* kFileKinds =
    "Each FILE is a picture file, a single screen, a container or a folder, known by its\n"
    "extension, then by its content, then by its size:\n"
    "  .scr                  a 6912-byte screen: bitmap, then attributes\n"
    "  .$c, .$b, any .$?     a Hobeta file around a screen or a two-screen picture\n"
    "  .img                  a 13824-byte two-screen picture: screen 0, then screen 1\n"
    "  .mg1 .mg2 .mg4 .mg8   MGH multicolour pictures (attribute cells 1, 2, 4 or 8 lines high)\n"
    "  .trd .scl .tap .zip   TR-DOS disk images, SCL archives, tapes and zip files holding them\n"
    "  a folder              its picture files and containers, in name order\n"
    "Exactly two single screens and nothing else make one pair (screen 0, screen 1); in any\n"
    "other list a single screen is a picture of its own, shown as a pair with itself, unless\n"
    "--pair pairs consecutive ones. A file that holds no picture is skipped with a note on\n"
    "standard error.\n";

constexpr const char* kOverrides =
    "The settings file tessmora.ini beside the executable is read first (a missing file or key\n"
    "means the default); these options win over it for this run:\n"
    "      --mode WxH[@HZ]   width, height and refresh rate of the display mode (e.g. 1024x768@60;\n"
    "                        default 800x600@60); without @HZ the file's rate stays\n"
    "      --mode desktop    the mode the display shows now, without a mode switch\n"
    "      --scale N         texturemode: each screen pixel as N x N texels, 1 to 255 (default 1)\n"
    "      --filter 0|1|2    filter: 0 none (nearest pixel; the default), 1 linear, 2 anisotropic\n"
    "      --blink 0|1|2     blinkmode: 0 each picture is one screen (the default), 1 every other\n"
    "                        line from the other screen, 2 every other pair of lines\n"
    "      --bright-on V     gamma_bright_on: the level of BRIGHT colours, 0 to 255 (default 225)\n"
    "      --bright-off V    gamma_bright_off: the level of normal colours, 0 to 255 (default 216)\n"
    "      --hold K          hold: each screen stays for K refreshes, 1 to 255 (default 1)\n"
    "      --phase-guard S   phase_guard: one extra refresh every S seconds against LCD ghosts;\n"
    "                        0, the default, is off\n"
    "      --palette NAME    palette: the levels screens and mix are shown in: linear (the levels\n"
    "                        above, mixed in light; the default), srgb, pulsar or alone (published\n"
    "                        tables)\n"
    "      --cadence lcd     cadence: hold and phase guard chosen from the display's rate for an\n"
    "                        LCD panel (an even hold from 100 Hz up); the default, designed, keeps\n"
    "                        them as set\n"
    "      --window          window=1: an ordinary desktop window instead of the whole display\n"
    "      --aspect          aspect=1: one whole scale in both directions, square pixels\n"
    "      --recover         recover=1: the picture comes back after the display was lost\n"
    "      --border          border=1: the margins in each screen's border colour, where a file\n"
    "                        carries one (MGH)\n"
    "                        (window, aspect, recover and border are 0 by default)\n"
    "Values are whole decimal numbers; one out of range is an error.\n";

}  // namespace

bool ParseCommandLine(Program program, const std::vector<std::string>& arguments, CommandLine* parsed,
                      std::string* error) {
  return Parser(program, arguments).Run(parsed, error);
}

void ApplyOverrides(const SettingOverrides& overrides, ViewerSettings* settings) {
  Override(overrides.width, &settings->width);
  Override(overrides.height, &settings->height);
  Override(overrides.frequency, &settings->frequency);
  Override(overrides.texturemode, &settings->texturemode);
  Override(overrides.filter, &settings->filter);
  Override(overrides.blinkmode, &settings->blinkmode);
  Override(overrides.gamma_bright_on, &settings->gamma_bright_on);
  Override(overrides.gamma_bright_off, &settings->gamma_bright_off);
  Override(overrides.hold, &settings->hold);
  Override(overrides.phase_guard, &settings->phase_guard);
  Override(overrides.window, &settings->window);
  Override(overrides.aspect, &settings->aspect);
  Override(overrides.recover, &settings->recover);
  Override(overrides.border, &settings->border);
  Override(overrides.palette, &settings->palette);
  Override(overrides.cadence, &settings->cadence);
}

std::string VersionText(Program program) { return std::string(Name(program)) + " " + QM_VERSION + "\n"; }

std::string HelpText(Program program) {
  if (program == Program::Viewer) {
    return std::string(
               "Usage: quillmesh [OPTION]... [FILE]...\n"
               "Shows a pair of ZX Spectrum screens on the whole display, one on each refresh, so that\n"
               "the eye mixes their colours.\n"
               "\n"
               "Without FILE, the pair beside this executable is shown: texture0.$c and texture1.$c,\n"
               "each a Hobeta header and a screen. With FILEs, the first picture of their list is\n"
               "shown and the keys step through the list; on a display without the configured mode\n"
               "and without --mode, they are shown on the display's current mode, with a note on\n"
               "standard error.\n\n") +
           kFileKinds + "\n" + kOverrides +
           "\n"
           "Other options:\n"
           "      --pair            pair consecutive single screens of the list\n"
           "      --stats           the frame rate, missed and doubled refreshes and the longest\n"
           "                        interval on standard error, once a second\n"
           "  -h, --help            show this text and exit\n"
           "  -V, --version         show the version and exit\n"
           "\n"
           "Keys:\n"
           "  Esc                   end\n"
           "  PageDown, Space       the next picture of the list, from the last back to the first\n"
           "  PageUp, Backspace     the previous picture\n"
           "  Tab                   the alternation, or a steady picture of the mix\n"
           "  M                     the alternation, or the flicker map: orange where the screens'\n"
           "                        brightness swings visibly, blue where only their colour differs;\n"
           "                        the caption gives the share of pixels that flicker visibly\n"
           "  1, 2                  screen A alone, screen B alone\n"
           "  0                     back to the alternation\n"
           "  F                     the next filter: 0, 1, 2\n"
           "  L                     the next line mixing: 0, 1, 2\n"
           "  F11                   a window, or the whole display\n"
           "The caption shows the frame rate, then the picture's name and place in the list\n"
           "(e.g. \"FPS =  60.00  pic.img 3/17\").\n"
           "\n"
           "Exit status: 0 after Esc or a close, 1 when the viewer cannot start or no FILE holds a\n"
           "picture, 2 for a malformed command line.\n";
  }
  return std::string(
             "Usage: quillmesh-render [OPTION]... [FOLDER]\n"
             "  or:  quillmesh-render [OPTION]... FILE...\n"
             "  or:  quillmesh-render [OPTION]... --thumbnail SIZE INPUT OUTPUT\n"
             "Writes what the Quillmesh viewer shows, and the colours the eye sees, as PNG files,\n"
             "without a display.\n"
             "\n"
             "FOLDER holds tessmora.ini, texture0.$c and texture1.$c, read exactly as the viewer reads\n"
             "them from its own folder (a missing tessmora.ini or key means the default). Without\n"
             "FOLDER, the folder of this executable is used, where the build puts the sample pair.\n"
             "A single folder is always read that way; to render the pictures a folder holds, name\n"
             "them (FOLDER/*) or give more than one operand.\n"
             "\n"
             "With FILEs, the settings come from the folder of this executable, as for the viewer.\n\n") +
         kFileKinds +
         "One picture gives the three files below; several give three for each, named with the\n"
         "picture's place in the list: PREFIX-1-a.png, ... (the number padded to the same width).\n"
         "\n"
         "The pictures go through the viewer's own start-up and frame rendering on a display\n"
         "without a screen that offers exactly the configured mode; the first frame of picture A\n"
         "and the first of picture B (after \"hold\" refreshes) are written at the display size\n"
         "(\"width\" x \"height\"):\n"
         "  PREFIX-a.png    the first frame, picture A\n"
         "  PREFIX-b.png    the second frame, picture B\n"
         "  PREFIX-mix.png  A and B mixed as the eye mixes them when they alternate on every\n"
         "                  refresh: averaged in linear light (sRGB decoded, averaged, encoded)\n"
         "All three are 8-bit RGB and appear whole or not at all. Whether a real display offers\n"
         "the configured mode is not checked.\n"
         "\n" +
         kOverrides +
         "\n"
         "Options of the render tool:\n"
         "  -o, --output PREFIX   where to write: PREFIX-a.png, PREFIX-b.png, PREFIX-mix.png\n"
         "                        (default ./quillmesh); the folder must exist; a PREFIX ending\n"
         "                        in / is a folder, in which the files are named quillmesh-a.png, ...\n"
         "  -p, --pictures        write the two pictures as built into the textures, 256N x 192N\n"
         "                        for \"texturemode\" N, without the display's placement, scaling\n"
         "                        and filter\n"
         "  -z, --zoom K          enlarge every pixel of the written files to K x K (nearest\n"
         "                        neighbour), K from 1 to 16 (default 1); at most 8192 x 8192\n"
         "                        pixels are written\n"
         "      --plain-mix       mix by the plain average of the stored 8-bit values, as most\n"
         "                        image tools do, instead of in linear light (it looks darker)\n"
         "      --animation FILE  also write FILE, an animated PNG of one whole cycle of what the\n"
         "                        viewer presents: A, then B, each for \"hold\" refreshes of\n"
         "                        1/\"frequency\" s, looping forever; viewers that do not animate\n"
         "                        PNG files show A; with several pictures, numbered as the\n"
         "                        other files, before the extension (FILE-1.png, ...)\n"
         "  -j, --jobs N          encode the files on N threads (default: one per core); they\n"
         "                        are still written whole, in the order of the list\n"
         "      --flicker-map     also write PREFIX-flicker.png, where the pictures flicker: orange\n"
         "                        where the brightness swings visibly, brighter with the swing,\n"
         "                        blue where only the colour differs, the mix dimmed elsewhere\n"
         "      --sheet           also write PREFIX-sheet.png: A, B, the mix and the flicker map\n"
         "                        side by side at the same scale, each labelled, under the\n"
         "                        picture's name\n"
         "      --flicker-score   print NAME, visible %, mean swing and colour-only % of each\n"
         "                        picture, tab-separated, one line each, on standard output; no\n"
         "                        file is written unless --flicker-map, --sheet or --animation\n"
         "                        asks for files, whose list then goes to standard error\n"
         "      --pair            pair consecutive single screens of the list\n"
         "      --thumbnail SIZE  write only OUTPUT, a PNG preview of the first picture of INPUT\n"
         "                        as the eye sees it (its screens mixed in linear light), at\n"
         "                        most SIZE x SIZE (1 to 4096): enlarged by a whole multiple\n"
         "                        where one fits, else filtered down; as a file manager's\n"
         "                        thumbnailer calls it; a picture that cannot be read gives\n"
         "                        status 1 and no OUTPUT\n"
         "  -h, --help            show this text and exit\n"
         "  -V, --version         show the version and exit\n"
         "\n"
         "Both mixes round to the nearest value, halves upward.\n"
         "\n"
         "Exit status: 0 when all files were written (their paths are printed), 1 when a file\n"
         "cannot be read, the display mode cannot be set up or a file cannot be written (nothing\n"
         "more is written then), 2 for a malformed command line.\n";
}
