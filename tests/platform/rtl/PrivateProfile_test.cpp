#include "platform/rtl/PrivateProfile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "tests/platform/rtl/stderr_capture.h"
#include "tests/support/scratch/temp_folder.h"

namespace {

// The code units after a byte-order mark, in either byte order.
std::string Utf16(const std::u16string& text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : text) {
    const auto high = static_cast<char>(static_cast<unsigned>(unit) >> 8 & 0xFF);
    const auto low = static_cast<char>(static_cast<unsigned>(unit) & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

struct LookupCase {
  const char* name;
  std::string file;
  const char* section;
  const char* key;
  const char* expected;
};

// "<none>" as the default shows where the key was not found.
std::string Lookup(const std::string& path, const char* section, const char* key, const char* fallback = "<none>") {
  std::array<char, 2048> buffer{};
  const DWORD length = GetPrivateProfileStringA(section, key, fallback, buffer.data(), buffer.size(), path.c_str());
  EXPECT_EQ(length, std::strlen(buffer.data()));
  return std::string(buffer.data(), length);
}

class ProfileLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ProfileLookup, FindsTheValueAsTheWindowsReaderWould) {
  const LookupCase& c = GetParam();
  qmtest::TempFolder folder;
  const std::string path = folder.Write("settings.ini", c.file);
  EXPECT_EQ(Lookup(path, c.section, c.key), c.expected);
}

const LookupCase kLookupCases[] = {
    {"plain", "[SETTINGS]\nwidth=1024\n", "SETTINGS", "width", "1024"},
    {"section_case", "[settings]\nwidth=1\n", "SETTINGS", "width", "1"},
    {"key_case", "[SETTINGS]\nWiDtH=2\n", "SETTINGS", "width", "2"},
    {"spaces_around_everything", "  [  SETTINGS  ]  \n   width   =   3   \n", "SETTINGS", "width", "3"},
    {"tabs_around_value", "[SETTINGS]\n\twidth\t=\t4\t\n", "SETTINGS", "width", "4"},
    {"inner_spaces_kept", "[SETTINGS]\nname = a  b \n", "SETTINGS", "name", "a  b"},
    {"double_quotes", "[SETTINGS]\nwidth=\"640\"\n", "SETTINGS", "width", "640"},
    {"single_quotes", "[SETTINGS]\nwidth=' 640 '\n", "SETTINGS", "width", " 640 "},
    {"unmatched_quotes_kept", "[SETTINGS]\nwidth=\"640'\n", "SETTINGS", "width", "\"640'"},
    {"lone_quote_kept", "[SETTINGS]\nwidth=\"\n", "SETTINGS", "width", "\""},
    {"comment_line", "[SETTINGS]\n;width=1\nwidth=5\n", "SETTINGS", "width", "5"},
    {"indented_comment", "[SETTINGS]\n   ; width=1\n", "SETTINGS", "width", "<none>"},
    {"semicolon_inside_value_kept", "[SETTINGS]\nwidth=6;7\n", "SETTINGS", "width", "6;7"},
    {"crlf", "[SETTINGS]\r\nwidth=7\r\nheight=8\r\n", "SETTINGS", "width", "7"},
    {"crlf_last_key", "[SETTINGS]\r\nwidth=7\r\nheight=8\r\n", "SETTINGS", "height", "8"},
    {"no_final_line_end", "[SETTINGS]\nwidth=9", "SETTINGS", "width", "9"},
    {"byte_order_mark", "\xEF\xBB\xBF[SETTINGS]\nwidth=10\n", "SETTINGS", "width", "10"},
    {"first_key_wins", "[SETTINGS]\nwidth=11\nwidth=12\n", "SETTINGS", "width", "11"},
    {"first_section_wins", "[SETTINGS]\nheight=1\n[SETTINGS]\nwidth=13\n", "SETTINGS", "width", "<none>"},
    {"other_section_ignored", "[OTHER]\nwidth=14\n[SETTINGS]\nwidth=15\n", "SETTINGS", "width", "15"},
    {"section_ends_at_next", "[SETTINGS]\nheight=1\n[OTHER]\nwidth=16\n", "SETTINGS", "width", "<none>"},
    {"key_before_any_section", "width=17\n[SETTINGS]\n", "SETTINGS", "width", "<none>"},
    {"missing_section", "[OTHER]\nwidth=18\n", "SETTINGS", "width", "<none>"},
    {"missing_key", "[SETTINGS]\nheight=19\n", "SETTINGS", "width", "<none>"},
    {"prefix_of_key_is_not_key", "[SETTINGS]\nwidths=20\nwid=21\n", "SETTINGS", "width", "<none>"},
    {"empty_value", "[SETTINGS]\nwidth=\n", "SETTINGS", "width", ""},
    {"key_without_equals", "[SETTINGS]\nwidth\nwidth=22\n", "SETTINGS", "width", ""},
    {"equals_in_value", "[SETTINGS]\nwidth=a=b\n", "SETTINGS", "width", "a=b"},
    {"empty_file", "", "SETTINGS", "width", "<none>"},
    {"text_after_header_ignored", "[SETTINGS] ; main\nwidth=24\n", "SETTINGS", "width", "24"},
    {"unclosed_header_is_no_section", "[SETTINGS\nwidth=25\n", "SETTINGS", "width", "<none>"},
    {"unclosed_header_keeps_section", "[SETTINGS]\n[OTHER\nwidth=26\n", "SETTINGS", "width", "26"},
    {"header_to_last_bracket", "[SET]TINGS]\nwidth=27\n[SETTINGS]\nwidth=28\n", "SET]TINGS", "width", "27"},
    {"utf16le_as_windows_saves_it", Utf16(u"\r\n[SETTINGS]\r\nwidth=1920\r\n", false), "SETTINGS", "width", "1920"},
    {"utf16be", Utf16(u"[SETTINGS]\nwidth=29\n", true), "SETTINGS", "width", "29"},
    {"utf16_names_match_without_case", Utf16(u"[settings]\nWIDTH=30\n", false), "SETTINGS", "width", "30"},
    {"utf16_value_comes_back_as_utf8", Utf16(u"[SETTINGS]\nname=caf\xE9 \x65E5\n", false), "SETTINGS", "name",
     "caf\xC3\xA9 \xE6\x97\xA5"},
    {"utf16_surrogate_pair", Utf16(u"[SETTINGS]\nname=\xD83C\xDFA8\n", false), "SETTINGS", "name", "\xF0\x9F\x8E\xA8"},
    {"utf16_lone_surrogate", Utf16(u"[SETTINGS]\nname=a\xDC00z\n", false), "SETTINGS", "name", "a\xEF\xBF\xBDz"},
    {"utf16_odd_last_byte_dropped", Utf16(u"[SETTINGS]\nwidth=31", false) + "\x33", "SETTINGS", "width", "31"},
    {"utf16_without_mark_is_not_read", Utf16(u"[SETTINGS]\nwidth=32\n", false).substr(2), "SETTINGS", "width",
     "<none>"},
    {"nul_bytes_before", std::string("\0\0\0\n[SETTINGS]\nwidth=23\n", 24), "SETTINGS", "width", "23"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProfileLookup, ::testing::ValuesIn(kLookupCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(PrivateProfile, MissingFileGivesTheDefault) {
  qmtest::TempFolder folder;
  EXPECT_EQ(Lookup(folder.Folder() + "absent.ini", "SETTINGS", "width", "800"), "800");
}

TEST(PrivateProfile, FolderInPlaceOfTheFileGivesTheDefault) {
  qmtest::TempFolder folder;
  EXPECT_EQ(Lookup(folder.Folder(), "SETTINGS", "width", "800"), "800");
}

TEST(PrivateProfile, DefaultLosesTrailingBlanksAndNullMeansEmpty) {
  qmtest::TempFolder folder;
  const std::string path = folder.Folder() + "absent.ini";
  EXPECT_EQ(Lookup(path, "SETTINGS", "width", "  80  \t"), "  80");
  EXPECT_EQ(Lookup(path, "SETTINGS", "width", nullptr), "");
}

TEST(PrivateProfile, ValueIsCutToTheBufferAndTerminated) {
  qmtest::TempFolder folder;
  const std::string path = folder.Write("settings.ini", "[SETTINGS]\nwidth=123456789\n");
  std::array<char, 8> buffer;
  buffer.fill('#');
  EXPECT_EQ(GetPrivateProfileStringA("SETTINGS", "width", "", buffer.data(), 5, path.c_str()), 4u);
  EXPECT_STREQ(buffer.data(), "1234");
  EXPECT_EQ(buffer[5], '#');  // nothing past the size given

  buffer.fill('#');
  EXPECT_EQ(GetPrivateProfileStringA("SETTINGS", "width", "", buffer.data(), 0, path.c_str()), 0u);
  EXPECT_EQ(buffer[0], '#');
}

TEST(PrivateProfile, LongValueCutAt2047Characters) {
  qmtest::TempFolder folder;
  const std::string value(3000, 'v');
  const std::string path = folder.Write("settings.ini", "[SETTINGS]\nname=" + value + "\n");
  EXPECT_EQ(Lookup(path, "SETTINGS", "name"), value.substr(0, 2047));
}

TEST(PrivateProfile, KeyAfterAMebibyteOfOtherLinesIsFound) {
  qmtest::TempFolder folder;
  std::string text = "[SETTINGS]\n";
  while (text.size() < (std::size_t{1} << 20)) text += "; filler line to make the file large\nother=1\n";
  text += "width=1280\n";
  EXPECT_EQ(Lookup(folder.Write("big.ini", text), "SETTINGS", "width"), "1280");
}

TEST(PrivateProfile, FileOfNulBytesGivesTheDefault) {
  qmtest::TempFolder folder;
  const std::string path = folder.Write("nul.ini", std::string(std::size_t{1} << 20, '\0'));
  EXPECT_EQ(Lookup(path, "SETTINGS", "width"), "<none>");
}

TEST(PrivateProfile, NeverReadsPastTheCap) {
  qmtest::TempFolder folder;
  std::string text = "[SETTINGS]\n";
  text.resize(kMaxPrivateProfileBytes, ' ');
  text += "\nwidth=1\n";
  EXPECT_EQ(Lookup(folder.Write("huge.ini", text), "SETTINGS", "width"), "<none>");
}

TEST(PrivateProfile, AFileOverTheCapIsNotedOnceAndOneAtTheCapNot) {
  qmtest::TempFolder folder;
  std::string text = "[SETTINGS]\nwidth=2\n";
  text.resize(kMaxPrivateProfileBytes, ' ');
  const std::string atCap = folder.Write("at-cap.ini", text);
  const std::string overCap = folder.Write("over\x1B[2J.ini", text + "\nheight=1\n");
  EXPECT_EQ(CaptureStderr([&] { EXPECT_EQ(Lookup(atCap, "SETTINGS", "width"), "2"); }), "");
  const std::string note = CaptureStderr([&] {
    EXPECT_EQ(Lookup(overCap, "SETTINGS", "width"), "2");
    EXPECT_EQ(Lookup(overCap, "SETTINGS", "height"), "<none>");
  });
  EXPECT_EQ(note, std::string(program_invocation_short_name) + ": note: only the first 16 MiB of \"" +
                      folder.Folder() + "over\\x1B[2J.ini\" are read; the rest of it is ignored\n");
}

TEST(PrivateProfile, EndlessDeviceIsNotRead) {
  EXPECT_EQ(Lookup("/dev/zero", "SETTINGS", "width", "7"), "7");
}

}  // namespace
