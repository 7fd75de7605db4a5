// The ordered list of pictures the viewer steps through, opened from the command line's files.
#pragma once

#include <cstdint>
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

struct PictureList {
  std::vector<PicturePair> pictures;
  // One plain line each, without the program's name, e.g.
  //   "junk.bin: 1234 bytes, not a picture file (expected a screen, Hobeta, .img, MGH, .trd, .scl, .tap or .zip)"
  // for a file skipped, or a fault read past ("pic.$c: Hobeta checksum 0x1234, expected 0x4321").
  std::vector<std::string> notes;
};

// The most pictures a list holds: at most kMostPictures pairs of screens are kept at once,
// whatever the files given; where the list is full a note says after which picture, and the rest
// is not opened. A FILE that is not a regular file (a pipe, a device) is read as one, but a read
// that waits longer than kNotRegularReadMilliseconds for more gives up with a note.
inline constexpr std::size_t kMostPictures = 4096;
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

// The list OpenPictureFiles gives for that one file alone (pairSingles off), from bytes already
// read: for tests and fuzzers.
PictureList OpenPictureBytes(const std::string& name, std::span<const std::uint8_t> bytes);
