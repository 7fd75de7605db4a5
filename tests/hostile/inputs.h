// The files of one hostile case: a folder laid out as the viewer finds its own, with each of its
// three files made in one of the shapes users leave them in.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/scratch/temp_folder.h"

namespace hostile {

enum class Shape {
  Missing,
  Bytes,        // a regular file holding the bytes
  Folder,       // a folder in the file's place
  Unreadable,   // the bytes, with no read permission for anyone
  ReadOnly,     // the bytes, read-only, in a read-only folder
  SymlinkLoop,  // a symbolic link to itself
  Fifo,         // a named pipe nobody writes to
  SilentPipe,   // a named pipe this process holds open for writing and sends nothing through
  LinkTo,       // a symbolic link to the path in bytes
};

struct FileSetup {
  Shape shape = Shape::Missing;
  std::string bytes;
};

inline FileSetup Missing() { return {Shape::Missing, {}}; }
inline FileSetup Bytes(std::string bytes) { return {Shape::Bytes, std::move(bytes)}; }
inline FileSetup Folder() { return {Shape::Folder, {}}; }
inline FileSetup Unreadable(std::string bytes) { return {Shape::Unreadable, std::move(bytes)}; }
inline FileSetup ReadOnly(std::string bytes) { return {Shape::ReadOnly, std::move(bytes)}; }
inline FileSetup SymlinkLoop() { return {Shape::SymlinkLoop, {}}; }
inline FileSetup Fifo() { return {Shape::Fifo, {}}; }
inline FileSetup SilentPipe() { return {Shape::SilentPipe, {}}; }
inline FileSetup LinkTo(std::string target) { return {Shape::LinkTo, std::move(target)}; }

// Whether the shape only means something to a user that permissions apply to.
bool NeedsPermissions(const FileSetup& setup);

// A fresh folder under the temporary folder, open to every user, removed with its contents.
class Scratch : public qmtest::TempFolder {
 public:
  Scratch() : TempFolder("qm-hostile", Access::Everyone) {}
};

// A scratch folder where device nodes may be made without ever touching the real /dev: a tmpfs
// mounted in a mount namespace of the calling process's own, which ends with the process. The
// test process enters the namespace for good, so one is made per test process (ctest runs each
// case in its own). Null, with the reason, where the process may not (not root, no namespaces).
class DeviceFolder {
 public:
  static std::unique_ptr<DeviceFolder> Make(std::string* whyNot);
  ~DeviceFolder();
  DeviceFolder(const DeviceFolder&) = delete;
  DeviceFolder& operator=(const DeviceFolder&) = delete;

  const std::filesystem::path& path() const { return scratch_.path(); }
  // A character device node (major, minor), as /dev/null is 1, 3 and /dev/full 1, 7.
  void CharacterDevice(const std::string& name, unsigned major, unsigned minor) const;
  void BlockDevice(const std::string& name, unsigned major, unsigned minor) const;

 private:
  DeviceFolder() = default;
  Scratch scratch_;
};

// Sets or clears the immutable attribute (chattr +i); false with the reason where the file
// system or the process cannot.
bool SetImmutable(const std::filesystem::path& file, bool immutable, std::string* whyNot);

void Make(const std::filesystem::path& file, const FileSetup& setup);
// Makes the folder read-only when any of its files asked for it, after all are made.
void Seal(const std::filesystem::path& folder, const std::vector<FileSetup>& setups);

// Names, types, permissions, sizes, modification times and contents of regular files: what
// must not change when a program only reads the folder.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder);

std::vector<std::string> EntryNames(const std::filesystem::path& folder);

// 17 header bytes, then every bitmap byte `pixels` and every attribute byte `attribute`.
std::string ScreenFile(unsigned char pixels, unsigned char attribute);

}  // namespace hostile
