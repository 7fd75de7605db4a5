#include "tests/support/process/subprocess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace qmtest {

namespace {

constexpr uid_t kNobody = 65534;

[[noreturn]] void ChildFailed(int errorPipe, const char* step, int exitStatus = 127) {
  const int error = errno;
  char message[256];
  const int length = std::snprintf(message, sizeof message, "%s: %s", step, std::strerror(error));
  if (length > 0) (void)!write(errorPipe, message, static_cast<std::size_t>(length));
  _exit(exitStatus);
}

}  // namespace

bool RunningAsRoot() { return geteuid() == 0; }

bool RunOutcome::Crashed() const {
  if (!started || timedOut || !exited) return true;
  for (const char* marker : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                             "SUMMARY: UndefinedBehaviorSanitizer", "terminate called", "Segmentation fault"}) {
    if (err.find(marker) != std::string::npos) return true;
  }
  return false;
}

std::string RunOutcome::Describe() const {
  std::ostringstream text;
  if (!started) text << "did not start";
  else if (timedOut) text << "still running at the deadline (killed)";
  else if (exited) text << "exited with status " << status;
  else text << "ended by signal " << signal << " (" << strsignal(signal) << ")";
  text << ", peak memory " << maxRssKiB / 1024 << " MiB\n--- stdout ---\n" << out << "--- stderr ---\n" << err;
  return text.str();
}

Child Spawn(const RunOptions& options) {
  Child spawned;
  RunOutcome& outcome = spawned.outcome;
  int outPipe[2], errPipe[2], failPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0 || pipe2(failPipe, O_CLOEXEC) != 0) {
    outcome.err = std::string("pipe: ") + std::strerror(errno);
    return spawned;
  }

  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool keep = true;
    for (const std::string& name : options.unset) keep = keep && text.rfind(name + "=", 0) != 0;
    if (keep) environment.push_back(text);
  }
  environment.insert(environment.end(), options.environment.begin(), options.environment.end());
  std::vector<char*> argv, envp;
  for (const std::string& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) {
    outcome.err = std::string("fork: ") + std::strerror(errno);
    return spawned;
  }
  if (child == 0) {
    const int devNull = open("/dev/null", O_RDONLY);
    const int errTarget = options.errorFile.empty()
                              ? errPipe[1]
                              : open(options.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int outTarget = options.outputFile.empty() ? outPipe[1]
                                                     : open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (devNull < 0 || errTarget < 0 || outTarget < 0 || dup2(devNull, 0) < 0 || dup2(outTarget, 1) < 0 ||
        dup2(errTarget, 2) < 0) {
      ChildFailed(failPipe[1], "redirect");
    }
    setpgid(0, 0);
    if (!options.workingFolder.empty() && chdir(options.workingFolder.c_str()) != 0) {
      ChildFailed(failPipe[1], "chdir", 126);
    }
    if (options.fileSizeLimit >= 0) {
      // A write past the limit then fails with EFBIG instead of killing the process.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) ChildFailed(failPipe[1], "file size limit");
    }
    if (options.asNobody && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
        ChildFailed(failPipe[1], "drop to nobody");
      }
    }
    execve(argv[0], argv.data(), envp.data());
    ChildFailed(failPipe[1], "exec");
  }
  close(outPipe[1]);
  close(errPipe[1]);
  close(failPipe[1]);
  outcome.started = true;
  spawned.pid = child;
  spawned.outFd = outPipe[0];
  spawned.errFd = errPipe[0];
  if (!options.errorFile.empty()) {
    close(errPipe[0]);
    spawned.errFd = -1;
  }
  if (!options.outputFile.empty()) {
    close(outPipe[0]);
    spawned.outFd = -1;
  }
  spawned.failFd = failPipe[0];
  return spawned;
}

RunOutcome Collect(Child& spawned, std::chrono::milliseconds timeout) {
  RunOutcome outcome = spawned.outcome;
  if (spawned.pid <= 0) return outcome;
  const pid_t child = spawned.pid;
  const int outFd = spawned.outFd, errFd = spawned.errFd, failFd = spawned.failFd;
  spawned.pid = -1;

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  int open = (outFd >= 0 ? 1 : 0) + (errFd >= 0 ? 1 : 0);
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      outcome.timedOut = true;
      break;
    }
    const int ready = poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }

  // The pipes close when the child ends, or it handed them on; either way it gets until the
  // deadline to exit.
  int status = 0;
  rusage usage{};
  bool killed = false;
  for (;;) {
    if (!killed && (outcome.timedOut || std::chrono::steady_clock::now() >= deadline)) {
      outcome.timedOut = true;
      kill(-child, SIGKILL);
      kill(child, SIGKILL);
      killed = true;
    }
    const pid_t done = wait4(child, &status, killed ? 0 : WNOHANG, &usage);
    if (done == child) break;
    if (done < 0 && errno != EINTR) break;
    if (done == 0) {
      pollfd none{};
      poll(&none, 0, 5);
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }

  char failure[256];
  const ssize_t failed = read(failFd, failure, sizeof failure);
  close(failFd);
  if (failed > 0) {
    outcome.started = false;
    outcome.err += std::string(failure, static_cast<std::size_t>(failed));
  }

  outcome.maxRssKiB = usage.ru_maxrss;
  if (WIFEXITED(status)) {
    outcome.exited = true;
    outcome.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  return outcome;
}

RunOutcome RunToEnd(const RunOptions& options) {
  Child child = Spawn(options);
  return Collect(child, options.deadline);
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options) {
  RunOptions run;
  run.arguments.push_back(program);
  run.arguments.insert(run.arguments.end(), arguments.begin(), arguments.end());
  run.workingFolder = options.workingFolder;
  run.fileSizeLimit = options.fileSizeLimit;
  run.deadline = std::chrono::seconds(options.deadlineSeconds);
  const RunOutcome outcome = RunToEnd(run);
  ProcessResult result;
  result.status = outcome.exited && !outcome.timedOut ? outcome.status : -1;
  result.out = outcome.out;
  result.err = outcome.err;
  return result;
}

bool WaitEnded(const Child& child, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (!child.Running()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    pollfd none{};
    poll(&none, 0, 2);
  }
}

bool Child::Running() const {
  if (pid <= 0) return false;
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

Child::~Child() {
  if (pid > 0) Collect(*this, std::chrono::milliseconds(0));
}

double CpuSecondsOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The name in parentheses may hold spaces; the fields after it are counted from the state (3).
  const std::size_t end = text.rfind(')');
  if (end == std::string::npos) return 0;
  std::istringstream fields(text.substr(end + 2));
  std::string field;
  double ticks = 0;
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index >= 14) ticks += std::strtod(field.c_str(), nullptr);  // utime, stime
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace qmtest
