#include "tools/render/render_main.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>

#include "cli/command_line.h"
#include "pictures/picture_formats.h"
#include "pictures/picture_list.h"
#include "screen/palette.h"
#include "screen/settings.h"
#include "platform/rtl/ErrorLines.h"
#include "platform/rtl/SysUtils.h"
#include "tools/render/apng_output.h"
#include "tools/render/options.h"
#include "tools/render/output_files.h"
#include "tools/render/png_output.h"
#include "tools/render/render_frames.h"
#include "tools/render/sheet.h"

namespace {

constexpr const char* kProgram = "quillmesh-render: ";

// Three pictures are held at once; this keeps them within a few hundred megabytes.
constexpr std::int64_t kMaxWrittenPixels = std::int64_t{8192} * 8192;

std::string Quoted(const std::string& path) { return QuotedPath(path); }

// NAME, visible %, mean swing, colour-only %: tab-separated, the name's control characters (a
// tab among them) escaped, numbers with a point whatever the locale.
std::string FlickerScoreLine(const std::string& name, const FlickerScore& score) {
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "\t%.2f\t%.4f\t%.2f", score.visiblePercent, score.meanSwing,
                score.colourOnlyPercent);
  return EscapeControlCharacters(name) + numbers;
}

// The folder with its trailing separator, as the viewer's own folder is given; false with the
// reason when it is not a folder that can be looked into.
bool ResolveFolder(const std::string& given, std::string* folder, std::string* error) {
  std::string resolved = given;
  if (resolved.empty() && !FindExecutableFolder(&resolved, error)) return false;
  struct stat status {};
  if (stat(resolved.c_str(), &status) != 0) {
    *error = "cannot read the folder " + Quoted(resolved) + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    *error = "cannot read the folder " + Quoted(resolved) + ": it is not a folder";
    return false;
  }
  if (resolved.back() != '/') resolved += '/';
  *folder = resolved;
  return true;
}

// The viewer takes a settings file it cannot read for all defaults, silently; a user of this
// tool is told, since a misspelt folder would otherwise look like a plain default run.
void NoteSettingsFile(const std::string& folder, std::ostream& err) {
  const std::string path = folder + kSettingsFileName;
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    err << kProgram << "note: no " << Quoted(path) << " (" << std::strerror(errno)
        << "); every setting is at its default, as in the viewer\n";
  } else if (S_ISDIR(status.st_mode)) {
    err << kProgram << "note: " << Quoted(path)
        << " is a folder; every setting is at its default, as in the viewer\n";
  }
}

// Each line reaches standard output whole as it is written, so that a run ended by a signal
// has listed every file it wrote; false once the output cannot be written.
bool ListLine(std::ostream& out, const std::string& line) {
  out << line << '\n' << std::flush;
  return static_cast<bool>(out);
}

int OutputFailed(std::ostream& err, int error) {
  err << kProgram << "cannot write the standard output: " << std::strerror(error != 0 ? error : EIO) << "\n";
  return kExitFailed;
}

// The display mode is refused before any of its frames are made where they could not be written.
bool ModeCanBeWritten(const std::string& folder, const CommandLine& line, std::ostream& err) {
  ViewerSettings settings = LoadSettings(folder);
  ApplyOverrides(line.overrides, &settings);
  const std::int64_t pixels = std::int64_t{settings.width} * settings.height;
  if (pixels <= kMaxWrittenPixels) return true;
  err << kProgram << "cannot set up the display mode " << settings.width << " x " << settings.height << " at "
      << int{settings.frequency} << " Hz: frames of " << pixels << " pixels cannot be created here, more than the "
      << kMaxWrittenPixels << " (8192 x 8192) written at most; nothing was written\n";
  return false;
}

// Every file of the run, so that two of them naming one file are refused before any is written.
bool RunOutputsDistinct(const CommandLine& line, const std::string& prefix, std::size_t count, std::ostream& err) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string picture = PicturePrefix(prefix, i, count);
    paths.insert(paths.end(), {FramePath(picture, 'a'), FramePath(picture, 'b'), MixPath(picture)});
    if (line.flickerMap) paths.push_back(FlickerPath(picture));
    if (line.sheet) paths.push_back(SheetPath(picture));
    if (!line.animation.empty()) paths.push_back(AnimationPath(line.animation, i, count));
  }
  std::string error;
  if (DistinctOutputs(paths, &error)) return true;
  err << kProgram << EscapeControlCharacters(error) << "; nothing was written\n";
  return false;
}

