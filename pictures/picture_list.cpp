#include "pictures/picture_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <filesystem>
#include <system_error>

#include "pictures/containers.h"
#include "pictures/picture_formats.h"
#include "platform/rtl/ErrorLines.h"
#include "platform/rtl/FileInput.h"

namespace {

// A picture as one file or entry gives it, before single screens are paired.
struct Found {
  std::string name;
  std::vector<ScreenPlanes> screens;  // none in an index, which counts them only
  Canvas canvas;
  std::string title;
  std::size_t screenCount = 0;
  PictureSource source;
  bool Single() const { return screenCount == 1; }
};

struct Opened {
  std::vector<Found> found;
  std::vector<std::string> notes;
  bool full = false;  // the most pictures found: nothing more is opened
  std::size_t most = kMostPictures;
  std::size_t before = 0;  // pictures the list had before these, where these are one file's
};

// Where a file or entry is met decides what it may be: files and zip members may be containers
// (a zip not inside a zip), the entries of disks, archives and tapes only pictures.
enum class Place { File, ZipMember, ContainerEntry };

std::string Bytes(std::size_t size) { return std::to_string(size) + (size == 1 ? " byte" : " bytes"); }

bool IsPicture(FileKind kind) {
  return kind != FileKind::Unknown && kind != FileKind::Trd && kind != FileKind::Scl && kind != FileKind::Tap &&
         kind != FileKind::Zip;
}

bool Allowed(FileKind kind, Place place) {
  if (kind == FileKind::Unknown) return false;
  if (place == Place::ContainerEntry) return IsPicture(kind);
  if (place == Place::ZipMember) return kind != FileKind::Zip;
  return true;
}

ParsedPicture ParsePicture(FileKind kind, std::span<const std::uint8_t> bytes) {
  switch (kind) {
    case FileKind::Screen: return ParseScreen(bytes);
    case FileKind::Hobeta: return ParseHobeta(bytes);
    case FileKind::TwoScreen: return ParseTwoScreen(bytes);
    case FileKind::Mlt: return ParseMlt(bytes);
    case FileKind::Mc: return ParseMc(bytes);
    case FileKind::Ifl: return ParseIfl(bytes);
    case FileKind::Mc4: return ParseMc4(bytes);
    case FileKind::Attributes: return ParseAttributes(bytes);
    case FileKind::Hlr: return ParseHlr(bytes);
    case FileKind::Stl: return ParseStl(bytes);
    case FileKind::Sna: return ParseSna(bytes);
    case FileKind::Z80: return ParseZ80(bytes);
    case FileKind::Tricolour: return ParseTricolour(bytes);
    case FileKind::Bsc: return ParseBsc(bytes);
    case FileKind::Bmc4: return ParseBmc4(bytes);
    case FileKind::Bsp: return ParseBsp(bytes);
    case FileKind::Chr: return ParseChr(bytes);
    case FileKind::Hrg: return ParseHrg(bytes);
    default: return ParseMgh(bytes);
  }
}

ContainerContents ReadContainer(FileKind kind, std::span<const std::uint8_t> bytes) {
  switch (kind) {
    case FileKind::Trd: return ReadTrd(bytes);
    case FileKind::Scl: return ReadScl(bytes);
    case FileKind::Tap: return ReadTap(bytes);
    default: return ReadZip(bytes);
  }
}

void OpenBytes(const std::string& name, std::span<const std::uint8_t> bytes, Place place, Opened& opened);
bool OpenAs(FileKind kind, const std::string& name, std::span<const std::uint8_t> bytes, Opened& opened,
            std::string* problem);

// An entry whose container says what it is: opened as that, whatever its bytes look like.
void OpenByContainer(const std::string& name, const ContainerEntry& entry, Opened& opened) {
  if (opened.full) return;
  std::string problem;
  if (OpenAs(entry.kind, name, entry.bytes, opened, &problem)) return;
  std::string note = name + ": " + Bytes(entry.bytes.size()) + ", not " + std::string(KindDescription(entry.kind));
  if (!problem.empty()) note += ": " + problem;
  opened.notes.push_back(note + "; skipped");
}

// Two single screens on the same canvas may be one pair.
bool PairsWith(const Found& first, const Found& second) {
  return first.Single() && second.Single() && first.canvas == second.canvas;
}

// A container's entries, with the screens of a tape that follow each other made pairs.
void OpenEntries(const std::string& name, FileKind kind, std::size_t size, const ContainerContents& contents,
                 Opened& opened) {
  const Place entryPlace = kind == FileKind::Zip ? Place::ZipMember : Place::ContainerEntry;
  for (const std::string& note : contents.notes) opened.notes.push_back(name + ": " + EscapeControlCharacters(note));
  const std::size_t before = opened.found.size();
  int previousPosition = -2;
  for (const ContainerEntry& entry : contents.entries) {
    const std::size_t count = opened.found.size();
    const std::string entryName = name + ":" + EscapeControlCharacters(entry.name);
    if (entry.kind != FileKind::Unknown) {
      OpenByContainer(entryName, entry, opened);
    } else {
      OpenBytes(entryName, entry.bytes, entryPlace, opened);
    }
    const bool oneScreen = opened.found.size() == count + 1 && opened.found.back().Single();
    if (contents.pairsScreens && oneScreen && count > before && previousPosition == entry.position - 1 &&
        PairsWith(opened.found[count - 1], opened.found.back())) {
      Found& first = opened.found[count - 1];
      first.name += " + " + EscapeControlCharacters(entry.name);
      first.screens.push_back(std::move(opened.found.back().screens[0]));
      ++first.screenCount;
      opened.found.pop_back();
      previousPosition = -2;
      continue;
    }
    previousPosition = oneScreen ? entry.position : -2;
  }
  if (opened.found.size() == before) {
    opened.notes.push_back(name + ": " + Bytes(size) + ", " + std::string(KindDescription(kind)) +
                           " without a picture in it (a screen, Hobeta, .img, MGH or another picture file); skipped");
  }
}

// An MGH file's extension names its cell height too; one that names another is read by its header.
void NoteMghExtension(const std::string& name, const ScreenPlanes& screen, Opened& opened) {
  const char digit = name.empty() ? '\0' : name.back();
  if (digit >= '0' && digit <= '9' && digit - '0' != screen.cellHeight) {
    opened.notes.push_back(name + ": read as an MGH file of cell height " + std::to_string(screen.cellHeight) +
                           ", which its header says, not as its extension says");
  }
}

// False with *problem set when the bytes are not of that kind.
bool OpenAs(FileKind kind, const std::string& name, std::span<const std::uint8_t> bytes, Opened& opened,
            std::string* problem) {
  if (IsPicture(kind)) {
    ParsedPicture parsed = ParsePicture(kind, bytes);
    if (!parsed.ok) {
      // A screen or an .img is refused for its size alone, which the note gives already.
      *problem = kind == FileKind::Screen || kind == FileKind::TwoScreen ? "" : parsed.problem;
      return false;
    }
    if (kind == FileKind::Mgh && KindByName(name) == FileKind::Mgh) NoteMghExtension(name, parsed.screens[0], opened);
    for (const std::string& note : parsed.notes) opened.notes.push_back(name + ": " + note);
    const std::size_t count = parsed.screens.size();
    opened.found.push_back({name, std::move(parsed.screens), parsed.canvas, EscapeControlCharacters(parsed.title), count, {}});
    if (opened.before + opened.found.size() == opened.most) {
      opened.full = true;
      opened.notes.push_back("the list holds the most pictures it may (" + std::to_string(opened.most) +
                             "), the last of them " + name + "; the rest is not opened");
    }
    return true;
  }
  ContainerContents contents = ReadContainer(kind, bytes);
  if (!contents.ok) {
    *problem = contents.problem;
    return false;
  }
  OpenEntries(name, kind, bytes.size(), contents, opened);
  return true;
}

void OpenBytes(const std::string& name, std::span<const std::uint8_t> bytes, Place place, Opened& opened) {
  if (opened.full) return;
  const FileKind byName = KindByName(name);
  const FileKind byContent = KindByContent(bytes);
  std::string problem;
  if (Allowed(byName, place) && OpenAs(byName, name, bytes, opened, &problem)) return;
  if (byContent != byName && Allowed(byContent, place)) {
    std::string contentProblem;
    const std::size_t notesBefore = opened.notes.size();
    if (OpenAs(byContent, name, bytes, opened, &contentProblem)) {
      if (byName != FileKind::Unknown) {
        opened.notes.insert(opened.notes.begin() + static_cast<std::ptrdiff_t>(notesBefore),
                            name + ": read as " + std::string(KindDescription(byContent)) +
                                ", which its content is, not as its extension says");
      }
      return;
    }
    if (byName == FileKind::Unknown) problem = contentProblem;
  }
  // Entries of a container that are no picture at all are passed over without a word.
  if (byName == FileKind::Unknown && byContent == FileKind::Unknown && place != Place::File) return;
  std::string note = name + ": " + Bytes(bytes.size()) + ", not " + std::string(KindDescription(byName));
  if (!problem.empty()) note += ": " + problem;
  opened.notes.push_back(note + "; skipped");
}

// Reads at most one byte more than bound, so that a file too large shows as such and a device
// that never ends does not hold the start; a pipe or device that stops sending without ending
// holds it no longer than the deadline.
bool ReadBounded(const std::string& path, std::size_t bound, std::vector<std::uint8_t>& bytes, std::string* problem) {
  bytes.assign(bound + 1, 0);
  try {
    TUntypedFile file;
    AssignFile(file, path);
    Reset(file, 1);
    SetReadDeadline(file, kNotRegularReadMilliseconds);
    std::size_t amountRead = 0;
    BlockRead(file, bytes.data(), bytes.size(), &amountRead);
    CloseFile(file);
    bytes.resize(amountRead);
    return true;
  } catch (const EInOutError& error) {
    *problem = error.Message;
    return false;
  }
}

void OpenFile(const std::string& path, Opened& opened) {
  if (opened.full) return;
  const std::string name = EscapeControlCharacters(path);
  const FileKind byName = KindByName(path);
  const std::size_t bound = ReadBound(byName);
  std::vector<std::uint8_t> bytes;
  std::string problem;
  if (!ReadBounded(path, bound, bytes, &problem)) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    const std::string known = error ? "" : Bytes(static_cast<std::size_t>(size)) + ", ";
    opened.notes.push_back(name + ": " + known + "cannot be read (" + EscapeControlCharacters(problem) + "); expected " +
                           std::string(KindDescription(byName)) + "; skipped");
    return;
  }
  if (bytes.size() > bound) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    const std::string actual = error ? "more than " + Bytes(bound) : Bytes(static_cast<std::size_t>(size));
    opened.notes.push_back(name + ": " + actual + ", larger than " + std::string(KindDescription(byName)) +
                           " can be (at most " + Bytes(bound) + "); skipped");
    return;
  }
  OpenBytes(name, bytes, Place::File, opened);
}

