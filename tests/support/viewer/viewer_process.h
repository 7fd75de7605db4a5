// The built viewer copied into a scratch folder of its own with its settings and screen files,
// run as a child process (through the one launcher) with its standard error kept in a file there.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process/subprocess.h"
#include "tests/support/scratch/temp_folder.h"

namespace qmtest {

class ViewerProcess {
 public:
  // Copies the executable (a copy, not a link: the viewer finds its folder from the resolved
  // executable path) and the named files of binDir, and writes tessmora.ini holding iniText.
  ViewerProcess(const std::filesystem::path& binDir, const std::string& iniText, const std::vector<std::string>& files);
  ~ViewerProcess();  // kills a viewer still running
  ViewerProcess(const ViewerProcess&) = delete;
  ViewerProcess& operator=(const ViewerProcess&) = delete;

  const std::filesystem::path& Folder() const { return folder_.path(); }

  // The command-line arguments the next Start gives the viewer after its name; none at first.
  void SetArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }

  // Starts with this process's environment less the variables named in unset, plus extra
  // ("NAME=value" entries).
  bool Start(const std::vector<std::string>& unset = {}, const std::vector<std::string>& extra = {});
  pid_t Pid() const { return pid_; }
  bool Running();
  // The exit status once the process has ended within timeout, 128 + the signal number for one
  // ended by a signal; nullopt while it runs on.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);
  std::string Stderr() const;
  void Kill();

 private:
  TempFolder folder_{"quillmesh"};
  std::vector<std::string> arguments_;
  Child child_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

std::string SettingsText(int width, int height, int frequency);

}  // namespace qmtest
