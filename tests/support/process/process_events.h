// The kernel's reports of processes made (its process events connector, which needs
// CAP_NET_ADMIN): to show that a program starts no other one, however briefly it would run.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qmtest {

class ProcessEvents {
 public:
  // Listens from now on; Listening() says whether it could.
  ProcessEvents();
  ~ProcessEvents();
  ProcessEvents(const ProcessEvents&) = delete;
  ProcessEvents& operator=(const ProcessEvents&) = delete;

  bool Listening() const { return socket_ >= 0; }
  // Why it cannot listen, or why a report may have been missed ("" for neither).
  std::string Fault() const;
  // Makes a process of its own and waits until its report has been read, so that every report
  // of what came before it has been too; false where none came within the time.
  bool CaughtUp(std::chrono::milliseconds patience);
  // The processes (not threads) that parent made since listening began, as read so far.
  std::vector<pid_t> MadeBy(pid_t parent) const;

 private:
  void Read();

  int socket_ = -1;
  int stop_[2] = {-1, -1};
  std::string fault_;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::vector<std::pair<pid_t, pid_t>> made_;  // parent, child
};

}  // namespace qmtest
