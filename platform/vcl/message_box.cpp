#include "platform/vcl/message_box.h"

#include <algorithm>

#include "platform/vcl/VirtualKeys.h"

namespace vcl {
namespace {

constexpr int kLargeScale = 2;
constexpr int kMargin = 8;           // around the text and the button, in font pixels
constexpr int kLineGap = 4;          // between lines, in font pixels
constexpr int kButtonPadding = 4;    // around the button's label, in font pixels
constexpr std::size_t kMostColumns = 60;
constexpr std::string_view kOk = "OK";
constexpr std::string_view kCut = "...";

// Greedy wrapping at spaces; a word longer than a line is cut at the line's length.
void Wrap(std::string_view paragraph, std::size_t columns, std::vector<std::string>& lines) {
  std::string line;
  std::size_t at = 0;
  bool any = false;
  while (at < paragraph.size()) {
    if (paragraph[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = paragraph.find(' ', at);
    if (end == std::string_view::npos) end = paragraph.size();
    std::string_view word = paragraph.substr(at, end - at);
    at = end;
    while (!word.empty()) {
      const std::size_t room = line.empty() ? columns : columns - std::min(columns, line.size() + 1);
      if (word.size() <= room) {
        if (!line.empty()) line += ' ';
        line += word;
        word = {};
      } else if (line.empty()) {
        line = word.substr(0, columns);
        word.remove_prefix(columns);
        lines.push_back(line);
        line.clear();
      } else {
        lines.push_back(line);
        line.clear();
      }
      any = true;
    }
  }
  if (!line.empty() || !any) lines.push_back(line);
}

}  // namespace

MessageBoxLayout LayOutMessageBox(std::string_view text, Point desktop) {
  MessageBoxLayout layout;
  layout.scale = desktop.x >= 640 && desktop.y >= 400 ? kLargeScale : 1;
  const int s = layout.scale;
  const int margin = kMargin * s;
  const int advance = font::kGlyphAdvance * s;
  const int fitting = (desktop.x - 4 * margin) / advance;
  const std::size_t columns = std::clamp<std::size_t>(fitting > 0 ? static_cast<std::size_t>(fitting) : 1,
                                                      kCut.size() + 1, kMostColumns);
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = text.find('\n', from);
    std::string_view paragraph = text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
    Wrap(paragraph, columns, layout.lines);
    if (end == std::string_view::npos) break;
    from = end + 1;
  }

  layout.lineHeight = (font::kGlyphHeight + kLineGap) * s;
  const int buttonHeight = (font::kGlyphHeight + 2 * kButtonPadding) * s;
  const int fixed = 3 * margin + buttonHeight;
  const int roomForLines = std::max(1, (desktop.y - 2 * margin - fixed) / layout.lineHeight);
  if (layout.lines.size() > static_cast<std::size_t>(roomForLines)) {
    layout.lines.resize(static_cast<std::size_t>(roomForLines));
    std::string& last = layout.lines.back();
    last = last.substr(0, std::min(last.size(), columns - kCut.size())) + std::string(kCut);
  }

  int widest = 0;
  for (const std::string& line : layout.lines) widest = std::max(widest, font::TextWidth(line, s));
  const int buttonWidth = font::TextWidth(kOk, s) + 2 * 3 * kButtonPadding * s;
  const int linesHeight = static_cast<int>(layout.lines.size()) * layout.lineHeight - kLineGap * s;
  layout.size = {std::max(widest, buttonWidth) + 2 * margin, margin + linesHeight + 2 * margin + buttonHeight + margin};
  layout.firstLine = {margin, margin};
  layout.ok = {(layout.size.x - buttonWidth) / 2, layout.size.y - margin - buttonHeight, buttonWidth, buttonHeight};
  return layout;
}

BoxVerdict JudgeBoxInput(const MessageBoxLayout& layout, const BoxInput& input) {
  switch (input.kind) {
    case BoxInputKind::Key:
      return input.key == VK_RETURN || input.key == VK_SPACE || input.key == VK_ESCAPE ? BoxVerdict::Answered
                                                                                         : BoxVerdict::Stays;
    case BoxInputKind::Click:
      return layout.ok.Contains(input.at) ? BoxVerdict::Answered : BoxVerdict::Stays;
    case BoxInputKind::Close:
      return BoxVerdict::Answered;
    case BoxInputKind::Quit:
      return BoxVerdict::Stopped;
    case BoxInputKind::Other:
      break;
  }
  return BoxVerdict::Stays;
}

void DrawMessageBox(const MessageBoxLayout& layout, const font::PixelRows32& pixels) {
  const int width = std::min(pixels.width, layout.size.x);
  const int height = std::min(pixels.height, layout.size.y);
  const auto fill = [&](const BoxRect& r, std::uint32_t colour) {
    for (int y = std::max(0, r.top); y < std::min(height, r.top + r.height); ++y) {
      std::uint32_t* row = pixels.Row(y);
      for (int x = std::max(0, r.left); x < std::min(width, r.left + r.width); ++x) row[x] = colour;
    }
  };
  fill({0, 0, width, height}, kBoxBackground);
  const int s = layout.scale;
  const BoxRect& ok = layout.ok;
  fill(ok, kBoxInk);
  fill({ok.left + s, ok.top + s, ok.width - 2 * s, ok.height - 2 * s}, kBoxButton);
  const font::PixelRows32 clipped{pixels.base, pixels.pitch, width, height};
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    font::DrawText(clipped, layout.firstLine.x, layout.firstLine.y + static_cast<int>(i) * layout.lineHeight,
                   layout.lines[i], s, kBoxInk, width);
  }
  font::DrawText(clipped, ok.left + (ok.width - font::TextWidth(kOk, s)) / 2, ok.top + kButtonPadding * s, kOk, s,
                 kBoxInk, width);
}

}  // namespace vcl