// One picture's files, each set whole or not at all, and its flicker score when asked for.
int WritePicture(const CommandLine& line, const ViewerFrames& frames, const std::string& prefix,
                 const std::string& animation, const std::string& source, const std::string& name, bool first,
                 std::ostream& out, std::ostream& err) {
  const RgbImage* a = &frames.frameA;
  const RgbImage* b = &frames.frameB;
  const char* nothing = first ? "nothing was written" : "nothing more was written";
  if (line.pictures) {
    if (frames.pictureA.rgb.empty() || frames.pictureB.rgb.empty()) {
      err << kProgram << "no pictures to write: " << frames.note << "\n";
      return kExitFailed;
    }
    a = &frames.pictureA;
    b = &frames.pictureB;
  } else if (!frames.note.empty()) {
    // The viewer would show no picture: frames of its black screen are no rendering of it.
    err << kProgram << source << ": " << frames.note << ", so the viewer shows no picture; " << nothing << "\n";
    return kExitFailed;
  }

  // The score is the pictures' own, without the display's margins, where they were built.
  const bool built = !frames.pictureA.rgb.empty() && !frames.pictureB.rgb.empty();
  const FlickerScore score = line.flickerScore || line.sheet
                                 ? (built ? FlickerScoreOf({&frames.pictureA, &frames.pictureB}) : FlickerScoreOf({a, b}))
                                 : FlickerScore{};
  if (line.flickerScore) {
    errno = 0;
    if (!ListLine(out, FlickerScoreLine(name, score))) return OutputFailed(err, errno);
    if (!line.flickerMap && !line.sheet && animation.empty()) return kExitWritten;
  }
  // With the scores on standard output, the list of files goes to standard error.
  std::ostream& report = line.flickerScore ? err : out;

  const std::int64_t width = std::int64_t{a->width} * line.zoom;
  const std::int64_t height = std::int64_t{a->height} * line.zoom;
  if (width * height > kMaxWrittenPixels) {
    err << kProgram << "a zoom of " << line.zoom << " makes pictures of " << width << " x " << height
        << " pixels, more than the " << kMaxWrittenPixels << " (8192 x 8192) written at most; nothing was written\n";
    return kExitFailed;
  }
  if (line.sheet) {
    const SheetLayout sheet = LayOutSheet(static_cast<int>(width), static_cast<int>(height), 4);
    if (std::int64_t{sheet.width} * sheet.height > kMaxWrittenPixels) {
      err << kProgram << "the sheet of four pictures of " << width << " x " << height << " pixels would be "
          << sheet.width << " x " << sheet.height << ", more than the " << kMaxWrittenPixels
          << " (8192 x 8192) written at most; nothing was written\n";
      return kExitFailed;
    }
  }

  const MixMode mode = line.plainMix ? MixMode::Stored : MixMode::Linear;
  const RgbImage mixed = line.plainMix ? Mix(*a, *b, mode) : Mix(*a, *b, PaletteMixTable(frames.settings));
  const RgbImage mix = Enlarge(mixed, line.zoom);
  const RgbImage largeA = Enlarge(*a, line.zoom);
  const RgbImage largeB = Enlarge(*b, line.zoom);
  std::vector<OutputFile> outputs = {
      PngFile(FramePath(prefix, 'a'), largeA),
      PngFile(FramePath(prefix, 'b'), largeB),
      PngFile(MixPath(prefix), mix),
  };
  RgbImage flicker, sheet;
  if (line.flickerMap || line.sheet) flicker = Enlarge(FlickerMapImage({a, b}, mixed), line.zoom);
  if (line.flickerMap) outputs.push_back(PngFile(FlickerPath(prefix), flicker));
  const std::string mixWords =
      mode == MixMode::Stored ? "by the plain average of their stored values"
      : PaletteOf(frames.settings) == PaletteName::Linear
          ? "in linear light, as the eye sees them alternate"
          : "as the " + std::string(kPaletteNames[frames.settings.palette]) + " palette shows each pair";
  if (line.sheet) {
    const std::string what = line.pictures ? "picture " : "frame ";
    const std::string mixLabel = mode == MixMode::Stored ? "plain average"
                                 : PaletteOf(frames.settings) == PaletteName::Linear
                                     ? "mix"
                                     : "mix, " + std::string(kPaletteNames[frames.settings.palette]) + " palette";
    char share[48];
    std::snprintf(share, sizeof share, "flicker %.1f%% visible", score.visiblePercent);
    sheet = MakeSheet(name, {{&largeA, what + "a"}, {&largeB, what + "b"}, {&mix, mixLabel}, {&flicker, share}});
    outputs.push_back(PngFile(SheetPath(prefix), sheet));
  }
  const std::vector<AnimationFrame> cycle =
      ViewerCycle(largeA, largeB, frames.settings.frequency, frames.settings.hold);
  if (!animation.empty()) {
    if (cycle.empty()) {
      err << kProgram << "a refresh rate of 0 Hz gives the animation's frames no duration; nothing was written\n";
      return kExitFailed;
    }
    outputs.push_back(AnimationFile(animation, cycle));
  }
  const char* what = line.pictures ? "picture" : "frame";
  const std::string size = std::to_string(mix.width) + " x " + std::to_string(mix.height);
  std::vector<std::string> listing = {
      "Wrote " + source + ", " + size + " each:",
      "  " + EscapeControlCharacters(outputs[0].path) + "  " + what + " A",
      "  " + EscapeControlCharacters(outputs[1].path) + "  " + what + " B",
      "  " + EscapeControlCharacters(outputs[2].path) + "  A and B mixed " + mixWords,
  };
  if (line.flickerMap)
    listing.push_back("  " + EscapeControlCharacters(FlickerPath(prefix)) +
                      "  where A and B flicker: orange a visible brightness swing, blue colour alone");
  if (line.sheet)
    listing.push_back("  " + EscapeControlCharacters(SheetPath(prefix)) + "  A, B, the mix and the flicker map, " +
                      std::to_string(sheet.width) + " x " + std::to_string(sheet.height));
  if (!animation.empty())
    listing.push_back("  " + EscapeControlCharacters(animation) + "  A and B alternating, each for " +
                      std::to_string(cycle[0].delayNumerator) + "/" + std::to_string(cycle[0].delayDenominator) +
                      " s, looping");
  bool listed = true;
  int listError = 0;
  const auto list = [&] {
    errno = 0;
    for (const std::string& text : listing) listed = listed && ListLine(report, text);
    listError = errno;
  };

  std::string error;
  std::vector<std::string> writtenInto;
  if (!WriteOutputFiles(outputs, &error, Temporaries::UnnamedWherePossible, &writtenInto, list)) {
    err << kProgram << EscapeControlCharacters(error) << "; ";
    if (writtenInto.empty()) {
      err << nothing << "\n";
    } else {
      err << "of this picture's files only";
      for (const std::string& path : writtenInto) err << " " << QuotedPath(path);
      err << (writtenInto.size() == 1 ? " was" : " were") << " written, into what was there\n";
    }
    return kExitFailed;
  }
  if (!listed) return OutputFailed(err, listError);
  return kExitWritten;
}

