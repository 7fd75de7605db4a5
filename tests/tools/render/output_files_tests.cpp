#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/scratch/temp_folder.h"
#include "tools/render/output_files.h"

namespace {

using qmtest::TempFolder;

OutputFile Text(const std::string& path, const std::string& text) {
  return {path, [text](std::FILE* file, std::string*) { return std::fputs(text.c_str(), file) >= 0; }};
}

std::string Content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class BothTemporaries : public testing::TestWithParam<Temporaries> {};

TEST_P(BothTemporaries, AnyNameTheFolderCanHoldIsWritten) {
  TempFolder folder;
  for (std::size_t length : {1u, 200u, 245u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'n');
    { std::ofstream(folder / name) << "old"; }
    std::string error;
    ASSERT_TRUE(WriteOutputFiles({Text(folder / name, "whole"), Text(folder / "second", "also")}, &error, GetParam()))
        << error;
    EXPECT_EQ(Content(folder / name), "whole");
    EXPECT_EQ(Content(folder / "second"), "also");
    EXPECT_EQ(folder.Entries(), (std::set<std::string>{name, "second"}));
    std::filesystem::remove(folder / name);
  }
}

TEST_P(BothTemporaries, AWriterThatFailsLeavesNothingAndGivesItsReason) {
  TempFolder folder;
  const OutputFile failing{folder / "b", [](std::FILE* file, std::string* reason) {
                             std::fputs("half", file);
                             *reason = "the encoder gave up";
                             return false;
                           }};
  std::string error;
  EXPECT_FALSE(WriteOutputFiles({Text(folder / "a", "whole"), failing}, &error, GetParam()));
  EXPECT_EQ(error, "cannot write \"" + folder / "b" + "\": the encoder gave up");
  EXPECT_EQ(folder.Entries(), std::set<std::string>{});
}

TEST_P(BothTemporaries, TheFileIsNamedOnlyOnceItIsWhole) {
  TempFolder folder;
  std::set<std::string> seen;
  const OutputFile watched{folder / "watched", [&](std::FILE* file, std::string*) {
                             seen = folder.Entries();
                             return std::fputs("whole", file) >= 0;
                           }};
  std::string error;
  ASSERT_TRUE(WriteOutputFiles({watched}, &error, GetParam())) << error;
  EXPECT_EQ(seen.count("watched"), 0u);
  // A named temporary is ".qm-" and six letters or digits; an unnamed one is no entry at all.
  for (const std::string& name : seen) {
    EXPECT_EQ(name.size(), 10u) << name;
    EXPECT_EQ(name.rfind(".qm-", 0), 0u) << name;
  }
  EXPECT_EQ(seen.size(), GetParam() == Temporaries::Named ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BothTemporaries,
                         testing::Values(Temporaries::UnnamedWherePossible, Temporaries::Named),
                         [](const testing::TestParamInfo<Temporaries>& kind) {
                           return std::string(kind.param == Temporaries::Named ? "Named" : "Unnamed");
                         });

TEST(WriteOutputFiles, AFolderNameIsRefusedBeforeAnythingIsWritten) {
  TempFolder folder;
  for (const std::string& path : {folder / "", folder / "sub/"}) {
    std::string error;
    EXPECT_FALSE(WriteOutputFiles({Text(folder / "a", "whole"), Text(path, "x")}, &error));
    EXPECT_EQ(error, "cannot write \"" + path + "\": it is a folder");
    EXPECT_EQ(folder.Entries(), std::set<std::string>{});
  }
}

}  // namespace
