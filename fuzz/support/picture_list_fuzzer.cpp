// One file of any content, under the name the target was built with (QM_FUZZ_NAME) or, with
// none, under a name the first byte picks: OpenPictureBytes never reads outside the bytes, every
// picture it lists has whole screens the builder draws, and every note and name is one printable
// line. The pictures of a plain screen and a two-screen file are their bytes exactly. A file
// gives no more pictures than its bytes (a zip file's: what it may unpack) hold side by side, and
// every entry its container says is a screen or an .img is listed as a picture.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "pictures/containers.h"
#include "pictures/picture_formats.h"
#include "pictures/picture_list.h"
#include "platform/rtl/ErrorLines.h"
#include "screen/frame_pair.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "fuzz finding: %s %s\n", what, detail.c_str());
  std::abort();
}

bool Printable(const std::string& line) {
  return std::none_of(line.begin(), line.end(), [](char ch) {
    const auto byte = static_cast<unsigned char>(ch);
    return byte < 0x20 || byte == 0x7F;
  });
}

void CheckScreen(const ScreenPlanes& screen, const std::string& name) {
  if (!PlanesAreWhole(screen)) Fail("a listed screen is not whole:", name);
  if (screen.border < -1 || screen.border > 7) Fail("border colour out of range:", name);
}

// A plain screen at its byte offset in the file: bitmap, then attributes of 8×8 cells.
bool SameAsBytes(const ScreenPlanes& screen, std::span<const std::uint8_t> bytes) {
  return screen.cellHeight == 8 && std::equal(screen.bitmap.begin(), screen.bitmap.end(), bytes.begin()) &&
         std::equal(screen.attributes.begin(), screen.attributes.end(), bytes.begin() + 6144);
}

// An entry the container makes a screen or an .img by its own information (its length) parses
// whatever its bytes are, so it must be in the list under its name, unless the list was full.
void CheckEntriesListed(const std::string& name, FileKind kind, std::span<const std::uint8_t> bytes,
                        const PictureList& list) {
  ContainerContents contents;
  switch (kind) {
    case FileKind::Trd: contents = ReadTrd(bytes); break;
    case FileKind::Scl: contents = ReadScl(bytes); break;
    case FileKind::Tap: contents = ReadTap(bytes); break;
    case FileKind::Zip: contents = ReadZip(bytes); break;
    default: return;
  }
  if (!contents.ok) return;
  for (const std::string& note : list.notes) {
    if (note.find("the list holds the most pictures") != std::string::npos) return;
  }
  std::string names;
  for (const PicturePair& pair : list.pictures) names += pair.name + "\n";
  for (const ContainerEntry& entry : contents.entries) {
    if (entry.kind != FileKind::Screen && entry.kind != FileKind::TwoScreen) continue;
    const std::string listed = name + ":" + EscapeControlCharacters(entry.name);
    // The second screen of a tape's pair is named after the first's " + ".
    const bool second = names.find(" + " + EscapeControlCharacters(entry.name) + "\n") != std::string::npos;
    if (names.find(listed) == std::string::npos && !second) Fail("an entry its container makes a picture is not listed:", listed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
#ifdef QM_FUZZ_NAME
  const std::string name = QM_FUZZ_NAME;
#else
  static const char* const kNames[] = {"f.scr", "f.$c",  "f.img", "f.mg1", "f.mg2", "f.mg4", "f.mg8",
                                       "f.mlt", "f.mc",  "f.ifl", "f.mc4", "f.atr", "f.hlr", "f.stl",
                                       "f.sna", "f.z80", "f.3",   "f.bsc", "f.bmc4", "f.bsp", "f.ch$",
                                       "f.hrg", "f.bin"};
  if (bytes.empty()) return 0;
  const std::string name = kNames[bytes[0] % std::size(kNames)];
  bytes = bytes.subspan(1);
#endif
  // The real file reader never hands over more than the bound of the name's kind.
  if (bytes.size() > ReadBound(KindByName(name))) return 0;
  const PictureList list = OpenPictureBytes(name, bytes);
  if (list.pictures.size() > kZipMostMembers * 2) Fail("more pictures than any bounded file holds");
  const FileKind byName = KindByName(name);
  const std::size_t held = byName == FileKind::Zip ? kZipMostUnpacked : bytes.size();
  if (list.pictures.size() > std::max<std::size_t>(1, held / kSmallestPicture)) {
    Fail("more pictures than the bytes hold:", std::to_string(list.pictures.size()));
  }
  if (list.pictures.size() > kMostPictures) Fail("more pictures than the list holds");
  CheckEntriesListed(name, byName, bytes, list);
  for (const std::string& note : list.notes) {
    if (!Printable(note)) Fail("a note is not one printable line:", note);
  }
  ViewerSettings settings;
  const ColourTables tables = BuildColourTables(settings);
  std::vector<std::uint32_t> texels(256 * 192);
  for (const PicturePair& pair : list.pictures) {
    if (!Printable(pair.name)) Fail("a picture name is not printable:", pair.name);
    if (pair.screens.size() < 2 || pair.screens.size() > 3) Fail("a picture of other than two or three screens:", pair.name);
    for (const ScreenPlanes& screen : pair.screens) {
      CheckScreen(screen, pair.name);
      if (!PlanesFit(screen, pair.canvas)) Fail("a listed screen does not fit its canvas:", pair.name);
    }
    if (!Printable(pair.title)) Fail("a picture title is not printable:", pair.title);
    const auto canvasTexels = static_cast<std::size_t>(pair.canvas.width) * static_cast<std::size_t>(pair.canvas.height);
    if (canvasTexels > 2040 * 2040) Fail("a canvas larger than any format's (a .ch$ of 255 x 255 cells):", pair.name);
    texels.assign(canvasTexels, 0u);
    const std::uint32_t before = texels.empty() ? 0 : texels.back();
    BuildFrame(pair.screens.size() - 1, pair.screens, pair.canvas, settings, tables,
               FrameImage{reinterpret_cast<std::uint8_t*>(texels.data()), pair.canvas.width * 4, pair.canvas.width,
                          pair.canvas.height});
    if (!texels.empty() && texels.back() == before) Fail("a listed picture was not built:", pair.name);
  }
  if (bytes.size() == 6912 && byName == FileKind::Screen) {
    if (list.pictures.size() != 1 || !SameAsBytes(list.pictures[0].screens[0], bytes) ||
        !SameAsBytes(list.pictures[0].screens[1], bytes)) {
      Fail("a 6912-byte file is not one screen of its bytes");
    }
  }
  if (bytes.size() == 13824 && byName == FileKind::TwoScreen) {
    if (list.pictures.size() != 1 || !SameAsBytes(list.pictures[0].screens[0], bytes) ||
        !SameAsBytes(list.pictures[0].screens[1], bytes.subspan(6912))) {
      Fail("a 13824-byte .img is not its two screens");
    }
  }
  return 0;
}
