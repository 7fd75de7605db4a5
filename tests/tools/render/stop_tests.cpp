#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/process/subprocess.h"
#include "tests/support/scratch/temp_folder.h"
#include "tests/support/wait/wait_for.h"
#include "tests/tools/render/viewer_folder.h"
#include "tools/render/stop_signals.h"

namespace {

using qmtest::TempFolder;

// Whether the process holds a file open inside folder: the moment its output is being written.
bool HoldsAFileIn(int pid, const std::filesystem::path& folder) {
  std::error_code error;
  const std::string inside = folder.string() + "/";
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target.string().rfind(inside, 0) == 0) return true;
  }
  return false;
}

class StopSignal : public testing::TestWithParam<int> {};

TEST_P(StopSignal, EndsTheRunByTheSignalAndLeavesNoFile) {
  const int signalNumber = GetParam();
  TempFolder pair, out, working;
  const std::string folder = pair.path().string() + "/";
  WriteScreenPair(folder, 21);
  WriteSettings(folder, "");
  // Pictures of 6400 x 4800 take long enough to write that the signal comes while they are.
  qmtest::RunOptions run;
  run.arguments = {QM_RENDER_EXECUTABLE, "-z", "8", "-o", out / "shot", folder};
  run.workingFolder = working.path().string();
  qmtest::Child child = qmtest::Spawn(run);
  ASSERT_TRUE(child.outcome.started) << child.outcome.Describe();
  const bool writing = qmtest::WaitFor([&] { return HoldsAFileIn(child.pid, out.path()) || !child.Running(); },
                                       std::chrono::milliseconds(60000));
  ASSERT_TRUE(writing && child.Running()) << "the run ended before it was writing its files";
  ASSERT_EQ(::kill(child.pid, signalNumber), 0);
  const qmtest::RunOutcome outcome = qmtest::Collect(child, std::chrono::milliseconds(60000));
  EXPECT_FALSE(outcome.exited) << outcome.Describe();
  EXPECT_EQ(outcome.signal, signalNumber) << outcome.Describe();
  EXPECT_EQ(out.Entries(), std::set<std::string>{});
  EXPECT_EQ(working.Entries(), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const testing::TestParamInfo<int>& signal) { return std::string(sigabbrev_np(signal.param)); });

// A run stopped between pictures, its listing going to a file: every picture whose files are
// there is listed, each line whole.
TEST(StopSignalListing, NamesEveryPictureWrittenBeforeTheSignal) {
  TempFolder pictures, out;
  std::vector<std::string> arguments = {QM_RENDER_EXECUTABLE, "--pictures", "-o", out / "shot"};
  for (int i = 0; i < 200; ++i) {
    const std::string path = pictures / ("p" + std::to_string(i) + ".scr");
    std::ofstream(path, std::ios::binary) << std::string(6144, static_cast<char>(i)) << std::string(768, '\x38');
    arguments.push_back(path);
  }
  qmtest::RunOptions run;
  run.arguments = arguments;
  run.outputFile = pictures / "listing";
  qmtest::Child child = qmtest::Spawn(run);
  ASSERT_TRUE(child.outcome.started) << child.outcome.Describe();
  const bool some = qmtest::WaitFor([&] { return out.Entries().count("shot-005-mix.png") == 1 || !child.Running(); },
                                    std::chrono::milliseconds(60000));
  ASSERT_TRUE(some && child.Running()) << "the run ended before its fifth picture was written";
  ASSERT_EQ(::kill(child.pid, SIGTERM), 0);
  const qmtest::RunOutcome outcome = qmtest::Collect(child, std::chrono::milliseconds(60000));
  EXPECT_EQ(outcome.signal, SIGTERM) << outcome.Describe();

  std::ifstream in(pictures / "listing");
  const std::string listing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(listing.empty() || listing.back() == '\n') << "a line was cut:\n" << listing;
  std::size_t written = 0;
  for (const std::string& name : out.Entries()) {
    if (name.size() < 8 || name.compare(name.size() - 8, 8, "-mix.png") != 0) continue;
    ++written;
    EXPECT_NE(listing.find(out / name + "  A and B mixed"), std::string::npos) << name << " is not listed";
  }
  EXPECT_GE(written, 5u);
}

class StopSignalHandler : public testing::TestWithParam<int> {};

TEST_P(StopSignalHandler, RemovesTheRegisteredTemporariesAndEndsByTheSignal) {
  TempFolder folder;
  { std::ofstream(folder / ".qm-abcdef") << "partial"; }
  { std::ofstream(folder / "kept") << "someone else's"; }
  const int signalNumber = GetParam();
  EXPECT_EXIT(
      {
        InstallStopSignalHandlers();
        const int folderFd = ::open(folder.path().c_str(), O_PATH | O_DIRECTORY);
        ForgetTemporary(RegisterTemporary(folderFd, "kept"));
        if (RegisterTemporary(folderFd, ".qm-abcdef") < 0) std::_Exit(3);
        ::raise(signalNumber);
        std::_Exit(4);
      },
      testing::KilledBySignal(signalNumber), "");
  EXPECT_EQ(folder.Entries(), std::set<std::string>{"kept"});
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalHandler, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const testing::TestParamInfo<int>& signal) { return std::string(sigabbrev_np(signal.param)); });

TEST(RegisterTemporary, RefusesANameTooLongForItsSlotAndRunsOutOfSlots) {
  EXPECT_EQ(RegisterTemporary(AT_FDCWD, std::string(kMaxTemporaryName + 1, 'x').c_str()), -1);
  int slots[kMaxTemporaries];
  for (int& slot : slots) {
    slot = RegisterTemporary(AT_FDCWD, "never-made");
    EXPECT_GE(slot, 0);
  }
  EXPECT_EQ(RegisterTemporary(AT_FDCWD, "never-made"), -1);
  for (int slot : slots) ForgetTemporary(slot);
  const int again = RegisterTemporary(AT_FDCWD, "never-made");
  EXPECT_GE(again, 0);
  ForgetTemporary(again);
}

}  // namespace