template <typename Open>
void OpenFolder(const std::string& path, Opened& opened, const Open& open) {
  std::vector<std::string> names;
  std::error_code error;
  std::vector<std::string> notRegular;
  for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    const std::string fileName = it->path().filename().string();
    if (KindByName(fileName) == FileKind::Unknown) continue;
    std::error_code typeError;
    if (it->is_regular_file(typeError)) {
      names.push_back(fileName);
    } else if (!it->is_directory(typeError)) {
      notRegular.push_back(fileName);
    }
  }
  if (error) {
    opened.notes.push_back(EscapeControlCharacters(path) + ": the folder cannot be listed (" + error.message() + "); skipped");
    return;
  }
  const std::string prefix = path.back() == '/' ? path : path + "/";
  // A pipe or device among them would hold the start until it ends; they are named, not read.
  std::sort(notRegular.begin(), notRegular.end());
  for (const std::string& fileName : notRegular) {
    opened.notes.push_back(EscapeControlCharacters(prefix + fileName) +
                           ": not a regular file (a pipe, a device or a broken link), which a folder's files are; skipped");
  }
  if (names.empty()) {
    opened.notes.push_back(EscapeControlCharacters(path) + ": a folder without picture files; skipped");
    return;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& fileName : names) open(prefix + fileName, opened);
}

