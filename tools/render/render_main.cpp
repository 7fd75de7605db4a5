#include "tools/render/render_main.h"

#include <malloc.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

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
#include "tools/render/stop_signals.h"
#include "tools/render/thumbnail.h"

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
bool ModeCanBeWritten(const ViewerSettings& read, const CommandLine& line, std::ostream& err) {
  // The pictures alone are rendered on a display of their own size.
  if (line.pictures) return true;
  ViewerSettings settings = read;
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
    paths.insert(paths.end(), {FramePath(picture, 'a'), FramePath(picture, 'b'), FramePath(picture, 'c'), MixPath(picture)});
    if (line.flickerMap) paths.push_back(FlickerPath(picture));
    if (line.sheet) paths.push_back(SheetPath(picture));
    if (!line.animation.empty()) paths.push_back(AnimationPath(line.animation, i, count));
  }
  std::string error;
  if (DistinctOutputs(paths, &error)) return true;
  err << kProgram << EscapeControlCharacters(error) << "; nothing was written\n";
  return false;
}

// One picture's files made ready on any thread: what goes to stderr first (a note, or the reason
// nothing can be written), its flicker score, the files written but not yet in place, and the
// lines that list them.
struct PreparedPicture {
  int status = kExitWritten;
  std::string errText;
  std::optional<std::string> scoreLine;
  bool filesWanted = true;
  bool reportOnErr = false;  // with the scores on standard output, the list of files goes to stderr
  std::vector<std::string> listing;
  UnplacedFiles files;
  std::string writeError;  // why the files could not be written, when they could not
  std::string nothing;     // how the line of a failed write ends
};

