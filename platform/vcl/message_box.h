// The forms' own message box, for window systems where the backend has none that starts no
// program: what it says and where, and what answers it, as plain functions over plain values,
// so that a backend only carries pixels and input between these and its window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font/bitmap_font.h"
#include "platform/vcl/window_system.h"

namespace vcl {

struct BoxRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool Contains(Point p) const { return p.x >= left && p.y >= top && p.x < left + width && p.y < top + height; }
  bool operator==(const BoxRect&) const = default;
};

struct MessageBoxLayout {
  int scale = 1;                   // each font pixel as scale x scale pixels
  std::vector<std::string> lines;  // the text, wrapped
  Point size;                      // the box's client area
  Point firstLine;                 // the top left of the first line
  int lineHeight = 0;
  BoxRect ok;                      // the OK button
};

// Wraps text at spaces into lines that fit the desktop (a word longer than a line is cut), one
// paragraph per '\n', and places the lines and the OK button below them; lines that would not
// fit the desktop's height are left out, the last kept one ending in "...".
MessageBoxLayout LayOutMessageBox(std::string_view text, Point desktop);

// What reached the box's window.
enum class BoxInputKind {
  Key,       // a key went down: key is its virtual-key code
  Click,     // the primary button was released at `at`, in client coordinates
  Close,     // the window system asked the box to close
  Quit,      // the program was asked to end (a signal)
  Other,
};
struct BoxInput {
  BoxInputKind kind = BoxInputKind::Other;
  WORD key = 0;
  Point at{};
};

enum class BoxVerdict {
  Stays,     // the box waits on
  Answered,  // OK: Enter, Space, Esc, a click on OK, the window's close
  Stopped,   // the program is to end: the box goes without an answer
};
BoxVerdict JudgeBoxInput(const MessageBoxLayout& layout, const BoxInput& input);

// The colours the box is drawn in, 0x00RRGGBB.
inline constexpr std::uint32_t kBoxBackground = 0xE8E8E8;
inline constexpr std::uint32_t kBoxInk = 0x101010;
inline constexpr std::uint32_t kBoxButton = 0xFFFFFF;

// Draws the whole box into pixels of the layout's size (larger pixels are drawn into from the
// top left, smaller ones clipped).
void DrawMessageBox(const MessageBoxLayout& layout, const font::PixelRows32& pixels);

}  // namespace vcl