PicturePair Alone(Found&& found) {
  PicturePair pair{std::move(found.name), std::move(found.screens), found.canvas, std::move(found.title)};
  if (pair.screens.size() == 1) pair.screens.push_back(pair.screens[0]);
  return pair;
}

PicturePair Together(Found&& first, Found&& second) {
  std::vector<ScreenPlanes> screens;
  if (!first.screens.empty()) screens.push_back(std::move(first.screens[0]));
  if (!second.screens.empty()) screens.push_back(std::move(second.screens[0]));
  return {first.name + " + " + second.name, std::move(screens), first.canvas, {}};
}

// Single screens paired as the list's rules say, each picture with where its screens came from.
PictureList Listed(Opened&& opened, bool pairSingles) {
  PictureList list;
  list.notes = std::move(opened.notes);
  std::vector<Found>& found = opened.found;
  if (found.size() == 2 && PairsWith(found[0], found[1])) pairSingles = true;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (pairSingles && i + 1 < found.size() && PairsWith(found[i], found[i + 1])) {
      list.sources.push_back({found[i].source, found[i + 1].source});
      list.pictures.push_back(Together(std::move(found[i]), std::move(found[i + 1])));
      ++i;
    } else {
      list.sources.push_back({found[i].source, std::nullopt});
      list.pictures.push_back(Alone(std::move(found[i])));
    }
  }
  return list;
}

