#include "tools/render/output_files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/rtl/ErrorLines.h"
#include "tools/render/stop_signals.h"

namespace {

std::string CannotWrite(const std::string& path, const std::string& reason) {
  return "cannot write " + QuotedPath(path) + ": " + reason;
}

// ".qm-" and six characters from a 62-letter alphabet.
std::string TemporaryName() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[6] = {};
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    const auto seed = static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(time(nullptr));
    for (std::size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(seed >> (i * 5));
  }
  std::string name = ".qm-";
  for (unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
  return name;
}

class PendingFile {
 public:
  PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() { Discard(); }

  // Opens the destination's folder and an unnamed or temporary file in it.
  bool Open(const std::string& path, Temporaries temporaries, std::string* reason) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    base_ = slash == std::string::npos ? path : path.substr(slash + 1);
    folderFd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) return Failed(reason);
    if (temporaries == Temporaries::UnnamedWherePossible) {
      fd_ = ::openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
      if (fd_ >= 0) return true;
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return Failed(reason);
    }
    // The mode as for any new file of the user: 0666 less the umask.
    return UnderFreshName(
        [this] {
          fd_ = ::openat(folderFd_, name_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
          return fd_ >= 0;
        },
        reason);
  }

  // A character device or a pipe is written into as it is: it has no content to replace.
  bool OpenDirect(const std::string& path, std::string* reason) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    return fd_ >= 0 || Failed(reason);
  }

  bool Write(const OutputFile& file, std::string* reason) {
    const int copy = ::dup(fd_);
    std::FILE* stream = copy < 0 ? nullptr : ::fdopen(copy, "wb");
    if (stream == nullptr) {
      if (copy >= 0) ::close(copy);
      return Failed(reason);
    }
    errno = 0;
    if (!file.write(stream, reason)) {
      std::fclose(stream);
      return false;
    }
    // No fsync: the rename keeps a name from ever naming part of a file, and forcing each file to
    // the disk first cost a third of a run's time and more when other programs write too.
    if (std::fflush(stream) != 0) {
      const int writeErrno = errno;
      std::fclose(stream);
      errno = writeErrno;
      return Failed(reason);
    }
    if (std::fclose(stream) != 0) return Failed(reason);
    return true;
  }

  // Makes ready everything the rename needs: the written file under a temporary name, and
  // whatever the path holds now under another, so that it can be put back. A file that cannot be
  // replaced (immutable, or in a folder that forbids it) fails here, before any file is renamed.
  bool Prepare(std::string* reason) {
    if (name_.empty()) {
      const std::string procPath = "/proc/self/fd/" + std::to_string(fd_);
      const bool linked = UnderFreshName(
          name_, slot_,
          [&] {
            if (::linkat(AT_FDCWD, procPath.c_str(), folderFd_, name_.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
            // Without /proc, the descriptor itself can be linked by a process that may.
            return errno == ENOENT && ::linkat(fd_, "", folderFd_, name_.c_str(), AT_EMPTY_PATH) == 0;
          },
          reason);
      if (!linked) return false;
    }
    struct stat status {};
    if (::fstatat(folderFd_, base_.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return true;
      return Failed(reason);
    }
    return UnderFreshName(
        oldName_, oldSlot_,
        [&] { return ::linkat(folderFd_, base_.c_str(), folderFd_, oldName_.c_str(), 0) == 0; }, reason);
  }

  // Gives the written file its path, replacing whatever was there.
  bool PutInPlace(std::string* reason) {
    if (::renameat(folderFd_, name_.c_str(), folderFd_, base_.c_str()) != 0) return Failed(reason);
    Unname(name_, slot_);
    placed_ = true;
    return true;
  }

  // Puts back what the path held before PutInPlace, or removes the path where it held nothing.
  void PutBack() {
    if (!placed_) return;
    if (oldName_.empty()) {
      ::unlinkat(folderFd_, base_.c_str(), 0);
    } else if (::renameat(folderFd_, oldName_.c_str(), folderFd_, base_.c_str()) == 0) {
      Unname(oldName_, oldSlot_);
    }
    placed_ = false;
  }

  void Discard() {
    for (auto [name, slot] : {std::pair{&name_, &slot_}, std::pair{&oldName_, &oldSlot_}}) {
      if (name->empty()) continue;
      ::unlinkat(folderFd_, name->c_str(), 0);
      Unname(*name, *slot);
    }
    if (fd_ >= 0) ::close(fd_);
    if (folderFd_ >= 0) ::close(folderFd_);
    fd_ = folderFd_ = -1;
  }

 private:
  bool Failed(std::string* reason) const {
    *reason = std::strerror(errno != 0 ? errno : EIO);
    return false;
  }

  // Has make create a file under fresh temporary names, given to name, until one is free.
  bool UnderFreshName(std::string& name, int& slot, const std::function<bool()>& make, std::string* reason) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (!Name(TemporaryName(), name, slot, reason)) return false;
      if (make()) return true;
      const int error = errno;
      Unname(name, slot);
      errno = error;
      if (error != EEXIST) break;
    }
    return Failed(reason);
  }

  // A temporary name is registered before the file exists, so that a stop signal at any point
  // after its creation removes it.
  bool Name(std::string chosen, std::string& name, int& slot, std::string* reason) {
    slot = RegisterTemporary(folderFd_, chosen.c_str());
    if (slot < 0) {
      *reason = "too many files at once";
      return false;
    }
    name = std::move(chosen);
    return true;
  }

  static void Unname(std::string& name, int& slot) {
    ForgetTemporary(slot);
    slot = -1;
    name.clear();
  }

  bool UnderFreshName(const std::function<bool()>& make, std::string* reason) {
    return UnderFreshName(name_, slot_, make, reason);
  }

  int folderFd_ = -1;
  int fd_ = -1;
  int slot_ = -1;
  int oldSlot_ = -1;
  bool placed_ = false;
  std::string base_;
  std::string name_;     // the temporary name, while the written file has one
  std::string oldName_;  // what the path held before, while it is kept for putting back
};

