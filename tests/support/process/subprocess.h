// Runs a program as a child process with a deadline and reports how it ended, what it printed
// and how much memory it held at its peak.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace qmtest {

struct RunOptions {
  std::vector<std::string> arguments;         // program first
  std::vector<std::string> environment;       // NAME=value, added to the parent's
  std::vector<std::string> unset;             // NAMEs left out of the parent's environment
  std::string errorFile;                      // "": stderr into RunOutcome::err; else into this file,
                                              // readable while the child runs
  std::string outputFile;                     // the same for stdout
  std::chrono::milliseconds deadline{60000};  // killed (SIGKILL) once it has passed
  bool asNobody = false;                      // drop to uid/gid 65534 first (only when root)
  std::string workingFolder;                  // "" keeps the caller's
  long fileSizeLimit = -1;                    // bytes any file may grow to (RLIMIT_FSIZE); -1 for no limit
};

struct RunOutcome {
  bool started = false;
  bool timedOut = false;
  bool exited = false;  // a normal exit with a status
  int status = -1;
  int signal = 0;       // the signal that ended it, when it did not exit
  std::string out, err;
  long maxRssKiB = 0;

  // A crash, a kill or a sanitizer's report on stderr.
  bool Crashed() const;
  std::string Describe() const;
};

RunOutcome RunToEnd(const RunOptions& options);

// A child started and not yet collected; collecting it (or dropping it) ends it at the latest
// when the timeout has passed.
struct Child {
  Child() = default;
  Child(Child&& other) noexcept { *this = std::move(other); }
  Child& operator=(Child&& other) noexcept {
    pid = other.pid;
    outFd = other.outFd;
    errFd = other.errFd;
    failFd = other.failFd;
    outcome = other.outcome;
    other.pid = -1;
    return *this;
  }
  ~Child();
  bool Running() const;

  int pid = -1;
  int outFd = -1, errFd = -1, failFd = -1;
  RunOutcome outcome;  // how far it got before running
};

Child Spawn(const RunOptions& options);
RunOutcome Collect(Child& child, std::chrono::milliseconds timeout);
// Waits up to timeout for the child to end, leaving it to Collect; true once it has ended.
bool WaitEnded(const Child& child, std::chrono::milliseconds timeout);

// The user a child runs as for permissions to be checked: root reads and writes anything.
bool RunningAsRoot();

// The short form: the exit status alone, -1 when the program did not exit normally within the
// deadline.
struct ProcessResult {
  int status = -1;
  std::string out, err;
};

struct ProcessOptions {
  std::string workingFolder;  // "" keeps the caller's
  long fileSizeLimit = -1;    // bytes any file may grow to (RLIMIT_FSIZE); -1 for no limit
  int deadlineSeconds = 60;
};

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options = {});

// User and system CPU time of a running process, all its threads, in seconds; 0 where it cannot
// be read.
double CpuSecondsOf(pid_t pid);

}  // namespace qmtest
