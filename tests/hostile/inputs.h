// The files of one hostile case: a folder laid out as the viewer finds its own, with each of its
// three files made in one of the shapes users leave them in.
#pragma once

#include <filesystem>
#include <map>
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
inline FileSetup LinkTo(std::string target) { return {Shape::LinkTo, std::move(target)}; }

// Whether the shape only means something to a user that permissions apply to.
bool NeedsPermissions(const FileSetup& setup);

// A fresh folder under the temporary folder, open to every user, removed with its contents.
class Scratch : public qmtest::TempFolder {
 public:
  Scratch() : TempFolder("qm-hostile", Access::Everyone) {}
};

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
