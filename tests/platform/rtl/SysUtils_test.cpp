#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch/temp_folder.h"

// glibc's newlocale never frees the list it splits LOCPATH into; that is not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace {

TEST(ParamStr, ZeroIsTheRunningExecutableWhateverTheWorkingFolder) {
  const std::string expected = std::filesystem::canonical("/proc/self/exe").string();
  const std::filesystem::path before = std::filesystem::current_path();
  qmtest::TempFolder folder;
  std::filesystem::current_path(folder.Folder());
  const std::string path = ParamStr(0);
  std::filesystem::current_path(before);
  EXPECT_EQ(path, expected);
  EXPECT_EQ(path.front(), '/');
}

TEST(FindExecutableFolder, IsTheFolderOfParamStrZeroWithItsSeparator) {
  std::string folder = "untouched", reason = "untouched";
  ASSERT_TRUE(FindExecutableFolder(&folder, &reason));
  EXPECT_EQ(folder, std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/");
  EXPECT_EQ(reason, "untouched");
}

TEST(ParamStr, MissingArgumentsAreEmpty) {
  EXPECT_EQ(ParamStr(100000), "");
  EXPECT_EQ(ParamStr(-1), "");
}

struct PathCase {
  const char* fileName;
  const char* expected;
};

// Readable case names in test listings instead of raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << '"' << c.fileName << '"'; }

class ExtractPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(ExtractPath, KeepsEverythingUpToTheLastSeparator) {
  EXPECT_EQ(ExtractFilePath(GetParam().fileName), GetParam().expected);
}

const PathCase kPathCases[] = {
    {"/opt/quillmesh/bin/quillmesh", "/opt/quillmesh/bin/"},
    {"/quillmesh", "/"},
    {"bin/quillmesh", "bin/"},
    {"quillmesh", ""},
    {"", ""},
    {"/opt/bin/", "/opt/bin/"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExtractPath, ::testing::ValuesIn(kPathCases));

struct FormatCase {
  char separator;
  const char* format;
  double value;
  const char* expected;
};

// Readable case names in test listings instead of raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.format << " of " << c.value << " with '" << c.separator << "'"; }

class Format : public ::testing::TestWithParam<FormatCase> {
 protected:
  void TearDown() override { FormatSettings.DecimalSeparator = saved_; }
  char saved_ = FormatSettings.DecimalSeparator;
};

TEST_P(Format, PrintsTheFieldWithTheSeparator) {
  FormatSettings.DecimalSeparator = GetParam().separator;
  EXPECT_EQ(FormatFloat(GetParam().format, GetParam().value), GetParam().expected);
}

const FormatCase kFormatCases[] = {
    {'.', "%5.1f", 59.94, " 59.9"},
    {',', "%5.1f", 59.94, " 59,9"},
    {',', "%.2f", 60.0, "60,00"},
    {',', "%1.0f", 60.4, "60"},
    {',', "%-6.1f|", 1.25, "1,2   |"},
    {',', "FPS = %.1f.", 75.0, "FPS = 75,0."},
    {',', "%.1f%%", 12.5, "12,5%"},
    {',', "%08.3f", -3.14159, "-003,142"},
    {'.', "%.0f", 2.5, "2"},
    {',', "plain text", 1.0, "plain text"},
    {',', "%d", 1.0, ""},
    {',', "%s", 1.0, ""},
    {',', "%.1f %.1f", 1.0, ""},
    {',', "%5.1", 1.0, ""},
    {',', "%99999.1f", 1.0, ""},
    {',', "%.999f", 1.0, ""},
    {',', "%*.1f", 1.0, ""},
    {',', "%lf", 1.0, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, Format, ::testing::ValuesIn(kFormatCases));

TEST(FormatFloat, NullFormatIsEmpty) { EXPECT_EQ(FormatFloat(nullptr, 1.0), ""); }

TEST(DecimalSeparator, UnknownLocalesAndTheCLocaleUseAPoint) {
  EXPECT_EQ(LocaleDecimalSeparator(nullptr), '.');
  EXPECT_EQ(LocaleDecimalSeparator(""), '.');
  EXPECT_EQ(LocaleDecimalSeparator("C"), '.');
  EXPECT_EQ(LocaleDecimalSeparator("POSIX"), '.');
  EXPECT_EQ(LocaleDecimalSeparator("xx_NOWHERE.UTF-8"), '.');
}

// A German locale compiled once into a private folder and found through LOCPATH; "" when the
// machine has no locale sources to compile it from.
const std::string& GermanLocaleFolder() {
  static const qmtest::TempFolder folder;
  static const std::string path = [] {
    const std::string command = "localedef -i de_DE -f UTF-8 '" + folder.Folder() + "de_DE.UTF-8' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? folder.Folder() : std::string();
  }();
  return path;
}

class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GermanLocaleFolder().empty()) GTEST_SKIP() << "localedef cannot build de_DE.UTF-8 here";
    const char* old = std::getenv("LOCPATH");
    hadLocpath_ = old != nullptr;
    if (old != nullptr) savedLocpath_ = old;
    ::setenv("LOCPATH", GermanLocaleFolder().c_str(), 1);
  }
  void TearDown() override {
    if (hadLocpath_) {
      ::setenv("LOCPATH", savedLocpath_.c_str(), 1);
    } else {
      ::unsetenv("LOCPATH");
    }
  }

  std::string savedLocpath_;
  bool hadLocpath_ = false;
};

TEST_F(CommaLocale, GermanUsesAComma) { EXPECT_EQ(LocaleDecimalSeparator("de_DE.UTF-8"), ','); }

struct EnvironmentCase {
  const char* lcAll;  // nullptr: unset
  const char* lcNumeric;
  const char* lang;
  char expected;
};

const EnvironmentCase kEnvironmentCases[] = {
    {nullptr, nullptr, nullptr, '.'},
    {"de_DE.UTF-8", nullptr, nullptr, ','},
    {"de_DE.UTF-8", "C", "C", ','},
    {"C", "de_DE.UTF-8", "de_DE.UTF-8", '.'},
    {"", "de_DE.UTF-8", "C", ','},
    {nullptr, "C", "de_DE.UTF-8", '.'},
    {nullptr, nullptr, "de_DE.UTF-8", ','},
    {nullptr, "", "de_DE.UTF-8", ','},
    {nullptr, nullptr, "xx_NOWHERE", '.'},
};

void Put(const char* name, const char* value) {
  if (value != nullptr) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

// One test over the table, so the locale is compiled once even when each test runs alone.
TEST_F(CommaLocale, FirstLocaleVariableSetDecides) {
  const char* names[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
  std::string saved[3];
  bool wasSet[3];
  for (int i = 0; i < 3; ++i) {
    const char* value = std::getenv(names[i]);
    wasSet[i] = value != nullptr;
    saved[i] = value != nullptr ? value : "";
  }
  for (const EnvironmentCase& c : kEnvironmentCases) {
    Put("LC_ALL", c.lcAll);
    Put("LC_NUMERIC", c.lcNumeric);
    Put("LANG", c.lang);
    EXPECT_EQ(EnvironmentDecimalSeparator(), c.expected)
        << "LC_ALL " << (c.lcAll ? c.lcAll : "unset") << ", LC_NUMERIC " << (c.lcNumeric ? c.lcNumeric : "unset")
        << ", LANG " << (c.lang ? c.lang : "unset");
  }
  for (int i = 0; i < 3; ++i) Put(names[i], wasSet[i] ? saved[i].c_str() : nullptr);
}

}  // namespace
