#include "tools/render/render_main.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <algorithm>

#include "cli/command_line.h"
#include "pictures/picture_formats.h"
#include "pictures/picture_list.h"
#include "platform/rtl/ErrorLines.h"
#include "platform/rtl/SysUtils.h"
#include "tools/render/apng_output.h"
#include "tools/render/options.h"
#include "tools/render/output_files.h"
#include "tools/render/png_output.h"
#include "tools/render/render_frames.h"
#include "tools/render/stop_signals.h"

namespace {

constexpr const char* kProgram = "quillmesh-render: ";

// Three pictures are held at once; this keeps them within a few hundred megabytes.
constexpr std::int64_t kMaxWrittenPixels = std::int64_t{8192} * 8192;

std::string Quoted(const std::string& path) { return QuotedPath(path); }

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

// One picture's files made ready on any thread: what goes to stderr first (a note, or the reason
// nothing can be written), the files written but not yet in place, and the lines that name them.
struct PreparedPicture {
  int status = kExitWritten;
  std::string errText;
  UnplacedFiles files;
  std::string writeError;  // why the files could not be written, when they could not
  std::string outText;
};

PreparedPicture PreparePicture(const CommandLine& line, const ViewerFrames& frames, const std::string& prefix,
                               const std::string& animation, const std::string& source) {
  PreparedPicture prepared;
  const auto fail = [&prepared](const std::string& text) {
    prepared.errText += text;
    prepared.status = kExitFailed;
    return std::move(prepared);
  };
  const RgbImage* a = &frames.frameA;
  const RgbImage* b = &frames.frameB;
  if (line.pictures) {
    if (frames.pictureA.rgb.empty() || frames.pictureB.rgb.empty())
      return fail(std::string(kProgram) + "no pictures to write: " + frames.note + "\n");
    a = &frames.pictureA;
    b = &frames.pictureB;
  } else if (!frames.note.empty()) {
    prepared.errText += std::string(kProgram) + "note: " + frames.note + "; the frames show what the viewer shows then\n";
  }

  const std::int64_t width = std::int64_t{a->width} * line.zoom;
  const std::int64_t height = std::int64_t{a->height} * line.zoom;
  if (width * height > kMaxWrittenPixels) {
    return fail(std::string(kProgram) + "a zoom of " + std::to_string(line.zoom) + " makes pictures of " +
                std::to_string(width) + " x " + std::to_string(height) + " pixels, more than the " +
                std::to_string(kMaxWrittenPixels) + " (8192 x 8192) written at most; nothing was written\n");
  }

  const MixMode mode = line.plainMix ? MixMode::Stored : MixMode::Linear;
  const RgbImage mix = Enlarge(Mix(*a, *b, mode), line.zoom);
  const RgbImage largeA = Enlarge(*a, line.zoom);
  const RgbImage largeB = Enlarge(*b, line.zoom);
  std::vector<OutputFile> outputs = {
      PngFile(FramePath(prefix, 'a'), largeA),
      PngFile(FramePath(prefix, 'b'), largeB),
      PngFile(MixPath(prefix), mix),
  };
  const std::vector<AnimationFrame> cycle =
      ViewerCycle(largeA, largeB, frames.settings.frequency, frames.settings.hold);
  if (!animation.empty()) {
    if (cycle.empty())
      return fail(std::string(kProgram) +
                  "a refresh rate of 0 Hz gives the animation's frames no duration; nothing was written\n");
    outputs.push_back(AnimationFile(animation, cycle));
  }
  if (!prepared.files.Write(outputs, &prepared.writeError) && prepared.writeError.empty())
    prepared.writeError = "the files cannot be written";

  const char* what = line.pictures ? "picture" : "frame";
  const std::string size = std::to_string(mix.width) + " x " + std::to_string(mix.height);
  std::ostringstream out;
  out << "Wrote " << source << ", " << size << " each:\n"
      << "  " << EscapeControlCharacters(outputs[0].path) << "  " << what << " A\n"
      << "  " << EscapeControlCharacters(outputs[1].path) << "  " << what << " B\n"
      << "  " << EscapeControlCharacters(outputs[2].path) << "  A and B mixed "
      << (mode == MixMode::Linear ? "in linear light, as the eye sees them alternate"
                                  : "by the plain average of their stored values")
      << "\n";
  if (!animation.empty())
    out << "  " << EscapeControlCharacters(animation) << "  A and B alternating, each for " << cycle[0].delayNumerator
        << "/" << cycle[0].delayDenominator << " s, looping\n";
  prepared.outText = out.str();
  return prepared;
}

// One picture's files, each set whole or not at all.
int CommitPicture(const CommandLine& line, PreparedPicture& prepared, const std::string& prefix,
                  std::ostream& out, std::ostream& err) {
  err << prepared.errText;
  if (prepared.status != kExitWritten) return prepared.status;
  std::string error = prepared.writeError;
  if (!error.empty() || !prepared.files.PutInPlace(&error)) {
    err << kProgram << EscapeControlCharacters(error) << "; nothing "
        << (prefix == OutputPrefix(line.prefix) ? "was" : "more was") << " written\n";
    return kExitFailed;
  }
  out << prepared.outText;
  return kExitWritten;
}

int WritePicture(const CommandLine& line, const ViewerFrames& frames, const std::string& prefix,
                 const std::string& animation, const std::string& source, std::ostream& out, std::ostream& err) {
  PreparedPicture prepared = PreparePicture(line, frames, prefix, animation, source);
  return CommitPicture(line, prepared, prefix, out, err);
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

// Each picture waiting holds its frames, their enlargements and mix and the encoded files:
// about seven images of three bytes a pixel.
std::size_t InFlight(const CommandLine& line, const ViewerFrames& frames, int jobs) {
  constexpr std::int64_t kWaitingBytes = std::int64_t{512} << 20;
  const RgbImage& image = line.pictures ? frames.pictureA : frames.frameA;
  const std::int64_t bytes = std::max<std::int64_t>(1, std::int64_t{image.width} * image.height) * line.zoom *
                             line.zoom * 3 * 7;
  // Each waiting picture may hold four named temporaries where a file system has no unnamed ones.
  const std::int64_t most = std::min<std::int64_t>(2 * std::int64_t{jobs}, kMaxTemporaries / 4 - 1);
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
int RenderFolder(const CommandLine& line, std::ostream& out, std::ostream& err) {
  std::string folder, error;
  if (!ResolveFolder(line.files.empty() ? "" : line.files.front(), &folder, &error)) {
    err << kProgram << EscapeControlCharacters(error) << "\n";
    return kExitFailed;
  }
  NoteSettingsFile(folder, err);

  ViewerFrames frames;
  if (!RenderViewerFrames(folder, ViewerStart{line.overrides, nullptr, line.pictures}, &frames, &error)) {
    const bool pairMissing =
        error.find("texture0.$c") != std::string::npos || error.find("texture1.$c") != std::string::npos;
    const std::string hint = pairMissing && !line.files.empty() ? ListHint(folder, line.files.front()) : "";
    err << kProgram << EscapeControlCharacters(error + hint) << "\n";
    return kExitFailed;
  }
  return WritePicture(line, frames, OutputPrefix(line.prefix), line.animation, "the pictures of " + Quoted(folder),
                      out, err);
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
  // The viewer renders on this thread, one picture after another on one device; the files of
  // each are encoded and written on the workers and put in place here, whole and in the order of
  // the list. Pictures wait for their turn within a bound of memory.
  const std::string prefix = OutputPrefix(line.prefix);
  const std::size_t count = list.pictures.size();
  const int jobs = JobCount(line);
  std::optional<Workers> workers;
  if (jobs > 1) workers.emplace(jobs);
  struct Pending {
    std::future<void> done;
    std::unique_ptr<ViewerFrames> frames;
    PreparedPicture prepared;
    std::string prefix;
  };
  std::deque<std::unique_ptr<Pending>> pending;
  const auto commitOldest = [&]() {
    Pending& oldest = *pending.front();
    oldest.done.wait();
    const int status = CommitPicture(line, oldest.prepared, oldest.prefix, out, err);
    pending.pop_front();
    return status;
  };
  const auto discardAll = [&]() {
    for (; !pending.empty(); pending.pop_front()) pending.front()->done.wait();
  };
  const auto commitAll = [&]() {
    while (!pending.empty()) {
      if (commitOldest() != kExitWritten) {
        discardAll();
        return kExitFailed;
      }
    }
    return kExitWritten;
  };
  std::size_t inFlight = 1;

  ViewerRun run;
  for (std::size_t i = 0; i < count; ++i) {
    auto job = std::make_unique<Pending>();
    job->frames = std::make_unique<ViewerFrames>();
    job->prefix = PicturePrefix(prefix, i, count);
    ViewerStart start{line.overrides, &list.pictures[i], line.pictures};
    const bool rendered = i == 0 ? run.Start(folder, start, job->frames.get(), &error)
                                 : run.Next(list.pictures[i], job->frames.get(), &error);
    if (!rendered) {
      if (commitAll() != kExitWritten) return kExitFailed;
      err << kProgram << EscapeControlCharacters(list.pictures[i].name) << ": " << EscapeControlCharacters(error)
          << "\n";
      return kExitFailed;
    }
    const std::string animation = line.animation.empty() ? "" : AnimationPath(line.animation, i, count);
    const std::string source = Quoted(list.pictures[i].name);
    Pending* p = job.get();
    if (i == 0) inFlight = InFlight(line, *p->frames, jobs);
    const auto prepare = [&line, p, animation, source] {
      p->prepared = PreparePicture(line, *p->frames, p->prefix, animation, source);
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
    if (pending.size() >= inFlight && commitOldest() != kExitWritten) {
      discardAll();
      return kExitFailed;
    }
  }
  return commitAll();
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
    out << (line.help ? HelpText(Program::Render) : VersionText(Program::Render));
    return kExitWritten;
  }
  try {
    return Render(line, out, err);
  } catch (const std::bad_alloc&) {
    err << kProgram << "out of memory; nothing was written\n";
    return kExitFailed;
  }
}