// One file's pictures, opened apart from the list but counted within its bound.
Opened ForOneFile(const Opened& opened) {
  Opened file;
  file.most = opened.most;
  file.before = opened.found.size();
  return file;
}

// What an index keeps of the pictures a file gave: where they are, not their screens, unless the
// file cannot be read again (a pipe, a device), whose pictures are kept as they were read.
void Indexed(const std::string& path, Opened&& file, bool readAgain, Opened& opened) {
  opened.notes.insert(opened.notes.end(), std::make_move_iterator(file.notes.begin()),
                      std::make_move_iterator(file.notes.end()));
  opened.full = file.full;
  for (std::size_t i = 0; i < file.found.size(); ++i) {
    Found& found = file.found[i];
    if (readAgain) {
      found.screens = {};
      found.title = {};
    }
    found.source = {path, static_cast<std::uint32_t>(i)};
    opened.found.push_back(std::move(found));
  }
}

// A picture file whose kind, size and leading bytes say how it opens, without reading the rest:
// its parser is given those bytes with zeros after them, which it takes or refuses exactly as the
// whole file, with the same notes. False where the file must be read whole to know.
bool IndexByHead(const std::string& path, Opened& opened) {
  const FileKind byName = KindByName(path);
  const std::size_t deciding = DecidingBytes(byName);
  if (!IsPicture(byName) || deciding >= ReadBound(byName)) return false;
  struct stat status {};
  // A file that cannot be read is the whole read's to name, as it would.
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uint64_t>(status.st_size) > ReadBound(byName) ||
      ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0)
    return false;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size), 0);
  const std::size_t head = std::min(deciding, bytes.size());
  if (head > 0) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t read = ::pread(fd, bytes.data(), head, 0);
    ::close(fd);
    if (read != static_cast<ssize_t>(head)) return false;
  }
  Opened file = ForOneFile(opened);
  std::string problem;
  if (!OpenAs(byName, EscapeControlCharacters(path), bytes, file, &problem)) return false;
  Indexed(path, std::move(file), true, opened);
  return true;
}

