#include "tests/support/viewer/viewer_process.h"

#include <signal.h>

#include <fstream>
#include <sstream>

namespace qmtest {

namespace fs = std::filesystem;

ViewerProcess::ViewerProcess(const fs::path& binDir, const std::string& iniText, const std::vector<std::string>& files) {
  fs::copy_file(binDir / "quillmesh", Folder() / "quillmesh");
  fs::permissions(Folder() / "quillmesh", fs::perms::owner_all);
  for (const std::string& file : files) fs::copy_file(binDir / file, Folder() / file);
  std::ofstream(Folder() / "tessmora.ini") << iniText;
}

ViewerProcess::~ViewerProcess() { Kill(); }

bool ViewerProcess::Start(const std::vector<std::string>& unset, const std::vector<std::string>& extra) {
  RunOptions options;
  options.arguments = {(Folder() / "quillmesh").string()};
  options.arguments.insert(options.arguments.end(), arguments_.begin(), arguments_.end());
  options.unset = unset;
  options.environment = extra;
  options.errorFile = (Folder() / "stderr.txt").string();
  child_ = Spawn(options);
  pid_ = child_.pid;
  return pid_ > 0;
}

bool ViewerProcess::Running() { return !WaitExit(std::chrono::milliseconds(0)).has_value() && pid_ > 0; }

std::optional<int> ViewerProcess::WaitExit(std::chrono::milliseconds timeout) {
  if (status_ || pid_ <= 0) return status_;
  if (!WaitEnded(child_, timeout)) return std::nullopt;
  const RunOutcome outcome = Collect(child_, std::chrono::seconds(10));
  status_ = outcome.exited ? outcome.status : 128 + outcome.signal;
  return status_;
}

std::string ViewerProcess::Stderr() const {
  std::ifstream in(Folder() / "stderr.txt");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void ViewerProcess::Kill() {
  if (pid_ <= 0 || status_) return;
  kill(pid_, SIGKILL);
  WaitExit(std::chrono::seconds(10));
}

std::string SettingsText(int width, int height, int frequency) {
  std::ostringstream text;
  text << "[SETTINGS]\nwidth=" << width << "\nheight=" << height << "\nfrequency=" << frequency << "\n";
  return text.str();
}

}  // namespace qmtest
