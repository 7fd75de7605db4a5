// A fresh folder under the system's temporary folder, removed with everything in it.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace qmtest {

class TempFolder {
 public:
  enum class Access {
    Owner,     // as mkdtemp makes it
    Everyone,  // open to every user, for a child that drops its privileges
  };

  explicit TempFolder(const std::string& prefix = "qm-test", Access access = Access::Owner);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  // The path with a trailing '/', as the executable's folder is given to the viewer.
  std::string Folder() const { return path_.string() + "/"; }

  // Writes bytes to the file name inside and returns its path.
  std::string Write(const std::string& name, std::string_view bytes) const;

  // Names of the entries directly inside, temporaries included.
  std::set<std::string> Entries() const;

 private:
  std::filesystem::path path_;
};

}  // namespace qmtest