// A folder given alone is read as the viewer's own; one of pictures without the pair is more
// likely meant as a list, so the line that says the pair is missing says how to ask for that.
std::string ListHint(const std::string& folder, const std::string& given) {
  std::error_code failure;
  for (const auto& entry : std::filesystem::directory_iterator(folder, failure)) {
    const std::string name = entry.path().filename().string();
    if (name != "texture0.$c" && name != "texture1.$c" && KindByName(name) != FileKind::Unknown)
      return "; to render the pictures the folder holds, name them: " + given + (given.back() == '/' ? "*" : "/*");
  }
  return "";
}

// No FILE, or one folder: the viewer's own way, its settings and pair from that folder.
int RenderFolder(const CommandLine& line, std::ostream& out, std::ostream& err) {
  std::string folder, error;
  if (!ResolveFolder(line.files.empty() ? "" : line.files.front(), &folder, &error)) {
    err << kProgram << EscapeControlCharacters(error) << "\n";
    return kExitFailed;
  }
  NoteSettingsFile(folder, err);
  const std::string prefix = OutputPrefix(FolderAsFolder(line.prefix));
  if (!RunOutputsDistinct(line, prefix, 1, err) || !ModeCanBeWritten(folder, line, err)) return kExitFailed;

  ViewerFrames frames;
  if (!RenderViewerFrames(folder, ViewerStart{line.overrides, nullptr}, &frames, &error)) {
    const bool pairMissing =
        error.find("texture0.$c") != std::string::npos || error.find("texture1.$c") != std::string::npos;
    const std::string hint = pairMissing && !line.files.empty() ? ListHint(folder, line.files.front()) : "";
    err << kProgram << EscapeControlCharacters(error + hint) << "\n";
    return kExitFailed;
  }
  return WritePicture(line, frames, prefix, line.animation, "the pictures of " + Quoted(folder), folder, true, out,
                      err);
}