void IndexFile(const std::string& path, Opened& opened) {
  if (opened.full || IndexByHead(path, opened)) return;
  struct stat status {};
  const bool regular = ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
  Opened file = ForOneFile(opened);
  OpenFile(path, file);
  Indexed(path, std::move(file), regular, opened);
}

// The folder's picture files and containers in name order, each through open.
template <typename Open>
void ForEachArgument(const std::vector<std::string>& arguments, Opened& opened, const Open& open) {
  for (const std::string& argument : arguments) {
    std::error_code error;
    if (!argument.empty() && std::filesystem::is_directory(argument, error)) {
      OpenFolder(argument, opened, open);
    } else {
      open(argument, opened);
    }
  }
}

}  // namespace

PictureList OpenPictureFiles(const std::vector<std::string>& arguments, bool pairSingles) {
  Opened opened;
  ForEachArgument(arguments, opened, [](const std::string& path, Opened& into) { OpenFile(path, into); });
  PictureList list = Listed(std::move(opened), pairSingles);
  list.sources.clear();
  return list;
}

PictureList OpenPictureIndex(const std::vector<std::string>& arguments, bool pairSingles) {
  Opened opened;
  opened.most = kMostIndexed;
  ForEachArgument(arguments, opened, IndexFile);
  return Listed(std::move(opened), pairSingles);
}

namespace {

// The source's picture as its file gives it now, or false with the note that says why not.
bool LoadFound(const PictureSource& source, Found* found, std::string* note) {
  Opened file;
  OpenFile(source.path, file);
  if (source.ordinal < file.found.size()) {
    *found = std::move(file.found[source.ordinal]);
    return true;
  }
  *note = !file.notes.empty() && file.found.empty()
              ? file.notes.back()
              : EscapeControlCharacters(source.path) + ": no longer holds the picture it held when the list was opened; skipped";
  return false;
}

}  // namespace

bool LoadPicture(const PictureList& list, std::size_t index, PicturePair* picture, std::string* note) {
  if (index >= list.pictures.size()) return false;
  if (index >= list.sources.size() || !list.pictures[index].screens.empty()) {
    *picture = list.pictures[index];
    return true;
  }
  const PictureSources& sources = list.sources[index];
  Found first, second;
  if (!LoadFound(sources.first, &first, note)) return false;
  if (sources.second && !LoadFound(*sources.second, &second, note)) return false;
  *picture = sources.second ? Together(std::move(first), std::move(second)) : Alone(std::move(first));
  picture->name = list.pictures[index].name;
  return true;
}

void InsertPictures(PictureList& list, std::size_t at, PictureList&& more) {
  // A picture that holds its screens needs no source; both lists get one for each picture.
  list.sources.resize(list.pictures.size());
  more.sources.resize(more.pictures.size());
  at = std::min(at, list.pictures.size());
  list.pictures.insert(list.pictures.begin() + static_cast<std::ptrdiff_t>(at),
                       std::make_move_iterator(more.pictures.begin()), std::make_move_iterator(more.pictures.end()));
  list.sources.insert(list.sources.begin() + static_cast<std::ptrdiff_t>(at),
                      std::make_move_iterator(more.sources.begin()), std::make_move_iterator(more.sources.end()));
}

void DropPicture(PictureList& list, std::size_t index) {
  if (index >= list.pictures.size()) return;
  list.pictures.erase(list.pictures.begin() + static_cast<std::ptrdiff_t>(index));
  if (index < list.sources.size()) list.sources.erase(list.sources.begin() + static_cast<std::ptrdiff_t>(index));
}

PictureList OpenPictureBytes(const std::string& name, std::span<const std::uint8_t> bytes) {
  Opened opened;
  OpenBytes(EscapeControlCharacters(name), bytes, Place::File, opened);
  PictureList list = Listed(std::move(opened), false);
  list.sources.clear();
  return list;
}