// What a destination is now, as far as writing it goes.
enum class Destination { Replaced, WrittenInto, Refused };

Destination Classify(const std::string& path, std::string* reason) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return Destination::Replaced;
  if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) return Destination::WrittenInto;
  if (S_ISDIR(status.st_mode)) {
    *reason = "it is a folder";
  } else if (S_ISBLK(status.st_mode)) {
    *reason = "it is a block device, which is never written";
  } else {
    *reason = "it is not a regular file, a character device or a pipe";
  }
  return Destination::Refused;
}

// The file a path names, or would name once written: its inode where it exists, else its
// folder's inode and its name; the path itself where even the folder is not there.
std::string Identity(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    return "inode " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
  }
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (::stat(folder.c_str(), &status) == 0) {
    return "in " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + " " +
           path.substr(slash == std::string::npos ? 0 : slash + 1);
  }
  return "path " + path;
}

}  // namespace

bool DistinctOutputs(const std::vector<std::string>& paths, std::string* error) {
  std::map<std::string, std::string> seen;
  for (const std::string& path : paths) {
    const auto [first, added] = seen.emplace(Identity(path), path);
    if (!added) {
      *error = "two outputs are the same file: " + QuotedPath(first->second) +
               (first->second == path ? " is named twice" : " and " + QuotedPath(path));
      return false;
    }
  }
  return true;
}

struct UnplacedFiles::State {
  std::vector<std::string> paths;
  std::vector<Destination> destinations;
  std::vector<PendingFile> pending;
  std::vector<std::string> direct;  // the bytes of each device or pipe, written in PutInPlace
};

UnplacedFiles::UnplacedFiles() = default;
UnplacedFiles::~UnplacedFiles() = default;
UnplacedFiles::UnplacedFiles(UnplacedFiles&&) noexcept = default;
UnplacedFiles& UnplacedFiles::operator=(UnplacedFiles&&) noexcept = default;

