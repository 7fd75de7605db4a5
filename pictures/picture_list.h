// The ordered list of pictures the viewer steps through, opened from the command line's files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "screen/frame_pair.h"

// One picture of the list: the screens shown in turn, one per refresh, on the picture's canvas.
// A picture of one screen is listed as that screen twice, a pair with itself, as a single
// screen file always was. name: "pic.img", "disk.trd:PIC.C", "a.scr + b.scr", printable (control
// characters escaped); title: what the file says of itself for the caption, or empty.
struct PicturePair {
  std::string name;
  std::vector<ScreenPlanes> screens;  // two or three, each fitting canvas
  Canvas canvas;
  std::string title;
};

// Where a picture's screens are read from when it is shown, in a list opened as an index: a
// file, and which of the pictures that file gives (a container gives several, in order); a
// second one where two single screens of two files were paired.
struct PictureSource {
  std::string path;
  std::uint32_t ordinal = 0;
};
struct PictureSources {
  PictureSource first;
  std::optional<PictureSource> second;
};

struct PictureList {
  std::vector<PicturePair> pictures;
  // One plain line each, without the program's name, e.g.
  //   "junk.bin: 1234 bytes, not a picture file (expected a screen, Hobeta, .img, MGH, .trd, .scl, .tap or .zip)"
  // for a file skipped, or a fault read past ("pic.$c: Hobeta checksum 0x1234, expected 0x4321").
  std::vector<std::string> notes;
  // In a list opened by OpenPictureIndex, where each picture's screens are; its pictures then
  // hold their names only. Empty where the pictures hold their screens.
  std::vector<PictureSources> sources;
};

// The most pictures a list holds: at most kMostPictures pairs of screens are kept at once,
// whatever the files given; where the list is full a note says after which picture, and the rest
// is not opened. A FILE that is not a regular file (a pipe, a device) is read as one, but a read
// that waits longer than kNotRegularReadMilliseconds for more gives up with a note.
inline constexpr std::size_t kMostPictures = 4096;
// An index keeps no screens, so it holds more: past the length of any folder of art.
inline constexpr std::size_t kMostIndexed = 262144;
inline constexpr int kNotRegularReadMilliseconds = 2000;

// Opens every argument in order: a picture file, a single screen, a container or a folder (its
// picture files and containers in name order, not its subfolders). Each file is read to the bound
// of its kind only; its kind comes from its extension, then its content; where the two disagree
// the content wins, with a note. A container's entry is what the container's own information
// makes it (a TR-DOS file's or tape block's length, a zip member's size where its name has no
// known extension) before its content is looked at. Exactly two single screens and nothing else make one pair; in any
// other list a single screen is a pair with itself, unless pairSingles pairs consecutive ones.
// Unreadable and unknown files are skipped with a note; no pictures means nothing to show.
PictureList OpenPictureFiles(const std::vector<std::string>& arguments, bool pairSingles);

// The same list as OpenPictureFiles, the same pictures in the same order with the same notes, as
// an index: a picture file whose kind and size say how it opens is not read beyond the header
// that decides it (MGH's 256 bytes, Hobeta's 17, nothing of a screen or an .img), and no screen
// is kept; a container is read and parsed, and forgotten but for where its pictures are. The
// screens are read when LoadPicture asks for them, except those of a FILE that cannot be read
// again (a pipe, a device), which are kept as read. It holds up to kMostIndexed pictures where
// the whole read stops at kMostPictures; below that the two lists are the same.
PictureList OpenPictureIndex(const std::vector<std::string>& arguments, bool pairSingles);

// The picture at index with its screens, read again from its file in a list opened as an index.
// False, with a note for standard error of the kind opening gives ("pic.scr: cannot be read
// (...); skipped"), when its file no longer gives it: it was changed or removed since.
bool LoadPicture(const PictureList& list, std::size_t index, PicturePair* picture, std::string* note);

// Puts the pictures of more into list before its picture at (at its end past it), with where
// their screens are; either list may be an index or hold its screens.
void InsertPictures(PictureList& list, std::size_t at, PictureList&& more);

// Takes a picture found bad when reached out of the list, so that the count stays true.
void DropPicture(PictureList& list, std::size_t index);

// The list OpenPictureFiles gives for that one file alone (pairSingles off), from bytes already
// read: for tests and fuzzers.
PictureList OpenPictureBytes(const std::string& name, std::span<const std::uint8_t> bytes);
