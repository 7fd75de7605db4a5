#include "platform/rtl/IniFiles.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scratch/temp_folder.h"

namespace {

constexpr int kDefault = -777;

struct ConversionCase {
  const char* text;
  int expected;  // kDefault where the text is not a number
};

// Readable case names in test listings instead of raw bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, FollowsTheRunTimeLibrary) {
  EXPECT_EQ(StrToIntDef(GetParam().text, kDefault), GetParam().expected) << '"' << GetParam().text << '"';
}

const ConversionCase kConversionCases[] = {
    {"0", 0},
    {"800", 800},
    {"+42", 42},
    {"-1", -1},
    {"   17", 17},
    {"007", 7},
    {"00000000000000000123", 123},
    {"2147483647", 2147483647},
    {"-2147483648", -2147483647 - 1},
    {"2147483648", kDefault},
    {"-2147483649", kDefault},
    {"99999999999999999999", kDefault},
    {"$1F", 31},
    {"$1f", 31},
    {"x1F", 31},
    {"X1F", 31},
    {"0x02", 2},
    {"0X02", 2},
    {"$2", 2},
    {"-$10", -16},
    {"+0x10", 16},
    {"$7FFFFFFF", 2147483647},
    {"$80000000", -2147483647 - 1},
    {"$FFFFFFFF", -1},
    {"0xFFFFFFFE", -2},
    {"$000000001", 1},
    {"$100000000", kDefault},
    {"$123456789", kDefault},
    {"", kDefault},
    {"   ", kDefault},
    {"-", kDefault},
    {"+", kDefault},
    {"$", kDefault},
    {"0x", kDefault},
    {"x", kDefault},
    {"12a", kDefault},
    {"12 ", kDefault},
    {"1 2", kDefault},
    {"- 5", kDefault},
    {"--5", kDefault},
    {"$G", kDefault},
    {"0x0x1", kDefault},
    {"00x1", kDefault},
    {"1.5", kDefault},
    {"1e3", kDefault},
    {"abc", kDefault},
    {"\t5", kDefault},
};

INSTANTIATE_TEST_SUITE_P(Cases, Conversion, ::testing::ValuesIn(kConversionCases));

TEST(TIniFile, ReadIntegerConvertsTheValueOrGivesTheDefault) {
  qmtest::TempFolder folder;
  const TIniFile ini(folder.Write("settings.ini",
                                  "[Settings]\n"
                                  "Width = \"$400\"\n"
                                  "height=abc\n"
                                  "depth=-3\n"));
  EXPECT_EQ(ini.ReadInteger("SETTINGS", "width", 800), 1024);
  EXPECT_EQ(ini.ReadInteger("SETTINGS", "height", 600), 600);
  EXPECT_EQ(ini.ReadInteger("SETTINGS", "depth", 0), -3);
  EXPECT_EQ(ini.ReadInteger("SETTINGS", "missing", 60), 60);
  EXPECT_EQ(ini.ReadInteger("OTHER", "width", 5), 5);
}

TEST(TIniFile, ReadStringGivesTheValueOrTheDefault) {
  qmtest::TempFolder folder;
  const TIniFile ini(folder.Write("settings.ini", "[SETTINGS]\nname = 'quoted text' \n"));
  EXPECT_EQ(ini.ReadString("settings", "NAME", "x"), "quoted text");
  EXPECT_EQ(ini.ReadString("settings", "other", "fallback"), "fallback");
}

TEST(TIniFile, ValueCutAt2047CharactersIsConvertedAsCut) {
  qmtest::TempFolder folder;
  // 2046 zeros then "12": the cut leaves "0...01", so the value is 1, not 12.
  const std::string digits = std::string(2046, '0') + "12";
  const TIniFile ini(folder.Write("settings.ini", "[SETTINGS]\nn=" + digits + "\n"));
  EXPECT_EQ(ini.ReadString("SETTINGS", "n", "").size(), 2047u);
  EXPECT_EQ(ini.ReadInteger("SETTINGS", "n", 0), 1);
}

TEST(TIniFile, MissingFileGivesDefaults) {
  qmtest::TempFolder folder;
  const TIniFile ini(folder.Folder() + "absent.ini");
  EXPECT_EQ(ini.ReadInteger("SETTINGS", "width", 800), 800);
  EXPECT_EQ(ini.ReadString("SETTINGS", "width", "d"), "d");
}

}  // namespace
