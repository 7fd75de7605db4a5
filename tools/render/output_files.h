// Files that appear whole or not at all, and no temporary left behind.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct OutputFile {
  std::string path;
  // Writes the whole content; false with the reason when it cannot.
  std::function<bool(std::FILE* file, std::string* reason)> write;
};

// Writes every file, first without a name in its destination's folder (O_TMPFILE), or under a
// short temporary name there (".qm-" and six characters) where the file system cannot do that,
// and once all are complete puts each in place under its path: linked under a short
// temporary name and renamed over the path. The temporary name is ten characters whatever the
// path, so any name the folder can hold can be written. What a path held is kept under another
// temporary name until every rename has been made, and put back should one fail: the files are
// replaced all or none. A path that names a character device or a pipe is written into directly,
// after every file to replace is ready and before any is renamed, since it cannot be put back;
// one that names a folder, a block device or a socket is refused, and so are two paths that name
// one file, all before anything is written. On failure no file is replaced, no temporary stays,
// *error says which file could not be written and why, and *writtenOnFailure (where given) names
// the devices and pipes written into before it. The temporaries are registered with the
// stop-signal handlers, which remove them; the stop signals wait while the files are renamed.
enum class Temporaries {
  UnnamedWherePossible,  // O_TMPFILE, or a short name where the file system cannot do that
  Named,                 // a short name always, as on such a file system
};

// onceInPlace (where given) runs after the last rename, before a stop signal that came during
// the renames ends the run: what lists the files is never cut off from them.
bool WriteOutputFiles(const std::vector<OutputFile>& files, std::string* error,
                      Temporaries temporaries = Temporaries::UnnamedWherePossible,
                      std::vector<std::string>* writtenOnFailure = nullptr,
                      const std::function<void()>& onceInPlace = {});

// The same in two steps, so that files can be written on one thread and put in place on another
// in an order of its own: Write checks the paths and writes every file to replace (and makes the
// content of every device or pipe) without giving any its path, false with *error as above and
// nothing kept on a failure; PutInPlace does the rest, as WriteOutputFiles does after writing.
// Files written and never put in place are discarded with the object.
class UnplacedFiles {
 public:
  UnplacedFiles();
  ~UnplacedFiles();
  UnplacedFiles(UnplacedFiles&&) noexcept;
  UnplacedFiles& operator=(UnplacedFiles&&) noexcept;

  bool Write(const std::vector<OutputFile>& files, std::string* error,
             Temporaries temporaries = Temporaries::UnnamedWherePossible);
  bool PutInPlace(std::string* error, std::vector<std::string>* writtenOnFailure = nullptr,
                  const std::function<void()>& onceInPlace = {});

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// False, with the two paths in *error, when two of the paths name the same file, as it is now
// or would be once written (through another spelling, a link or "..").
bool DistinctOutputs(const std::vector<std::string>& paths, std::string* error);