namespace {

// A device or a pipe cannot be taken back, so what goes into it is made first and written last.
bool Made(const OutputFile& file, std::string* bytes, std::string* reason) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* memory = open_memstream(&buffer, &size);
  if (memory == nullptr) {
    *reason = std::strerror(errno);
    return false;
  }
  const bool written = file.write(memory, reason);
  const bool closed = std::fclose(memory) == 0;
  if (written && closed) bytes->assign(buffer, size);
  std::free(buffer);
  if (written && !closed) *reason = std::strerror(errno != 0 ? errno : EIO);
  return written && closed;
}

}  // namespace

bool UnplacedFiles::Write(const std::vector<OutputFile>& files, std::string* error, Temporaries temporaries) {
  state_.reset();
  auto state = std::make_unique<State>();
  for (const OutputFile& file : files) {
    std::string reason;
    state->destinations.push_back(Classify(file.path, &reason));
    if (file.path.empty() || file.path.back() == '/') {
      reason = "it is a folder";
      state->destinations.back() = Destination::Refused;
    }
    if (state->destinations.back() == Destination::Refused) {
      *error = CannotWrite(file.path, reason);
      return false;
    }
    state->paths.push_back(file.path);
  }
  if (!DistinctOutputs(state->paths, error)) return false;

  state->pending = std::vector<PendingFile>(files.size());
  state->direct.resize(files.size());
  std::string reason;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const bool ready = state->destinations[i] == Destination::Replaced
                           ? state->pending[i].Open(files[i].path, temporaries, &reason) &&
                                 state->pending[i].Write(files[i], &reason)
                           : Made(files[i], &state->direct[i], &reason);
    if (!ready) {
      *error = CannotWrite(files[i].path, reason);
      return false;
    }
  }
  state_ = std::move(state);
  return true;
}

bool UnplacedFiles::PutInPlace(std::string* error, std::vector<std::string>* writtenOnFailure,
                               const std::function<void()>& onceInPlace) {
  if (writtenOnFailure != nullptr) writtenOnFailure->clear();
  const std::unique_ptr<State> state = std::move(state_);
  if (!state) return true;
  const std::size_t count = state->paths.size();
  std::string reason;
  for (std::size_t i = 0; i < count; ++i) {
    if (state->destinations[i] == Destination::Replaced && !state->pending[i].Prepare(&reason)) {
      *error = CannotWrite(state->paths[i], reason);
      return false;
    }
  }
  // Devices and pipes cannot be taken back, so they come once every file to replace is ready.
  std::vector<std::string> writtenInto;
  const auto failed = [&](std::size_t i) {
    *error = CannotWrite(state->paths[i], reason);
    if (writtenOnFailure != nullptr) *writtenOnFailure = writtenInto;
    return false;
  };
  for (std::size_t i = 0; i < count; ++i) {
    if (state->destinations[i] != Destination::WrittenInto) continue;
    const std::string& bytes = state->direct[i];
    const OutputFile made{state->paths[i], [&bytes](std::FILE* file, std::string* why) {
                            if (std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size()) return true;
                            *why = std::strerror(errno != 0 ? errno : EIO);
                            return false;
                          }};
    if (!state->pending[i].OpenDirect(state->paths[i], &reason) || !state->pending[i].Write(made, &reason))
      return failed(i);
    writtenInto.push_back(state->paths[i]);
  }
  // Never half renamed, or half put back.
  const StopSignalsHeld held;
  for (std::size_t i = 0; i < count; ++i) {
    if (state->destinations[i] != Destination::Replaced) continue;
    if (!state->pending[i].PutInPlace(&reason)) {
      for (std::size_t j = 0; j < i; ++j) state->pending[j].PutBack();
      return failed(i);
    }
  }
  if (onceInPlace) onceInPlace();
  return true;
}

bool WriteOutputFiles(const std::vector<OutputFile>& files, std::string* error, Temporaries temporaries,
                      std::vector<std::string>* writtenOnFailure, const std::function<void()>& onceInPlace) {
  if (writtenOnFailure != nullptr) writtenOnFailure->clear();
  UnplacedFiles written;
  return written.Write(files, error, temporaries) && written.PutInPlace(error, writtenOnFailure, onceInPlace);
}
