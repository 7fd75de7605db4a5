#include "tests/hostile/inputs.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace hostile {

namespace fs = std::filesystem;

bool NeedsPermissions(const FileSetup& setup) {
  return setup.shape == Shape::Unreadable || setup.shape == Shape::ReadOnly;
}

static void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::unique_ptr<DeviceFolder> DeviceFolder::Make(std::string* whyNot) {
  if (::unshare(CLONE_NEWNS) != 0) {
    *whyNot = std::string("no mount namespace of its own (unshare -m): ") + std::strerror(errno);
    return nullptr;
  }
  // Private first, so that the tmpfs is never seen outside.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    *whyNot = std::string("cannot make the mounts private: ") + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<DeviceFolder> folder(new DeviceFolder);
  if (::mount("qm-devices", folder->path().c_str(), "tmpfs", 0, "mode=0777") != 0) {
    *whyNot = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return nullptr;
  }
  return folder;
}

DeviceFolder::~DeviceFolder() { ::umount2(path().c_str(), MNT_DETACH); }

static void Node(const fs::path& file, mode_t type, unsigned major, unsigned minor) {
  if (::mknod(file.c_str(), type | 0666, makedev(major, minor)) != 0)
    throw std::runtime_error("mknod " + file.string() + ": " + std::strerror(errno));
}

void DeviceFolder::CharacterDevice(const std::string& name, unsigned major, unsigned minor) const {
  Node(path() / name, S_IFCHR, major, minor);
}

void DeviceFolder::BlockDevice(const std::string& name, unsigned major, unsigned minor) const {
  Node(path() / name, S_IFBLK, major, minor);
}

bool SetImmutable(const fs::path& file, bool immutable, std::string* whyNot) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  int flags = 0;
  bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  if (!done) *whyNot = "chattr " + std::string(immutable ? "+i" : "-i") + " " + file.string() + ": " + std::strerror(errno);
  if (fd >= 0) ::close(fd);
  return done;
}

void Make(const fs::path& file, const FileSetup& setup) {
  switch (setup.shape) {
    case Shape::Missing:
      break;
    case Shape::Bytes:
      WriteBytes(file, setup.bytes);
      fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
      break;
    case Shape::Folder:
      fs::create_directory(file);
      fs::permissions(file, fs::perms::all);
      break;
    case Shape::Unreadable:
      WriteBytes(file, setup.bytes);
      fs::permissions(file, fs::perms::none);
      break;
    case Shape::ReadOnly:
      WriteBytes(file, setup.bytes);
      fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      break;
    case Shape::SymlinkLoop:
      fs::create_symlink(file.filename(), file);
      break;
    case Shape::Fifo:
      if (mkfifo(file.c_str(), 0666) != 0) throw std::runtime_error("mkfifo failed");
      break;
    case Shape::SilentPipe:
      if (mkfifo(file.c_str(), 0666) != 0) throw std::runtime_error("mkfifo failed");
      // Open for as long as the test process runs, so that a reader never sees the end; children
      // get no copy, so a program under test ends alike in process or through a child.
      if (::open(file.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC) < 0) throw std::runtime_error("cannot hold the pipe open");
      break;
    case Shape::LinkTo:
      fs::create_symlink(setup.bytes, file);
      break;
  }
}

void Seal(const fs::path& folder, const std::vector<FileSetup>& setups) {
  for (const FileSetup& setup : setups) {
    if (setup.shape == Shape::ReadOnly) {
      fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
      return;
    }
  }
}

std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    struct stat status {};
    if (lstat(entry.path().c_str(), &status) != 0) continue;
    std::ostringstream text;
    text << std::oct << status.st_mode << std::dec << " " << status.st_size << " " << status.st_mtim.tv_sec << "."
         << status.st_mtim.tv_nsec;
    if (S_ISREG(status.st_mode)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      text << " " << std::hash<std::string>{}(content);
    }
    entries[entry.path().filename().string()] = text.str();
  }
  return entries;
}

std::vector<std::string> EntryNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ScreenFile(unsigned char pixels, unsigned char attribute) {
  std::string bytes(17, '\0');
  bytes.replace(0, 8, "hostile ");
  bytes[8] = 'C';
  bytes += std::string(6144, static_cast<char>(pixels));
  bytes += std::string(768, static_cast<char>(attribute));
  return bytes;
}

}  // namespace hostile
