#include "platform/rtl/FileInput.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/rtl/ErrorLines.h"

namespace {

// Both strerror_r flavours: the GNU one returns the text, the POSIX one fills the buffer.
[[maybe_unused]] const char* ErrorText(int result, const char* buffer) { return result == 0 ? buffer : "Unknown error"; }
[[maybe_unused]] const char* ErrorText(const char* text, const char*) { return text; }

std::string Reason(int error) {
  char buffer[256] = {};
  return ErrorText(strerror_r(error, buffer, sizeof buffer), buffer);
}

[[noreturn]] void Raise(const char* doing, const TUntypedFile& file, int error, const std::string& reason) {
  throw EInOutError(error, std::string("Cannot ") + doing + " file " + QuotedPath(file.Name()) + ": " + reason);
}

[[noreturn]] void RaiseErrno(const char* doing, const TUntypedFile& file, int error) {
  Raise(doing, file, error, Reason(error));
}

// Waits for data or the end until the deadline; false once it has passed. The wait is cut into
// short steps, as a pipe that never had a writer reports neither and reads as ended.
bool WaitForData(const TUntypedFile& file, int fd, std::chrono::steady_clock::time_point deadline) {
  const auto now = std::chrono::steady_clock::now();
  if (now >= deadline) return false;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
  pollfd ready{fd, POLLIN, 0};
  if (::poll(&ready, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 50))) < 0 && errno != EINTR) {
    RaiseErrno("read", file, errno);
  }
  return true;
}

}  // namespace

TUntypedFile::~TUntypedFile() {
  if (fd_ >= 0) ::close(fd_);
}

void AssignFile(TUntypedFile& file, const std::string& fileName) {
  if (file.fd_ >= 0) {
    ::close(file.fd_);
    file.fd_ = -1;
  }
  file.name_ = fileName;
  file.assigned_ = true;
}

void Reset(TUntypedFile& file, std::size_t recordSize) {
  if (!file.assigned_) Raise("open", file, EBADF, "no file name was assigned");
  if (recordSize == 0) Raise("open", file, EINVAL, "the record size is 0");
  if (file.fd_ >= 0) {
    ::close(file.fd_);
    file.fd_ = -1;
  }
  int fd;
  do {
    fd = ::open(file.name_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) RaiseErrno("open", file, errno);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    RaiseErrno("open", file, error);
  }
  if (S_ISDIR(status.st_mode)) {
    ::close(fd);
    RaiseErrno("open", file, EISDIR);
  }
  // Opened without blocking so that a FIFO with no writer cannot stall the open; reads block
  // as usual, and such a FIFO simply reads as empty.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  file.fd_ = fd;
  file.regular_ = S_ISREG(status.st_mode);
  file.recordSize_ = recordSize;
  file.deadlineMilliseconds_ = 0;
}

void SetReadDeadline(TUntypedFile& file, int milliseconds) {
  file.deadlineMilliseconds_ = milliseconds > 0 ? milliseconds : 0;
  file.deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(file.deadlineMilliseconds_);
  if (file.fd_ < 0 || file.regular_) return;
  // Reads that cannot wait, so that each wait goes through the deadline.
  const int flags = ::fcntl(file.fd_, F_GETFL);
  if (flags >= 0) ::fcntl(file.fd_, F_SETFL, file.deadlineMilliseconds_ > 0 ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

void BlockRead(TUntypedFile& file, void* buffer, std::size_t count, std::size_t* amountRead) {
  if (amountRead != nullptr) *amountRead = 0;
  if (file.fd_ < 0) Raise("read", file, EBADF, "the file is not open");
  if (count > std::numeric_limits<std::size_t>::max() / file.recordSize_) {
    Raise("read", file, EINVAL, "too many records asked for");
  }
  const std::size_t wanted = count * file.recordSize_;
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t got = 0;
  const bool waitsBounded = file.deadlineMilliseconds_ > 0 && !file.regular_;
  while (got < wanted) {
    const ssize_t n = ::read(file.fd_, bytes + got, wanted - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && waitsBounded) {
      if (WaitForData(file, file.fd_, file.deadline_)) continue;
      Raise("read", file, ETIMEDOUT,
            "nothing more came within " + std::to_string(file.deadlineMilliseconds_) + " ms, and it did not end");
    }
    if (n < 0) RaiseErrno("read", file, errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  const std::size_t records = got / file.recordSize_;
  if (amountRead != nullptr) {
    *amountRead = records;
  } else if (records < count) {
    Raise("read", file, ENODATA, "it ends before the " + std::to_string(wanted) + " bytes asked for");
  }
}

void CloseFile(TUntypedFile& file) {
  if (file.fd_ < 0) Raise("close", file, EBADF, "the file is not open");
  const int fd = file.fd_;
  file.fd_ = -1;
  // The descriptor is gone whatever close answers, so EINTR is not retried.
  if (::close(fd) != 0 && errno != EINTR) RaiseErrno("close", file, errno);
}
