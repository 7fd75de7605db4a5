#include "tools/render/output_files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>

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
    if (std::fflush(stream) != 0 || ::fsync(fd_) != 0) {
      const int writeErrno = errno;
      std::fclose(stream);
      errno = writeErrno;
      return Failed(reason);
    }
    if (std::fclose(stream) != 0) return Failed(reason);
    return true;
  }

  // Gives the written file its path, replacing whatever was there.
  bool PutInPlace(std::string* reason) {
    if (name_.empty()) {
      const std::string procPath = "/proc/self/fd/" + std::to_string(fd_);
      const bool linked = UnderFreshName(
          [&] {
            if (::linkat(AT_FDCWD, procPath.c_str(), folderFd_, name_.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
            // Without /proc, the descriptor itself can be linked by a process that may.
            return errno == ENOENT && ::linkat(fd_, "", folderFd_, name_.c_str(), AT_EMPTY_PATH) == 0;
          },
          reason);
      if (!linked) return false;
    }
    if (::renameat(folderFd_, name_.c_str(), folderFd_, base_.c_str()) != 0) return Failed(reason);
    Unname();
    return true;
  }

  void Discard() {
    if (!name_.empty()) {
      ::unlinkat(folderFd_, name_.c_str(), 0);
      Unname();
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

  // Has make create a file under fresh temporary names until one is free.
  bool UnderFreshName(const std::function<bool()>& make, std::string* reason) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (!Name(TemporaryName(), reason)) return false;
      if (make()) return true;
      const int error = errno;
      Unname();
      errno = error;
      if (error != EEXIST) break;
    }
    return Failed(reason);
  }

  // The temporary name is registered before the file exists, so that a stop signal at any point
  // after its creation removes it.
  bool Name(std::string name, std::string* reason) {
    slot_ = RegisterTemporary(folderFd_, name.c_str());
    if (slot_ < 0) {
      *reason = "too many files at once";
      return false;
    }
    name_ = std::move(name);
    return true;
  }

  void Unname() {
    ForgetTemporary(slot_);
    slot_ = -1;
    name_.clear();
  }

  int folderFd_ = -1;
  int fd_ = -1;
  int slot_ = -1;
  std::string base_;
  std::string name_;  // the temporary name, while the file has one
};

}  // namespace

struct UnplacedFiles::State {
  std::vector<std::string> paths;
  std::vector<PendingFile> pending;
};

UnplacedFiles::UnplacedFiles() = default;
UnplacedFiles::~UnplacedFiles() = default;
UnplacedFiles::UnplacedFiles(UnplacedFiles&&) noexcept = default;
UnplacedFiles& UnplacedFiles::operator=(UnplacedFiles&&) noexcept = default;

bool UnplacedFiles::Write(const std::vector<OutputFile>& files, std::string* error, Temporaries temporaries) {
  state_.reset();
  for (const OutputFile& file : files) {
    struct stat status {};
    if ((::stat(file.path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) || file.path.empty() ||
        file.path.back() == '/') {
      *error = CannotWrite(file.path, "it is a folder");
      return false;
    }
  }

  auto state = std::make_unique<State>();
  state->pending = std::vector<PendingFile>(files.size());
  std::string reason;
  for (std::size_t i = 0; i < files.size(); ++i) {
    state->paths.push_back(files[i].path);
    if (!state->pending[i].Open(files[i].path, temporaries, &reason) || !state->pending[i].Write(files[i], &reason)) {
      *error = CannotWrite(files[i].path, reason);
      return false;
    }
  }
  state_ = std::move(state);
  return true;
}

bool UnplacedFiles::PutInPlace(std::string* error) {
  if (!state_) return true;
  std::string reason;
  for (std::size_t i = 0; i < state_->pending.size(); ++i) {
    if (!state_->pending[i].PutInPlace(&reason)) {
      *error = CannotWrite(state_->paths[i], reason);
      state_.reset();
      return false;
    }
  }
  state_.reset();
  return true;
}

bool WriteOutputFiles(const std::vector<OutputFile>& files, std::string* error, Temporaries temporaries) {
  UnplacedFiles written;
  return written.Write(files, error, temporaries) && written.PutInPlace(error);
}
