// Runs a program to its end and keeps what it said.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
  int status = -1;  // exit status, or -1 if it did not exit normally within the deadline
  std::string out, err;
};

struct ProcessOptions {
  std::string workingFolder;  // "" keeps the caller's
  long fileSizeLimit = -1;    // bytes any file may grow to (RLIMIT_FSIZE); -1 for no limit
  int deadlineSeconds = 60;
};

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options = {});
