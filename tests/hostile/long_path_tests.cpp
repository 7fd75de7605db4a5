// Both programs copied into a folder whose path is longer than the system's 4096 bytes, and run
// from there: they cannot find their own folder, and must say so rather than read the working
// folder, which holds a settings file and a pair they would otherwise show.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/hostile/inputs.h"
#include "tests/support/process/subprocess.h"
#include "tests/support/scratch/temp_folder.h"

namespace hostile {
namespace {

namespace fs = std::filesystem;

// A chain of folders of 200-byte names, 21 deep, reached through two short symbolic links
// (a link's text has the same 4096-byte limit), so that its own path is over 4200 bytes.
class DeepFolder {
 public:
  DeepFolder() {
    levels_.push_back(::open(base_.path().c_str(), O_PATH | O_DIRECTORY));
    std::string firstHalf;
    std::string secondHalf;
    for (int depth = 0; depth < kDepth; ++depth) {
      if (::mkdirat(levels_.back(), kName.c_str(), 0755) != 0) return;
      levels_.push_back(::openat(levels_.back(), kName.c_str(), O_PATH | O_DIRECTORY));
      (depth < kDepth / 2 ? firstHalf : secondHalf) += kName + "/";
    }
    ::symlinkat(firstHalf.c_str(), levels_[0], "l1");
    ::symlinkat(secondHalf.c_str(), levels_[kDepth / 2], "l2");
  }
  ~DeepFolder() {
    // Removed level by level through descriptors: no path of it fits the limit.
    if (Ready())
      for (const std::string& name : Entries()) ::unlinkat(levels_.back(), name.c_str(), 0);
    ::unlinkat(levels_[kDepth / 2], "l2", 0);
    ::unlinkat(levels_[0], "l1", 0);
    for (std::size_t level = levels_.size() - 1; level > 0; --level) {
      ::close(levels_[level]);
      ::unlinkat(levels_[level - 1], kName.c_str(), AT_REMOVEDIR);
    }
    ::close(levels_[0]);
  }

  // A short path that leads into the deepest folder.
  std::string Short() const { return (base_.path() / "l1" / "l2").string(); }
  std::size_t RealLength() const { return base_.path().string().size() + kDepth * (kName.size() + 1); }
  bool Ready() const { return levels_.size() == kDepth + 1 && fs::is_directory(Short()); }

  void Copy(const std::string& from, const std::string& name) { fs::copy_file(from, Short() + "/" + name); }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(Short() + "/" + name, std::ios::binary) << bytes;
  }
  std::vector<std::string> Entries() const { return EntryNames(Short()); }

 private:
  static constexpr int kDepth = 21;
  const std::string kName = std::string(200, 'd');
  qmtest::TempFolder base_;
  std::vector<int> levels_;
};

// The lines a sanitizer's run-time adds ("==123==WARNING: reading executable name failed"): it
// meets the same too-long path, and is no part of what the program says.
std::string WithoutSanitizerLines(const std::string& text) {
  std::string kept;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(start, end - start);
    const std::size_t second = line.rfind("==", 0) == 0 ? line.find("==", 2) : std::string::npos;
    const bool sanitizer = second != std::string::npos && second > 2 &&
                           line.find_first_not_of("0123456789", 2) == second;
    if (!sanitizer) kept += line;
    start = end;
  }
  return kept;
}

struct ProgramCase {
  const char* name;
  const char* path;
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

class LongExecutablePath : public testing::TestWithParam<ProgramCase> {};

TEST_P(LongExecutablePath, SaysItCannotFindItsFolderAndStopsWithoutReadingTheWorkingFolder) {
  DeepFolder deep;
  ASSERT_TRUE(deep.Ready());
  ASSERT_GT(deep.RealLength(), 4096u);
  const std::string program = fs::path(GetParam().path).filename().string();
  deep.Copy(GetParam().path, program);
  deep.Write("tessmora.ini", "[SETTINGS]\nwidth=640\nheight=480\n");
  deep.Write("texture0.$c", ScreenFile(0xFF, 0x47));
  deep.Write("texture1.$c", ScreenFile(0xFF, 0x02));
  const std::vector<std::string> before = deep.Entries();

  qmtest::RunOptions run;
  run.arguments = {"./" + program};
  run.workingFolder = deep.Short();
  run.deadline = std::chrono::seconds(30);
  const qmtest::RunOutcome outcome = qmtest::RunToEnd(run);
  EXPECT_TRUE(outcome.exited) << outcome.Describe();
  EXPECT_EQ(outcome.status, 1) << outcome.Describe();
  EXPECT_EQ(WithoutSanitizerLines(outcome.err), program +
                             ": the folder of this program cannot be found: its path is longer than 4096 bytes, so "
                             "its files cannot be read\n");
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(deep.Entries(), before);
}

INSTANTIATE_TEST_SUITE_P(Programs, LongExecutablePath,
                         testing::Values(ProgramCase{"Viewer", QM_VIEWER_PROGRAM},
                                         ProgramCase{"Render", QM_RENDER_PROGRAM}),
                         [](const testing::TestParamInfo<ProgramCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace hostile
