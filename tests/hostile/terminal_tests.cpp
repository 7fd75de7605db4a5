// Names that would drive the terminal were the programs' lines about them printed as they are: a
// display name from the environment, a folder name, an output name, each holding an escape
// sequence (clearing the screen, setting the window title).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/hostile/inputs.h"
#include "tests/support/process/subprocess.h"

namespace hostile {
namespace {

namespace fs = std::filesystem;

bool HasControlCharacter(const std::string& text) {
  for (char ch : text) {
    if ((static_cast<unsigned char>(ch) < 0x20 && ch != '\n') || ch == 0x7F) return true;
  }
  return false;
}

// The text holds each escaped name, and no control character but its line ends.
void ExpectEscaped(const std::string& text, std::initializer_list<const char*> escapedNames,
                   const qmtest::RunOutcome& outcome) {
  for (const char* name : escapedNames) EXPECT_NE(text.find(name), std::string::npos) << outcome.Describe();
  EXPECT_FALSE(HasControlCharacter(text)) << outcome.Describe();
}

qmtest::RunOutcome RunWith(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
  qmtest::RunOptions run;
  run.arguments = std::move(arguments);
  run.environment = std::move(environment);
  run.deadline = std::chrono::seconds(30);
  return qmtest::RunToEnd(run);
}

TEST(OnATerminal, TheViewerPrintsADisplayNameEscaped) {
  const qmtest::RunOutcome outcome =
      RunWith({QM_VIEWER_PROGRAM}, {"DISPLAY=\x1B[2J:99", "WAYLAND_DISPLAY=qm-no-such-display"});
  EXPECT_EQ(outcome.status, 1) << outcome.Describe();
  ExpectEscaped(outcome.err, {"\\x1B[2J:99"}, outcome);
}

TEST(OnATerminal, TheRenderToolPrintsAFolderNameEscapedOnStderr) {
  Scratch scratch;
  const fs::path pair = scratch.path() / "pair\x1B[2J";
  fs::create_directory(pair);
  Make(pair / "texture0.$c", Bytes(ScreenFile(0xFF, 0x47)));
  const qmtest::RunOutcome outcome =
      RunWith({QM_RENDER_PROGRAM, "-o", (scratch.path() / "shot").string(), pair.string()});
  EXPECT_EQ(outcome.status, 1) << outcome.Describe();
  ExpectEscaped(outcome.err, {"pair\\x1B[2J/texture1.$c"}, outcome);
}

TEST(OnATerminal, TheRenderToolPrintsOutputNamesEscapedOnStdout) {
  Scratch scratch;
  const fs::path pair = scratch.path() / "pair";
  const fs::path out = scratch.path() / "out\x1B]0;owned\x07";
  fs::create_directory(pair);
  fs::create_directory(out);
  Make(pair / "tessmora.ini", Bytes("[SETTINGS]\nwidth=256\nheight=192\n"));
  Make(pair / "texture0.$c", Bytes(ScreenFile(0xFF, 0x47)));
  Make(pair / "texture1.$c", Bytes(ScreenFile(0xFF, 0x02)));
  const qmtest::RunOutcome outcome = RunWith({QM_RENDER_PROGRAM, "-o", out.string() + "/", "--animation",
                                          (out / "x.png").string(), pair.string()});
  ASSERT_EQ(outcome.status, 0) << outcome.Describe();
  ExpectEscaped(outcome.out, {"out\\x1B]0;owned\\x07/quillmesh-a.png", "out\\x1B]0;owned\\x07/x.png"}, outcome);
  EXPECT_TRUE(fs::exists(out / "quillmesh-a.png"));
}

// Help and version written where nothing can be written (a full device, made in a mount
// namespace of the test's own): the viewer says so and fails, as the render tool does.
TEST(OnAFullDevice, TheViewersHelpAndVersionFailWithALine) {
  std::string whyNot;
  const std::unique_ptr<DeviceFolder> devices = DeviceFolder::Make(&whyNot);
  if (!devices) GTEST_SKIP() << "device nodes cannot be made here: " << whyNot;
  devices->CharacterDevice("full", 1, 7);
  for (const char* option : {"--help", "--version"}) {
    qmtest::RunOptions run;
    run.arguments = {QM_VIEWER_PROGRAM, option};
    run.outputFile = (devices->path() / "full").string();
    run.deadline = std::chrono::seconds(30);
    const qmtest::RunOutcome outcome = qmtest::RunToEnd(run);
    EXPECT_EQ(outcome.status, 1) << option << ": " << outcome.Describe();
    EXPECT_NE(outcome.err.find("quillmesh: cannot write the standard output: No space left on device"), std::string::npos)
        << option << ": " << outcome.Describe();
  }
}

// Format characters and line separators hide or move text; a name holding them is escaped as
// a control character is, in the skipped file's line and in the listing alike.
TEST(OnATerminal, TheRenderToolPrintsFormatCharactersInNamesEscaped) {
  Scratch scratch;
  const std::string screen = ScreenFile(0xFF, 0x47).substr(17);
  Make(scratch.path() / "gpj\xE2\x80\xAE.scr", Bytes(screen));           // U+202E right-to-left override
  Make(scratch.path() / "two\xE2\x80\xA8lines.scr", Bytes(screen));      // U+2028 line separator
  Make(scratch.path() / "\xEF\xBB\xBFmarked.bin", Bytes("not a picture"));  // U+FEFF
  Make(scratch.path() / "zero\xE2\x80\x8Bwidth.bin", Bytes("nor this"));    // U+200B
  const std::vector<std::string> names = {"gpj\xE2\x80\xAE.scr", "two\xE2\x80\xA8lines.scr",
                                          "\xEF\xBB\xBFmarked.bin", "zero\xE2\x80\x8Bwidth.bin"};
  std::vector<std::string> arguments = {QM_RENDER_PROGRAM, "-o", (scratch.path() / "shot").string()};
  for (const std::string& name : names) arguments.push_back((scratch.path() / name).string());
  const qmtest::RunOutcome outcome = RunWith(arguments);
  ASSERT_EQ(outcome.status, 0) << outcome.Describe();
  ExpectEscaped(outcome.err, {"\\xEF\\xBB\\xBFmarked.bin", "zero\\xE2\\x80\\x8Bwidth.bin"}, outcome);
  ExpectEscaped(outcome.out, {"gpj\\xE2\\x80\\xAE.scr", "two\\xE2\\x80\\xA8lines.scr"}, outcome);
  for (const char* raw : {"\xE2\x80\xAE", "\xE2\x80\xA8", "\xEF\xBB\xBF", "\xE2\x80\x8B"}) {
    EXPECT_EQ(outcome.out.find(raw), std::string::npos) << outcome.Describe();
    EXPECT_EQ(outcome.err.find(raw), std::string::npos) << outcome.Describe();
  }
}

}  // namespace
}  // namespace hostile
