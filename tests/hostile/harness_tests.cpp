// The runner the hostile tables rely on must itself see a crash, a hang, a sanitizer report and
// memory use, or a table could pass over the very faults it is there to catch.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/process/subprocess.h"

namespace hostile {
namespace {

using qmtest::RunOptions;
using qmtest::RunOutcome;
using qmtest::RunToEnd;

struct HarnessCase {
  const char* name;
  std::string script;
  bool crashed;
  bool timedOut;
  int status;
};

std::ostream& operator<<(std::ostream& out, const HarnessCase& c) { return out << c.name; }

const std::vector<HarnessCase> kCases = {
    {"CleanExit", "echo fine; exit 0", false, false, 0},
    {"FailureStatus", "echo reason >&2; exit 1", false, false, 1},
    {"Segfault", "kill -SEGV $$", true, false, -1},
    {"Abort", "kill -ABRT $$", true, false, -1},
    {"Hang", "exec sleep 600", true, true, -1},
    {"HangAfterClosingOutput", "exec >&- 2>&-; exec sleep 600", true, true, -1},
    {"AddressSanitizerReport", "echo '==1==ERROR: AddressSanitizer: heap-buffer-overflow' >&2; exit 0", true, false, 0},
    {"UndefinedBehaviourReport", "echo 'a.cpp:1:2: runtime error: signed integer overflow' >&2; exit 0", true, false,
     0},
};

class Harness : public testing::TestWithParam<HarnessCase> {};

TEST_P(Harness, SeesHowTheChildEnded) {
  const HarnessCase& c = GetParam();
  RunOptions options;
  options.arguments = {"/bin/sh", "-c", c.script};
  options.deadline = std::chrono::milliseconds(1500);
  const RunOutcome outcome = RunToEnd(options);
  EXPECT_EQ(outcome.Crashed(), c.crashed) << outcome.Describe();
  EXPECT_EQ(outcome.timedOut, c.timedOut) << outcome.Describe();
  if (c.status >= 0) {
    EXPECT_EQ(outcome.status, c.status) << outcome.Describe();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Harness, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HarnessCase>& param) { return std::string(param.param.name); });

TEST(Harness, MeasuresPeakMemory) {
  RunOptions options;
  // perl (Essential on Debian) fills a 64 MiB string in the child itself.
  options.arguments = {"/usr/bin/perl", "-e", "my $s = 'q' x 67108864; print length($s), qq(\\n);"};
  const RunOutcome outcome = RunToEnd(options);
  ASSERT_FALSE(outcome.Crashed()) << outcome.Describe();
  EXPECT_EQ(outcome.out, "67108864\n");
  EXPECT_GE(outcome.maxRssKiB, 64 * 1024);
}

TEST(Harness, ReportsAProgramThatCannotStart) {
  RunOptions options;
  options.arguments = {"/nonexistent/program"};
  const RunOutcome outcome = RunToEnd(options);
  EXPECT_FALSE(outcome.started);
  EXPECT_TRUE(outcome.Crashed());
  EXPECT_NE(outcome.err.find("No such file or directory"), std::string::npos) << outcome.err;
}

}  // namespace
}  // namespace hostile
