// Runs a program as a child process with a deadline and reports how it ended, what it printed
// and how much memory it held at its peak.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace hostile {

struct RunOptions {
  std::vector<std::string> arguments;         // program first
  std::vector<std::string> environment;       // NAME=value, added to the parent's
  std::chrono::milliseconds deadline{60000};  // killed (SIGKILL) once it has passed
  bool asNobody = false;                      // drop to uid/gid 65534 first (only when root)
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

RunOutcome Run(const RunOptions& options);

// The user a child runs as for permissions to be checked: root reads and writes anything.
bool RunningAsRoot();

}  // namespace hostile