PreparedPicture PreparePicture(const CommandLine& line, const ViewerFrames& frames, const std::string& prefix,
                               const std::string& animation, const std::string& source, const std::string& name,
                               bool first) {
  PreparedPicture prepared;
  const auto fail = [&prepared](const std::string& text) {
    prepared.errText += text;
    prepared.status = kExitFailed;
    return std::move(prepared);
  };
  const RgbImage* a = &frames.frameA;
  const RgbImage* b = &frames.frameB;
  const RgbImage* c = frames.frameC.rgb.empty() ? nullptr : &frames.frameC;
  const std::string nothing = first ? "nothing was written" : "nothing more was written";
  if (line.pictures) {
    if (frames.pictureA.rgb.empty() || frames.pictureB.rgb.empty())
      return fail(std::string(kProgram) + "no pictures to write: " + frames.note + "\n");
    a = &frames.pictureA;
    b = &frames.pictureB;
    c = frames.pictureC.rgb.empty() ? nullptr : &frames.pictureC;
  } else if (!frames.note.empty()) {
    // The viewer would show no picture: frames of its black screen are no rendering of it.
    return fail(std::string(kProgram) + source + ": " + frames.note + ", so the viewer shows no picture; " + nothing +
                "\n");
  }

  // The score is the pictures' own, without the display's margins, where they were built.
  const bool built = !frames.pictureA.rgb.empty() && !frames.pictureB.rgb.empty();
  std::vector<const RgbImage*> measured = {a, b};
  if (c != nullptr) measured.push_back(c);
  if (built) {
    measured = {&frames.pictureA, &frames.pictureB};
    if (!frames.pictureC.rgb.empty()) measured.push_back(&frames.pictureC);
  }
  const FlickerScore score = line.flickerScore || line.sheet ? FlickerScoreOf(measured) : FlickerScore{};
  if (line.flickerScore) {
    prepared.scoreLine = FlickerScoreLine(name, score);
    prepared.reportOnErr = true;
    if (!line.flickerMap && !line.sheet && animation.empty()) {
      prepared.filesWanted = false;
      return prepared;
    }
  }

  const std::int64_t width = std::int64_t{a->width} * line.zoom;
  const std::int64_t height = std::int64_t{a->height} * line.zoom;
  if (width * height > kMaxWrittenPixels) {
    return fail(std::string(kProgram) + "a zoom of " + std::to_string(line.zoom) + " makes pictures of " +
                std::to_string(width) + " x " + std::to_string(height) + " pixels, more than the " +
                std::to_string(kMaxWrittenPixels) + " (8192 x 8192) written at most; nothing was written\n");
  }
  if (line.sheet) {
    const SheetLayout sheet = LayOutSheet(static_cast<int>(width), static_cast<int>(height), c != nullptr ? 5 : 4);
    if (std::int64_t{sheet.width} * sheet.height > kMaxWrittenPixels) {
      return fail(std::string(kProgram) + "the sheet of " + (c != nullptr ? "five" : "four") + " pictures of " + std::to_string(width) + " x " +
                  std::to_string(height) + " pixels would be " + std::to_string(sheet.width) + " x " +
                  std::to_string(sheet.height) + ", more than the " + std::to_string(kMaxWrittenPixels) +
                  " (8192 x 8192) written at most; nothing was written\n");
    }
  }

  const MixMode mode = line.plainMix ? MixMode::Stored : MixMode::Linear;
  // Three screens mix in linear light (or by their plain average); palettes give pairs only.
  const RgbImage mixed = c != nullptr ? Mix(*a, *b, *c, mode)
                         : line.plainMix ? Mix(*a, *b, mode)
                                         : Mix(*a, *b, PaletteMixTable(frames.settings));
  // At zoom 1 the files are written from the pictures themselves, without a copy.
  RgbImage heldMix, heldA, heldB, heldC;
  const auto enlarged = [&line](const RgbImage& image, RgbImage& held) -> const RgbImage& {
    if (line.zoom == 1) return image;
    held = Enlarge(image, line.zoom);
    return held;
  };
  const RgbImage& mix = enlarged(mixed, heldMix);
  const RgbImage& largeA = enlarged(*a, heldA);
  const RgbImage& largeB = enlarged(*b, heldB);
  const RgbImage& largeC = c != nullptr ? enlarged(*c, heldC) : heldC;
  std::vector<OutputFile> outputs = {
      PngFile(FramePath(prefix, 'a'), largeA),
      PngFile(FramePath(prefix, 'b'), largeB),
      PngFile(MixPath(prefix), mix),
  };
  if (c != nullptr) outputs.push_back(PngFile(FramePath(prefix, 'c'), largeC));
  RgbImage flicker, sheet;
  if (line.flickerMap || line.sheet) {
    std::vector<const RgbImage*> screens = {a, b};
    if (c != nullptr) screens.push_back(c);
    flicker = FlickerMapImage(screens, mixed);
    if (line.zoom != 1) flicker = Enlarge(flicker, line.zoom);
  }
  if (line.flickerMap) outputs.push_back(PngFile(FlickerPath(prefix), flicker));
  const bool linear = PaletteOf(frames.settings) == PaletteName::Linear;
  const std::string palette(kPaletteNames[static_cast<std::size_t>(PaletteOf(frames.settings))]);
  if (line.sheet) {
    const std::string which = line.pictures ? "picture " : "frame ";
    const std::string mixLabel = mode == MixMode::Stored      ? "plain average"
                                 : linear || c != nullptr ? "mix"
                                                          : "mix, " + palette + " palette";
    char share[48];
    std::snprintf(share, sizeof share, "flicker %.1f%% visible", score.visiblePercent);
    std::vector<SheetPanel> panels = {{&largeA, which + "a"}, {&largeB, which + "b"}};
    if (c != nullptr) panels.push_back({&largeC, which + "c"});
    panels.insert(panels.end(), {{&mix, mixLabel}, {&flicker, share}});
    sheet = MakeSheet(name, panels);
    outputs.push_back(PngFile(SheetPath(prefix), sheet));
  }
  const std::vector<AnimationFrame> cycle =
      c != nullptr ? ViewerCycle(largeA, largeB, largeC, frames.settings.frequency, frames.settings.hold)
                   : ViewerCycle(largeA, largeB, frames.settings.frequency, frames.settings.hold);
  if (!animation.empty()) {
    if (cycle.empty())
      return fail(std::string(kProgram) +
                  "a refresh rate of 0 Hz gives the animation's frames no duration; nothing was written\n");
    outputs.push_back(AnimationFile(animation, cycle));
  }
  const char* what = line.pictures ? "picture" : "frame";
  const std::string size = std::to_string(mix.width) + " x " + std::to_string(mix.height);
  prepared.listing = {
      "Wrote " + source + ", " + size + " each:",
      "  " + EscapeControlCharacters(outputs[0].path) + "  " + what + " A",
      "  " + EscapeControlCharacters(outputs[1].path) + "  " + what + " B",
      "  " + EscapeControlCharacters(outputs[2].path) + (c != nullptr ? "  A, B and C mixed " : "  A and B mixed ") +
          (mode == MixMode::Stored   ? "by the plain average of their stored values"
           : linear || c != nullptr  ? "in linear light, as the eye sees them alternate"
                                     : "as the " + palette + " palette shows each pair"),
  };
  if (c != nullptr) prepared.listing.insert(prepared.listing.begin() + 3, "  " + EscapeControlCharacters(outputs[3].path) + "  " + what + " C");
  if (line.flickerMap)
    prepared.listing.push_back("  " + EscapeControlCharacters(FlickerPath(prefix)) +
                               (c != nullptr ? "  where A, B and C flicker" : "  where A and B flicker") +
                               ": orange a visible brightness swing, blue colour alone");
  if (line.sheet)
    prepared.listing.push_back("  " + EscapeControlCharacters(SheetPath(prefix)) +
                               (c != nullptr ? "  A, B, C, the mix and the flicker map, " : "  A, B, the mix and the flicker map, ") +
                               std::to_string(sheet.width) + " x " +
                               std::to_string(sheet.height));
  if (!animation.empty())
    prepared.listing.push_back("  " + EscapeControlCharacters(animation) + (c != nullptr ? "  A, B and C in turn, each for " : "  A and B alternating, each for ") +
                               std::to_string(cycle[0].delayNumerator) + "/" +
                               std::to_string(cycle[0].delayDenominator) + " s, looping");
  if (!prepared.files.Write(outputs, &prepared.writeError) && prepared.writeError.empty())
    prepared.writeError = "the files cannot be written";
  prepared.nothing = nothing;
  return prepared;
}

