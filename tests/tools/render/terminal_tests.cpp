#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/process/subprocess.h"
#include "tests/support/scratch/temp_folder.h"
#include "tests/tools/render/viewer_folder.h"

namespace {

using qmtest::TempFolder;

bool HasControlCharacter(const std::string& text) {
  for (char ch : text) {
    if ((static_cast<unsigned char>(ch) < 0x20 && ch != '\n') || ch == 0x7F) return true;
  }
  return false;
}

// A folder name that clears the terminal, and one that sets its title, when printed as they are.
const std::string kClearScreen = "pair\x1B[2J";
const std::string kSetTitle = "out\x1B]0;owned\x07";

TEST(QuillmeshRender, PathsOnStandardErrorCannotDriveTheTerminal) {
  TempFolder temp;
  const std::string pair = temp / kClearScreen;
  std::filesystem::create_directory(pair);
  WriteScreenPair(pair + "/", 5);
  std::filesystem::remove(pair + "/texture1.$c");
  const qmtest::ProcessResult result = qmtest::RunProcess(QM_RENDER_EXECUTABLE, {"-o", temp / "shot", pair});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("pair\\x1B[2J/texture1.$c"), std::string::npos) << result.err;
  EXPECT_FALSE(HasControlCharacter(result.err)) << result.err;
}

TEST(QuillmeshRender, PathsOnStandardOutputCannotDriveTheTerminal) {
  TempFolder temp;
  const std::string pair = temp.path().string() + "/";
  WriteScreenPair(pair, 6);
  WriteSettings(pair, "width=256\nheight=192\n");
  std::filesystem::create_directory(temp / kSetTitle);
  const qmtest::ProcessResult result =
      qmtest::RunProcess(QM_RENDER_EXECUTABLE, {"-o", temp / kSetTitle + "/", "--animation", temp / kSetTitle + "/x.png", pair});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("out\\x1B]0;owned\\x07/quillmesh-a.png"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("out\\x1B]0;owned\\x07/x.png"), std::string::npos) << result.out;
  EXPECT_FALSE(HasControlCharacter(result.out)) << result.out;
  EXPECT_TRUE(std::filesystem::exists(temp / kSetTitle + "/quillmesh-a.png"));
}

}  // namespace
