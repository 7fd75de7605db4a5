#include "pictures/picture_list.h"

#include <algorithm>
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
  std::vector<ScreenPlanes> screens;
  Canvas canvas;
  std::string title;
  bool Single() const { return screens.size() == 1; }
};

struct Opened {
  std::vector<Found> found;
  std::vector<std::string> notes;
  bool full = false;  // kMostPictures found: nothing more is opened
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
    opened.found.push_back({name, std::move(parsed.screens), parsed.canvas, EscapeControlCharacters(parsed.title)});
    if (opened.found.size() == kMostPictures) {
      opened.full = true;
      opened.notes.push_back("the list holds the most pictures it may (" + std::to_string(kMostPictures) +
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

void OpenFolder(const std::string& path, Opened& opened) {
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
  for (const std::string& fileName : names) OpenFile(prefix + fileName, opened);
}

PicturePair Alone(Found&& found) {
  PicturePair pair{std::move(found.name), std::move(found.screens), found.canvas, std::move(found.title)};
  if (pair.screens.size() == 1) pair.screens.push_back(pair.screens[0]);
  return pair;
}

PicturePair Together(Found&& first, Found&& second) {
  std::vector<ScreenPlanes> screens;
  screens.push_back(std::move(first.screens[0]));
  screens.push_back(std::move(second.screens[0]));
  return {first.name + " + " + second.name, std::move(screens), first.canvas, {}};
}

PictureList Listed(Opened&& opened, bool pairSingles) {
  PictureList list;
  list.notes = std::move(opened.notes);
  std::vector<Found>& found = opened.found;
  if (found.size() == 2 && PairsWith(found[0], found[1])) pairSingles = true;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (pairSingles && i + 1 < found.size() && PairsWith(found[i], found[i + 1])) {
      list.pictures.push_back(Together(std::move(found[i]), std::move(found[i + 1])));
      ++i;
    } else {
      list.pictures.push_back(Alone(std::move(found[i])));
    }
  }
  return list;
}

}  // namespace

PictureList OpenPictureFiles(const std::vector<std::string>& arguments, bool pairSingles) {
  Opened opened;
  for (const std::string& argument : arguments) {
    std::error_code error;
    if (!argument.empty() && std::filesystem::is_directory(argument, error)) {
      OpenFolder(argument, opened);
    } else {
      OpenFile(argument, opened);
    }
  }
  return Listed(std::move(opened), pairSingles);
}

PictureList OpenPictureBytes(const std::string& name, std::span<const std::uint8_t> bytes) {
  Opened opened;
  OpenBytes(EscapeControlCharacters(name), bytes, Place::File, opened);
  return Listed(std::move(opened), false);
}
