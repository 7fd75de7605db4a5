// The run-time library's untyped-file input, with its I/O errors raised as EInOutError.
//
// Implemented:
//   - TUntypedFile with AssignFile, Reset (record size), BlockRead (with the amount read) and
//     CloseFile; a failing call raises EInOutError whose Message names the file and the reason
//
// Extension: SetReadDeadline bounds how long reads of a file that is not a regular file (a pipe,
// a device) may wait for data, for a caller that must not be held by a writer that sends nothing.
//
// Departure: Reset opens for reading only. The run-time library's default file mode asks for
// read and write access, so a read-only file fails to open although it is only read.
// A folder in the place of a file fails at Reset; a FIFO without a writer reads as empty. The
// file is closed when the TUntypedFile ends, so that an error between Reset and CloseFile leaks
// no descriptor.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/rtl/SysUtils.h"

class TUntypedFile {
 public:
  TUntypedFile() = default;
  TUntypedFile(const TUntypedFile&) = delete;
  TUntypedFile& operator=(const TUntypedFile&) = delete;
  ~TUntypedFile();

  const std::string& Name() const { return name_; }
  bool IsOpen() const { return fd_ >= 0; }

 private:
  friend void AssignFile(TUntypedFile& file, const std::string& fileName);
  friend void Reset(TUntypedFile& file, std::size_t recordSize);
  friend void BlockRead(TUntypedFile& file, void* buffer, std::size_t count, std::size_t* amountRead);
  friend void CloseFile(TUntypedFile& file);
  friend void SetReadDeadline(TUntypedFile& file, int milliseconds);

  std::string name_;
  bool assigned_ = false;
  int fd_ = -1;
  bool regular_ = true;
  std::size_t recordSize_ = 128;
  std::chrono::steady_clock::time_point deadline_{};
  int deadlineMilliseconds_ = 0;  // 0: reads wait as long as the file takes
};

// Names the file; closes it first if it is open.
void AssignFile(TUntypedFile& file, const std::string& fileName);

// Opens the assigned file for reading, positioned at its start, with records of recordSize
// bytes (the run-time library's default is 128). An open file is closed and opened again.
void Reset(TUntypedFile& file, std::size_t recordSize = 128);

// Reads up to count records. With amountRead, a short read at the end of the file is no error
// and *amountRead is the number of whole records read; without it, a short read raises.
void BlockRead(TUntypedFile& file, void* buffer, std::size_t count, std::size_t* amountRead = nullptr);

void CloseFile(TUntypedFile& file);

// From now on, reads of the open file wait at most milliseconds in all for data where it is not a
// regular file; past that BlockRead raises EInOutError (ETIMEDOUT). A regular file is read as
// ever. Reset clears the deadline.
void SetReadDeadline(TUntypedFile& file, int milliseconds);
