// The built viewer copied into a folder of its own with its settings and screen files, started
// as a separate process with its standard error kept in a file.
#pragma once

#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace viewer {

namespace fs = std::filesystem;

class ViewerProcess {
 public:
  // Copies the executable (a copy, not a link: the viewer finds its folder from the resolved
  // executable path) and the named files of binDir into a new folder, with tessmora.ini holding
  // iniText.
  ViewerProcess(const fs::path& binDir, const std::string& iniText, const std::vector<std::string>& files) {
    std::string pattern = (fs::temp_directory_path() / "quillmesh-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    fs::copy_file(binDir / "quillmesh", folder_ / "quillmesh");
    fs::permissions(folder_ / "quillmesh", fs::perms::owner_all);
    for (const std::string& file : files) fs::copy_file(binDir / file, folder_ / file);
    std::ofstream(folder_ / "tessmora.ini") << iniText;
  }
  ~ViewerProcess() {
    Kill();
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }
  ViewerProcess(const ViewerProcess&) = delete;
  ViewerProcess& operator=(const ViewerProcess&) = delete;

  const fs::path& Folder() const { return folder_; }

  // The command-line arguments the next Start gives the viewer after its name; none at first.
  void SetArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }

  // Starts with this process's environment, less the variables named in unset, plus extra
  // ("NAME=value" entries).
  bool Start(const std::vector<std::string>& unset = {}, const std::vector<std::string>& extra = {}) {
    if (folder_.empty()) return false;
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      bool keep = true;
      for (const std::string& name : unset) keep = keep && text.rfind(name + "=", 0) != 0;
      if (keep) environment.push_back(*entry);
    }
    std::vector<std::string> added = extra;
    for (std::string& entry : added) environment.push_back(entry.data());
    environment.push_back(nullptr);
    const std::string exe = (folder_ / "quillmesh").string();
    const std::string err = (folder_ / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv = {const_cast<char*>(exe.c_str())};
    for (std::string& argument : arguments_) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    started_ = rc == 0;
    return started_;
  }

  pid_t Pid() const { return pid_; }

  bool Running() {
    Reap(false);
    return started_ && !status_;
  }

  // The exit status once the process has ended within timeout; nullopt while it runs on.
  // A process ended by a signal reports 128 + the signal number.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      Reap(false);
      if (status_ || !started_) return status_;
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::string Stderr() const {
    std::ifstream in(folder_ / "stderr.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void Kill() {
    if (started_ && !status_) {
      kill(pid_, SIGKILL);
      Reap(true);
    }
  }

 private:
  void Reap(bool block) {
    if (!started_ || status_) return;
    int raw = 0;
    if (waitpid(pid_, &raw, block ? 0 : WNOHANG) == pid_) {
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
  }

  fs::path folder_;
  std::vector<std::string> arguments_;
  pid_t pid_ = -1;
  bool started_ = false;
  std::optional<int> status_;
};

inline std::string SettingsText(int width, int height, int frequency) {
  std::ostringstream text;
  text << "[SETTINGS]\nwidth=" << width << "\nheight=" << height << "\nfrequency=" << frequency << "\n";
  return text.str();
}

}  // namespace viewer