// FILEs: their list of pictures, with the settings from the executable's folder as the viewer has.
int RenderList(const CommandLine& line, std::ostream& out, std::ostream& err) {
  std::string folder, error;
  if (!ResolveFolder("", &folder, &error)) {
    err << kProgram << EscapeControlCharacters(error) << "\n";
    return kExitFailed;
  }
  NoteSettingsFile(folder, err);

  const PictureList list = OpenPictureFiles(line.files, line.pair);
  for (const std::string& note : list.notes) err << kProgram << "note: " << note << "\n";
  if (list.pictures.empty()) {
    err << kProgram << "nothing to render: "
        << (line.files.size() == 1 ? std::string("the file given holds no picture")
                                   : "none of the " + std::to_string(line.files.size()) +
                                         " files given holds a picture")
        << "\n";
    return kExitFailed;
  }
  const std::string prefix = OutputPrefix(FolderAsFolder(line.prefix));
  if (!RunOutputsDistinct(line, prefix, list.pictures.size(), err) || !ModeCanBeWritten(folder, line, err))
    return kExitFailed;
  for (std::size_t i = 0; i < list.pictures.size(); ++i) {
    ViewerFrames frames;
    if (!RenderViewerFrames(folder, ViewerStart{line.overrides, &list.pictures[i]}, &frames, &error)) {
      err << kProgram << EscapeControlCharacters(list.pictures[i].name) << ": " << EscapeControlCharacters(error)
          << "\n";
      return kExitFailed;
    }
    const std::size_t count = list.pictures.size();
    const std::string animation = line.animation.empty() ? "" : AnimationPath(line.animation, i, count);
    const int status = WritePicture(line, frames, PicturePrefix(prefix, i, count), animation,
                                    Quoted(list.pictures[i].name), list.pictures[i].name, i == 0, out, err);
    if (status != kExitWritten) return status;
  }
  return kExitWritten;
}

int Render(const CommandLine& line, std::ostream& out, std::ostream& err) {
  struct stat status {};
  const bool oneFolder = line.files.size() == 1 && stat(line.files.front().c_str(), &status) == 0 &&
                         S_ISDIR(status.st_mode);
  if (line.files.empty() || oneFolder) return RenderFolder(line, out, err);
  return RenderList(line, out, err);
}

}  // namespace

int RunRender(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  CommandLine line;
  std::string error;
  if (!ParseCommandLine(Program::Render, arguments, &line, &error)) {
    err << kProgram << EscapeControlCharacters(error) << "\n";
    return kExitUsage;
  }
  if (line.help || line.version) {
    errno = 0;
    out << (line.help ? HelpText(Program::Render) : VersionText(Program::Render)) << std::flush;
    return out ? kExitWritten : OutputFailed(err, errno);
  }
  try {
    return Render(line, out, err);
  } catch (const std::bad_alloc&) {
    err << kProgram << "out of memory; nothing was written\n";
    return kExitFailed;
  }
}
