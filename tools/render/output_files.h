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
// and once all are complete and flushed puts each in place under its path: linked under a short
// temporary name and renamed over the path. The temporary name is ten characters whatever the
// path, so any name the folder can hold can be written. On failure nothing is put in place, no
// temporary stays, and *error says which file could not be written and why; a path that names a
// folder is refused before anything is written. Should a rename still fail, the files put in
// place before it stay, each whole. The temporaries are registered with the stop-signal
// handlers, which remove them.
enum class Temporaries {
  UnnamedWherePossible,  // O_TMPFILE, or a short name where the file system cannot do that
  Named,                 // a short name always, as on such a file system
};

bool WriteOutputFiles(const std::vector<OutputFile>& files, std::string* error,
                      Temporaries temporaries = Temporaries::UnnamedWherePossible);

// The same in two steps, so that files can be written on one thread and put in place on another
// in an order of its own: Write does all but giving them their paths (false, with *error as
// above, and nothing kept, on a failure), PutInPlace gives each its path. Files written and
// never put in place are discarded with the object.
class UnplacedFiles {
 public:
  UnplacedFiles();
  ~UnplacedFiles();
  UnplacedFiles(UnplacedFiles&&) noexcept;
  UnplacedFiles& operator=(UnplacedFiles&&) noexcept;

  bool Write(const std::vector<OutputFile>& files, std::string* error,
             Temporaries temporaries = Temporaries::UnnamedWherePossible);
  bool PutInPlace(std::string* error);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