// One picture's files, each set whole or not at all, and its flicker score when asked for.
int CommitPicture(PreparedPicture& prepared, std::ostream& out, std::ostream& err) {
  err << prepared.errText;
  if (prepared.status != kExitWritten) return prepared.status;
  if (prepared.scoreLine) {
    errno = 0;
    if (!ListLine(out, *prepared.scoreLine)) return OutputFailed(err, errno);
  }
  if (!prepared.filesWanted) return kExitWritten;
  std::ostream& report = prepared.reportOnErr ? err : out;
  bool listed = true;
  int listError = 0;
  const auto list = [&] {
    errno = 0;
    for (const std::string& text : prepared.listing) listed = listed && ListLine(report, text);
    listError = errno;
  };

  std::string error = prepared.writeError;
  std::vector<std::string> writtenInto;
  if (!error.empty() || !prepared.files.PutInPlace(&error, &writtenInto, list)) {
    err << kProgram << EscapeControlCharacters(error) << "; ";
    if (writtenInto.empty()) {
      err << prepared.nothing << "\n";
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

int WritePicture(const CommandLine& line, const ViewerFrames& frames, const std::string& prefix,
                 const std::string& animation, const std::string& source, const std::string& name, bool first,
                 std::ostream& out, std::ostream& err) {
  PreparedPicture prepared = PreparePicture(line, frames, prefix, animation, source, name, first);
  return CommitPicture(prepared, out, err);
}

// Threads that each take the next job given; joined when it ends, after the jobs given.
class Workers {
 public:
  explicit Workers(int count) {
    for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~Workers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  std::future<void> Add(std::function<void()> job) {
    std::packaged_task<void()> task(std::move(job));
    std::future<void> done = task.get_future();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(task));
    }
    wake_.notify_one();
    return done;
  }

 private:
  void Work() {
    for (;;) {
      std::packaged_task<void()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        task = std::move(jobs_.front());
        jobs_.pop_front();
      }
      task();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Each picture waiting holds its frames, their enlargements and mix and its written files: about
// seven images of three bytes a pixel, twelve with a sheet (the map and the sheet's four).
std::size_t InFlight(const CommandLine& line, const ViewerFrames& frames, int jobs) {
  constexpr std::int64_t kWaitingBytes = std::int64_t{512} << 20;
  const RgbImage& image = line.pictures ? frames.pictureA : frames.frameA;
  const std::int64_t bytes =
      std::max<std::int64_t>(1, std::int64_t{image.width} * image.height) * line.zoom * line.zoom * 3 *
      (line.sheet ? 12 : 7);
  // Each waiting picture may hold six named temporaries where a file system has no unnamed ones.
  const std::int64_t most = std::min<std::int64_t>(2 * std::int64_t{jobs}, kMaxTemporaries / 10 - 1);
  return static_cast<std::size_t>(std::clamp<std::int64_t>(kWaitingBytes / bytes, 1, most));
}

int JobCount(const CommandLine& line) {
  if (line.jobs > 0) return line.jobs;
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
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
int RenderFolder(const CommandLine& line, const SettingsFileReader& readSettings, std::ostream& out,
                 std::ostream& err) {
  std::string folder, error;
  if (!ResolveFolder(line.files.empty() ? "" : line.files.front(), &folder, &error)) {
    err << kProgram << EscapeControlCharacters(error) << "\n";
    return kExitFailed;
  }
  NoteSettingsFile(folder, err);
  const ViewerSettings settings = LoadSettingsOnce(folder, readSettings);
  const std::string prefix = OutputPrefix(FolderAsFolder(line.prefix));
  if (!RunOutputsDistinct(line, prefix, 1, err) || !ModeCanBeWritten(settings, line, err)) return kExitFailed;

  ViewerFrames frames;
  if (!RenderViewerFrames(folder, ViewerStart{line.overrides, nullptr, line.pictures, &settings}, &frames, &error)) {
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
int RenderList(const CommandLine& line, const SettingsFileReader& readSettings, std::ostream& out,
               std::ostream& err) {
  std::string folder, error;
  if (!ResolveFolder("", &folder, &error)) {
    err << kProgram << EscapeControlCharacters(error) << "\n";
    return kExitFailed;
  }
  NoteSettingsFile(folder, err);
  const ViewerSettings settings = LoadSettingsOnce(folder, readSettings);

  const PictureList list = OpenPictureIndex(line.files, line.pair);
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
  if (!RunOutputsDistinct(line, prefix, list.pictures.size(), err) || !ModeCanBeWritten(settings, line, err))
    return kExitFailed;
  // The viewer renders on this thread, one picture after another on one device; the files of
  // each are encoded and written on the workers and put in place here, whole and in the order of
  // the list. Pictures wait for their turn within a bound of memory.
  const std::size_t count = list.pictures.size();
  const int jobs = JobCount(line);
  std::optional<Workers> workers;
  if (jobs > 1) workers.emplace(jobs);
  struct Pending {
    std::future<void> done;
    std::unique_ptr<ViewerFrames> frames;
    PreparedPicture prepared;
  };
  std::deque<std::unique_ptr<Pending>> pending;
  const auto discardAll = [&]() {
    for (; !pending.empty(); pending.pop_front()) pending.front()->done.wait();
  };
  const auto commitOldest = [&]() {
    pending.front()->done.wait();
    const int status = CommitPicture(pending.front()->prepared, out, err);
    pending.pop_front();
    if (status != kExitWritten) discardAll();
    return status;
  };
  std::size_t inFlight = 1;

  ViewerRun run;
  bool started = false;
  for (std::size_t i = 0; i < count; ++i) {
    // Each picture is read when its turn comes; one whose file went bad since is passed over.
    PicturePair picture;
    std::string note;
    if (!LoadPicture(list, i, &picture, &note)) {
      err << kProgram << "note: " << EscapeControlCharacters(note) << "\n";
      continue;
    }
    auto job = std::make_unique<Pending>();
    job->frames = std::make_unique<ViewerFrames>();
    const ViewerStart start{line.overrides, &picture, line.pictures, &settings};
    const bool rendered = !started ? run.Start(folder, start, job->frames.get(), &error)
                                   : run.Next(picture, job->frames.get(), &error);
    if (!rendered) {
      while (!pending.empty())
        if (commitOldest() != kExitWritten) return kExitFailed;
      err << kProgram << EscapeControlCharacters(list.pictures[i].name) << ": " << EscapeControlCharacters(error)
          << "\n";
      return kExitFailed;
    }
    if (!started) inFlight = InFlight(line, *job->frames, jobs);
    started = true;
    Pending* p = job.get();
    const auto prepare = [&line, p, prefix = PicturePrefix(prefix, i, count),
                          animation = line.animation.empty() ? "" : AnimationPath(line.animation, i, count),
                          source = Quoted(list.pictures[i].name), name = list.pictures[i].name, first = i == 0] {
      p->prepared = PreparePicture(line, *p->frames, prefix, animation, source, name, first);
      p->frames.reset();
    };
    if (workers) {
      p->done = workers->Add(prepare);
    } else {
      std::promise<void> now;
      prepare();
      now.set_value();
      p->done = now.get_future();
    }
    pending.push_back(std::move(job));
    if (pending.size() >= inFlight && commitOldest() != kExitWritten) return kExitFailed;
  }
  while (!pending.empty())
    if (commitOldest() != kExitWritten) return kExitFailed;
  if (!started) {
    err << kProgram << "nothing to render: no picture of the list could be read when its turn came\n";
    return kExitFailed;
  }
  return kExitWritten;
}

// The picture's screens as the textures hold them at scale 1; the display's placement and filter
// play no part in a preview.
ViewerStart PreviewStart(SettingOverrides overrides, const PicturePair* picture, const ViewerSettings* settings) {
  overrides.texturemode = 1;
  return ViewerStart{overrides, picture, true, settings};
}

// --thumbnail SIZE INPUT OUTPUT, as a file manager's thumbnailer is called: OUTPUT is written
// whole, or not at all when INPUT holds no picture that can be shown.
int RenderThumbnail(const CommandLine& line, const SettingsFileReader& readSettings, std::ostream& out,
                    std::ostream& err) {
  const CommandLine plain;
  if (line.files.size() != 2) {
    err << kProgram << "--thumbnail SIZE needs two operands, INPUT and OUTPUT, not " << line.files.size() << "\n";
    return kExitUsage;
  }
  if (line.prefix != plain.prefix || line.pictures || line.plainMix || line.zoom != plain.zoom ||
      !line.animation.empty() || line.flickerMap || line.flickerScore || line.sheet) {
    err << kProgram << "--thumbnail writes OUTPUT only: it takes no --output, --pictures, --plain-mix, --zoom, "
                       "--animation, --flicker-map, --flicker-score or --sheet\n";
    return kExitUsage;
  }
  const std::string& input = line.files[0];
  const std::string& output = line.files[1];
  std::string folder, error;
  if (!ResolveFolder("", &folder, &error)) {
    err << kProgram << EscapeControlCharacters(error) << "\n";
    return kExitFailed;
  }
  const PictureList list = OpenPictureFiles({input}, line.pair);
  for (const std::string& note : list.notes) err << kProgram << "note: " << note << "\n";
  if (list.pictures.empty()) {
    err << kProgram << "no preview of " << Quoted(input)
        << ": it holds no picture; nothing was written\n";
    return kExitFailed;
  }
  const ViewerSettings settings = LoadSettingsOnce(folder, readSettings);
  ViewerFrames frames;
  if (!RenderViewerFrames(folder, PreviewStart(line.overrides, &list.pictures.front(), &settings), &frames, &error) ||
      frames.pictureA.rgb.empty() || frames.pictureB.rgb.empty()) {
    err << kProgram << "no preview of " << Quoted(input) << ": "
        << EscapeControlCharacters(error.empty() ? frames.note : error) << "; nothing was written\n";
    return kExitFailed;
  }
  std::vector<const RgbImage*> screens = {&frames.pictureA, &frames.pictureB};
  if (!frames.pictureC.rgb.empty()) screens.push_back(&frames.pictureC);
  const RgbImage preview = Thumbnail(screens, line.thumbnail);
  if (!WriteOutputFiles({PngFile(output, preview)}, &error)) {
    err << kProgram << EscapeControlCharacters(error) << "; nothing was written\n";
    return kExitFailed;
  }
  out << "Wrote " << Quoted(list.pictures.front().name) << ", " << preview.width << " x "
      << preview.height << ": " << Quoted(output) << "\n";
  return kExitWritten;
}

int Render(const CommandLine& line, const SettingsFileReader& readSettings, std::ostream& out, std::ostream& err) {
  if (line.thumbnail != 0) return RenderThumbnail(line, readSettings, out, err);
  struct stat status {};
  const bool oneFolder = line.files.size() == 1 && stat(line.files.front().c_str(), &status) == 0 &&
                         S_ISDIR(status.st_mode);
  if (line.files.empty() || oneFolder) return RenderFolder(line, readSettings, out, err);
  return RenderList(line, readSettings, out, err);
}

}  // namespace

int RunRender(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
              const SettingsFileReader& readSettings) {
  // Picture after picture takes buffers of the same sizes, frames of a megabyte and more among
  // them: memory freed is kept for the next instead of given back to the system and cleared
  // again when taken anew, which measured up to a quarter of a run on one core.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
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
    return Render(line, readSettings, out, err);
  } catch (const std::bad_alloc&) {
    err << kProgram << "out of memory; nothing was written\n";
    return kExitFailed;
  }
}
