#include "platform/rtl/ErrorLines.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/rtl/stderr_capture.h"

namespace {

struct EscapeCase {
  std::string text;
  std::string expected;
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << testing::PrintToString(c.expected); }

class EscapeControls : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeControls, WritesEachControlAsItsBytesInHex) {
  EXPECT_EQ(EscapeControlCharacters(GetParam().text), GetParam().expected);
}

const EscapeCase kEscapeCases[] = {
    {"/home/ann/pairs/texture0.$c", "/home/ann/pairs/texture0.$c"},
    {"", ""},
    {"\x1B[2J", "\\x1B[2J"},                                    // the name that cleared the terminal
    {std::string("a\0b", 3), "a\\x00b"},
    {"line\nbreak\rtab\t\x7F", "line\\x0Abreak\\x0Dtab\\x09\\x7F"},
    {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xA8", "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xA8"},
    {"\xC2\xA0", "\xC2\xA0"},                                   // no-break space: the first code after C1
    {"\xC2\x9B" "2J", "\\xC2\\x9B2J"},                          // CSI in UTF-8
    {"\xC2\x80", "\\xC2\\x80"},
    {"\x9B" "2J", "\\x9B2J"},                                   // CSI as a bare byte
    {"\xFF\xFE", "\\xFF\\xFE"},
    {"\xE6\x97", "\\xE6\\x97"},                                 // a sequence cut short
    {"bad\xC3", "bad\\xC3"},                                   // a lead byte at the very end
    {"\xC0\xAF", "\\xC0\\xAF"},                                 // an overlong '/'
    {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                        // a surrogate
    {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},               // past U+10FFFF
    {"\\x1B", "\\x1B"},                                         // text that only looks escaped stays
    {"evil\xE2\x80\xAEgnp.scr", "evil\\xE2\\x80\\xAEgnp.scr"},           // right-to-left override
    {"two\xE2\x80\xA8lines", "two\\xE2\\x80\\xA8lines"},                // line separator
    {"\xE2\x80\xA9", "\\xE2\\x80\\xA9"},                              // paragraph separator
    {"\xEF\xBB\xBFpic", "\\xEF\\xBB\\xBFpic"},                        // byte-order mark, zero-width no-break space
    {"a\xE2\x80\x8B" "b", "a\\xE2\\x80\\x8Bb"},                      // zero-width space
    {"\xE2\x81\xA6x\xE2\x81\xA9", "\\xE2\\x81\\xA6x\\xE2\\x81\\xA9"},        // isolates
    {"\xF3\xA0\x80\x81", "\\xF3\\xA0\\x80\\x81"},                  // language tag
    {"\xE2\x80\xAF\xE2\x80\x8A", "\xE2\x80\xAF\xE2\x80\x8A"},        // narrow no-break and hair space stay
};

INSTANTIATE_TEST_SUITE_P(Cases, EscapeControls, testing::ValuesIn(kEscapeCases));

TEST(QuotedPath, QuotesTheEscapedPath) { EXPECT_EQ(QuotedPath("a\x1B" "b"), "\"a\\x1Bb\""); }

TEST(WriteErrorLine, NamesTheProgramAndEscapesTheWholeLine) {
  EXPECT_EQ(CaptureStderr([] { WriteErrorLine("cannot read \"\x1B[2J\"\n"); }),
            std::string(program_invocation_short_name) + ": cannot read \"\\x1B[2J\"\\x0A\n");
}

}  // namespace
