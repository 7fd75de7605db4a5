// The forms' own message box without a window: the text wrapped to the desktop, the box and its
// OK button placed, what answers it, and its pixels.
#include "platform/vcl/message_box.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/font/bitmap_font.h"
#include "platform/vcl/VirtualKeys.h"

namespace {

using vcl::BoxInput;
using vcl::BoxInputKind;
using vcl::BoxVerdict;
using vcl::LayOutMessageBox;
using vcl::Point;

struct WrapCase {
  const char* name;
  std::string text;
  Point desktop;
  std::vector<std::string> lines;
};
void PrintTo(const WrapCase& c, std::ostream* out) { *out << c.name; }

class MessageBoxWrap : public testing::TestWithParam<WrapCase> {};

TEST_P(MessageBoxWrap, LinesAsTheDesktopAllows) {
  const WrapCase& c = GetParam();
  const vcl::MessageBoxLayout layout = LayOutMessageBox(c.text, c.desktop);
  EXPECT_EQ(layout.lines, c.lines);
  EXPECT_LE(layout.size.x, c.desktop.x);
  EXPECT_LE(layout.size.y, c.desktop.y);
}

const std::string kSixty(60, 'x');

INSTANTIATE_TEST_SUITE_P(
    Texts, MessageBoxWrap,
    testing::Values(
        WrapCase{"OneLine", "texture0.$c: cannot be read", {1920, 1080}, {"texture0.$c: cannot be read"}},
        // 60 columns at most, broken at the last space that fits; runs of spaces go.
        WrapCase{"AtSpaces", kSixty.substr(0, 50) + " " + "abcdefghij klm", {1920, 1080},
                 {kSixty.substr(0, 50), "abcdefghij klm"}},
        WrapCase{"FullLine", kSixty + "  y", {1920, 1080}, {kSixty, "y"}},
        // A word longer than a line is cut at the line's length.
        WrapCase{"LongWord", kSixty + "abc", {1920, 1080}, {kSixty, "abc"}},
        // Scale 1 below 640 x 400: (320 - 4 * 8) / 6 = 48 columns.
        WrapCase{"NarrowDesktop", std::string(50, 'y'), {320, 240}, {std::string(48, 'y'), "yy"}},
        // Each line of the text starts a line, an empty one included.
        WrapCase{"Paragraphs", "first\r\n\nsecond", {1920, 1080}, {"first", "", "second"}},
        WrapCase{"Empty", "", {1920, 1080}, {""}},
        // What does not fit the desktop's height goes, the last line kept saying so:
        // (100 - 2 * 8 - (3 * 8 + 15)) / 11 = 4 lines at scale 1.
        WrapCase{"TooManyLines", "1\n2\n3\n4\n5\n6", {320, 100}, {"1", "2", "3", "4..."}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(MessageBoxLayout, OkCentredBelowTheTextAndEverythingInsideTheBox) {
  const vcl::MessageBoxLayout layout = LayOutMessageBox("no picture in the files given\nsecond line", {1920, 1080});
  ASSERT_EQ(layout.scale, 2);
  ASSERT_EQ(layout.lines.size(), 2u);
  const int widest = font::TextWidth("no picture in the files given", 2);
  EXPECT_EQ(layout.size.x, widest + 2 * layout.firstLine.x);
  const int textBottom = layout.firstLine.y + layout.lineHeight + font::kGlyphHeight * 2;
  EXPECT_GT(layout.ok.top, textBottom);
  EXPECT_EQ(layout.ok.left * 2 + layout.ok.width, layout.size.x);
  EXPECT_LE(layout.ok.top + layout.ok.height, layout.size.y);
  EXPECT_GE(layout.ok.width, font::TextWidth("OK", 2));
  EXPECT_GE(layout.ok.height, font::kGlyphHeight * 2);
  // A short text still leaves room for the button.
  const vcl::MessageBoxLayout narrow = LayOutMessageBox("a", {1920, 1080});
  EXPECT_GE(narrow.size.x, narrow.ok.left + narrow.ok.width);
  EXPECT_GE(narrow.ok.left, 0);
}

struct JudgeCase {
  const char* name;
  BoxInput input;
  BoxVerdict verdict;
};
void PrintTo(const JudgeCase& c, std::ostream* out) { *out << c.name; }

class MessageBoxJudge : public testing::TestWithParam<JudgeCase> {};

const vcl::MessageBoxLayout kLayout = LayOutMessageBox("texture0.$c: cannot be read", {1920, 1080});
const vcl::BoxRect kOk = kLayout.ok;

TEST_P(MessageBoxJudge, AnsweredByTheUsualWaysOnly) {
  EXPECT_EQ(vcl::JudgeBoxInput(kLayout, GetParam().input), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, MessageBoxJudge,
    testing::Values(JudgeCase{"Enter", {BoxInputKind::Key, VK_RETURN, {}}, BoxVerdict::Answered},
                    JudgeCase{"Space", {BoxInputKind::Key, VK_SPACE, {}}, BoxVerdict::Answered},
                    JudgeCase{"Esc", {BoxInputKind::Key, VK_ESCAPE, {}}, BoxVerdict::Answered},
                    JudgeCase{"Letter", {BoxInputKind::Key, 'A', {}}, BoxVerdict::Stays},
                    JudgeCase{"Tab", {BoxInputKind::Key, VK_TAB, {}}, BoxVerdict::Stays},
                    JudgeCase{"OkTopLeft", {BoxInputKind::Click, 0, {kOk.left, kOk.top}}, BoxVerdict::Answered},
                    JudgeCase{"OkBottomRight",
                              {BoxInputKind::Click, 0, {kOk.left + kOk.width - 1, kOk.top + kOk.height - 1}},
                              BoxVerdict::Answered},
                    JudgeCase{"LeftOfOk", {BoxInputKind::Click, 0, {kOk.left - 1, kOk.top}}, BoxVerdict::Stays},
                    JudgeCase{"BelowOk", {BoxInputKind::Click, 0, {kOk.left, kOk.top + kOk.height}}, BoxVerdict::Stays},
                    JudgeCase{"OnTheText", {BoxInputKind::Click, 0, kLayout.firstLine}, BoxVerdict::Stays},
                    JudgeCase{"Close", {BoxInputKind::Close, 0, {}}, BoxVerdict::Answered},
                    JudgeCase{"Signal", {BoxInputKind::Quit, 0, {}}, BoxVerdict::Stopped},
                    JudgeCase{"Other", {BoxInputKind::Other, 0, {}}, BoxVerdict::Stays}),
    [](const auto& c) { return std::string(c.param.name); });

// Drawn into padded rows: the box's own colours, the text and the label as the font draws them,
// and the padding of each row untouched.
TEST(MessageBoxDrawing, TheTextAndTheButtonInTheBoxesColoursWithinEachRow) {
  const vcl::MessageBoxLayout layout = LayOutMessageBox("Quillmesh 1", {1920, 1080});
  constexpr std::uint32_t kSentinel = 0xDEADBEEF;
  const int padded = layout.size.x + 3;
  std::vector<std::uint32_t> memory(static_cast<std::size_t>(padded * layout.size.y), kSentinel);
  const font::PixelRows32 pixels{reinterpret_cast<std::uint8_t*>(memory.data()),
                                 static_cast<std::ptrdiff_t>(padded * 4), layout.size.x, layout.size.y};
  vcl::DrawMessageBox(layout, pixels);

  std::vector<std::uint32_t> text(memory.size(), vcl::kBoxBackground);
  const font::PixelRows32 expected{reinterpret_cast<std::uint8_t*>(text.data()), static_cast<std::ptrdiff_t>(padded * 4),
                                   layout.size.x, layout.size.y};
  font::DrawText(expected, layout.firstLine.x, layout.firstLine.y, layout.lines[0], layout.scale, vcl::kBoxInk,
                 layout.size.x);
  const auto at = [&](const std::vector<std::uint32_t>& p, int x, int y) {
    return p[static_cast<std::size_t>(y * padded + x)];
  };
  for (int y = 0; y < layout.size.y; ++y) {
    for (int x = layout.size.x; x < padded; ++x) ASSERT_EQ(at(memory, x, y), kSentinel) << x << "," << y;
    if (y >= layout.ok.top) continue;
    for (int x = 0; x < layout.size.x; ++x) ASSERT_EQ(at(memory, x, y), at(text, x, y)) << x << "," << y;
  }
  const vcl::BoxRect& ok = layout.ok;
  EXPECT_EQ(at(memory, ok.left, ok.top), vcl::kBoxInk);
  EXPECT_EQ(at(memory, ok.left + ok.width - 1, ok.top + ok.height - 1), vcl::kBoxInk);
  EXPECT_EQ(at(memory, ok.left + layout.scale, ok.top + layout.scale), vcl::kBoxButton);
  EXPECT_EQ(at(memory, ok.left - 1, ok.top), vcl::kBoxBackground);
  int label = 0;
  for (int y = ok.top + layout.scale; y < ok.top + ok.height - layout.scale; ++y) {
    for (int x = ok.left + layout.scale; x < ok.left + ok.width - layout.scale; ++x) label += at(memory, x, y) == vcl::kBoxInk;
  }
  int lit = 0;
  for (char c : {'O', 'K'}) {
    for (std::uint8_t row : font::Glyph(c)) lit += std::popcount(row);
  }
  EXPECT_EQ(label, lit * layout.scale * layout.scale);
}

}  // namespace
