#include "tools/render/options.h"

#include <charconv>

namespace {

bool ParseScale(const std::string& text, int* scale) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(text.data(), end, value);
  if (failure != std::errc{} || stop != end || value < 1 || value > kMaxScale) return false;
  *scale = value;
  return true;
}

}  // namespace

bool ParseRenderOptions(const std::vector<std::string>& arguments, RenderOptions* options, std::string* error) {
  RenderOptions parsed;
  bool haveFolder = false;
  bool onlyFolders = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string name = argument;
    std::string value;
    bool haveValue = false;
    if (!onlyFolders && argument.rfind("--", 0) == 0) {
      const std::size_t equals = argument.find('=');
      if (equals != std::string::npos) {
        name = argument.substr(0, equals);
        value = argument.substr(equals + 1);
        haveValue = true;
      }
    }
    auto takeValue = [&](const char* what) {
      if (haveValue) return true;
      if (i + 1 >= arguments.size()) {
        *error = "option " + name + " needs " + what;
        return false;
      }
      value = arguments[++i];
      return true;
    };
    auto noValue = [&] {
      if (!haveValue) return true;
      *error = "option " + name + " takes no value";
      return false;
    };

    if (onlyFolders || argument.empty() || argument[0] != '-' || argument == "-") {
      if (argument.empty()) {
        *error = "the folder is an empty text (leave it out for the executable's own folder)";
        return false;
      }
      if (haveFolder) {
        *error = "only one folder can be given (got \"" + parsed.folder + "\" and \"" + argument + "\")";
        return false;
      }
      parsed.folder = argument;
      haveFolder = true;
    } else if (argument == "--") {
      onlyFolders = true;
    } else if (name == "-h" || name == "--help") {
      if (!noValue()) return false;
      parsed.help = true;
    } else if (name == "-o" || name == "--output") {
      if (!takeValue("a file name prefix")) return false;
      if (value.empty()) {
        *error = "option " + name + " needs a file name prefix, not an empty text";
        return false;
      }
      parsed.prefix = value;
    } else if (name == "-p" || name == "--pictures") {
      if (!noValue()) return false;
      parsed.pictures = true;
    } else if (name == "-s" || name == "--scale") {
      if (!takeValue("a whole number")) return false;
      if (!ParseScale(value, &parsed.scale)) {
        *error = "option " + name + " needs a whole number from 1 to " + std::to_string(kMaxScale) + ", not \"" +
                 value + "\"";
        return false;
      }
    } else if (name == "--animation") {
      if (!takeValue("a file name")) return false;
      if (value.empty()) {
        *error = "option " + name + " needs a file name, not an empty text";
        return false;
      }
      parsed.animation = value;
    } else if (name == "--plain-mix") {
      if (!noValue()) return false;
      parsed.mix = MixMode::Stored;
    } else {
      *error = "unknown option " + name + " (see --help)";
      return false;
    }
  }
  *options = parsed;
  return true;
}

namespace {

// A prefix naming a folder ("out/") keeps the usual file names inside it.
std::string NamePrefix(const std::string& prefix) {
  return !prefix.empty() && prefix.back() == '/' ? prefix + "quillmesh" : prefix;
}

}  // namespace

std::string FramePath(const std::string& prefix, char which) { return NamePrefix(prefix) + "-" + which + ".png"; }

std::string MixPath(const std::string& prefix) { return NamePrefix(prefix) + "-mix.png"; }

std::string RenderHelpText() {
  return "Usage: quillmesh-render [OPTION]... [FOLDER]\n"
         "Writes what the Quillmesh viewer shows, and the colours the eye sees, as PNG files,\n"
         "without a display.\n"
         "\n"
         "FOLDER holds tessmora.ini, texture0.$c and texture1.$c, read exactly as the viewer reads\n"
         "them from its own folder (a missing tessmora.ini or key means the default). Without\n"
         "FOLDER, the folder of this executable is used, where the build puts the sample pair.\n"
         "\n"
         "The pictures go through the viewer's own start-up and frame rendering on a display\n"
         "without a screen that offers exactly the configured mode; its first two presented\n"
         "frames are written at the display size (\"width\" x \"height\"):\n"
         "  PREFIX-a.png    the first frame, picture A\n"
         "  PREFIX-b.png    the second frame, picture B\n"
         "  PREFIX-mix.png  A and B mixed as the eye mixes them when they alternate on every\n"
         "                  refresh: averaged in linear light (sRGB decoded, averaged, encoded)\n"
         "All three are 8-bit RGB and appear whole or not at all. Whether a real display offers\n"
         "the configured mode is not checked.\n"
         "\n"
         "Options:\n"
         "  -o, --output PREFIX  where to write: PREFIX-a.png, PREFIX-b.png, PREFIX-mix.png\n"
         "                       (default ./quillmesh; a PREFIX ending in / is a folder, in\n"
         "                       which quillmesh-a.png and so on are written); the folder\n"
         "                       must exist\n"
         "  -p, --pictures       write the two pictures as built into the textures, 256N x 192N\n"
         "                       for \"texturemode\" N, without the display's placement, scaling\n"
         "                       and filter\n"
         "  -s, --scale K        enlarge every pixel of the written files to K x K (nearest\n"
         "                       neighbour), K from 1 to 16 (default 1); at most 8192 x 8192\n"
         "                       pixels are written\n"
         "      --plain-mix      mix by the plain average of the stored 8-bit values, as most\n"
         "                       image tools do, instead of in linear light (it looks darker)\n"
         "      --animation FILE  also write FILE, an animated PNG of one whole cycle of what\n"
         "                       the viewer presents: A, then B, each for \"hold\" refreshes of\n"
         "                       1/\"frequency\" s, looping forever; viewers that do not animate\n"
         "                       PNG files show A\n"
         "  -h, --help           show this text and exit\n"
         "\n"
         "Both mixes round to the nearest value, halves upward.\n"
         "\n"
         "Exit status: 0 when all three files were written (their paths are printed), 1 when a\n"
         "file cannot be read, the display mode cannot be set up or a file cannot be written\n"
         "(nothing is written then), 2 for a malformed command line.\n";
}
