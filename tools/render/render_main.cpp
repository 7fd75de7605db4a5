#include "tools/render/render_main.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/rtl/ErrorLines.h"
#include "platform/rtl/SysUtils.h"
#include "tools/render/apng_output.h"
#include "tools/render/options.h"
#include "tools/render/output_files.h"
#include "tools/render/png_output.h"
#include "tools/render/render_frames.h"

namespace {

constexpr const char* kProgram = "quillmesh-render: ";

// Three pictures are held at once; this keeps them within a few hundred megabytes.
constexpr std::int64_t kMaxWrittenPixels = std::int64_t{8192} * 8192;

std::string Quoted(const std::string& path) { return QuotedPath(path); }

// The folder with its trailing separator, as the viewer's own folder is given; false with the
// reason when it is not a folder that can be looked into.
bool ResolveFolder(const std::string& given, std::string* folder, std::string* error) {
  std::string resolved = given.empty() ? ExtractFilePath(ParamStr(0)) : given;
  if (resolved.empty()) resolved = "./";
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

int Render(const RenderOptions& options, std::ostream& out, std::ostream& err) {
  std::string folder, error;
  if (!ResolveFolder(options.folder, &folder, &error)) {
    err << kProgram << EscapeControlCharacters(error) << "\n";
    return kExitFailed;
  }
  NoteSettingsFile(folder, err);

  ViewerFrames frames;
  if (!RenderViewerFrames(folder, &frames, &error)) {
    err << kProgram << EscapeControlCharacters(error) << "\n";
    return kExitFailed;
  }

  const RgbImage* a = &frames.frameA;
  const RgbImage* b = &frames.frameB;
  if (options.pictures) {
    if (frames.pictureA.rgb.empty() || frames.pictureB.rgb.empty()) {
      err << kProgram << "no pictures to write: " << frames.note << "\n";
      return kExitFailed;
    }
    a = &frames.pictureA;
    b = &frames.pictureB;
  } else if (!frames.note.empty()) {
    err << kProgram << "note: " << frames.note << "; the frames show what the viewer shows then\n";
  }

  const std::int64_t width = std::int64_t{a->width} * options.scale;
  const std::int64_t height = std::int64_t{a->height} * options.scale;
  if (width * height > kMaxWrittenPixels) {
    err << kProgram << "a scale of " << options.scale << " makes pictures of " << width << " x " << height
        << " pixels, more than the " << kMaxWrittenPixels << " (8192 x 8192) written at most; nothing was written\n";
    return kExitFailed;
  }

  const RgbImage mix = Enlarge(Mix(*a, *b, options.mix), options.scale);
  const RgbImage largeA = Enlarge(*a, options.scale);
  const RgbImage largeB = Enlarge(*b, options.scale);
  std::vector<OutputFile> outputs = {
      PngFile(FramePath(options.prefix, 'a'), largeA),
      PngFile(FramePath(options.prefix, 'b'), largeB),
      PngFile(MixPath(options.prefix), mix),
  };
  const std::vector<AnimationFrame> cycle = ViewerCycle(largeA, largeB, frames.settings.frequency, frames.settings.hold);
  if (!options.animation.empty()) {
    if (cycle.empty()) {
      err << kProgram << "a refresh rate of 0 Hz gives the animation's frames no duration; nothing was written\n";
      return kExitFailed;
    }
    outputs.push_back(AnimationFile(options.animation, cycle));
  }
  if (!WriteOutputFiles(outputs, &error)) {
    err << kProgram << EscapeControlCharacters(error) << "; nothing was written\n";
    return kExitFailed;
  }

  const char* what = options.pictures ? "picture" : "frame";
  const std::string size = std::to_string(mix.width) + " x " + std::to_string(mix.height);
  out << "Wrote the pictures of " << Quoted(folder) << ", " << size << " each:\n"
      << "  " << EscapeControlCharacters(outputs[0].path) << "  " << what << " A\n"
      << "  " << EscapeControlCharacters(outputs[1].path) << "  " << what << " B\n"
      << "  " << EscapeControlCharacters(outputs[2].path) << "  A and B mixed "
      << (options.mix == MixMode::Linear ? "in linear light, as the eye sees them alternate"
                                         : "by the plain average of their stored values")
      << "\n";
  if (!options.animation.empty())
    out << "  " << EscapeControlCharacters(options.animation) << "  A and B alternating, each for " << cycle[0].delayNumerator << "/"
        << cycle[0].delayDenominator << " s, looping\n";
  return kExitWritten;
}

}  // namespace

int RunRender(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  RenderOptions options;
  std::string error;
  if (!ParseRenderOptions(arguments, &options, &error)) {
    err << kProgram << EscapeControlCharacters(error) << "\n";
    return kExitUsage;
  }
  if (options.help) {
    out << RenderHelpText();
    return kExitWritten;
  }
  try {
    return Render(options, out, err);
  } catch (const std::bad_alloc&) {
    err << kProgram << "out of memory; nothing was written\n";
    return kExitFailed;
  }
}
