// Hostile places for quillmesh-render's output, run as a user runs it: device nodes, pipes, old
// files that cannot be replaced, two outputs naming one file, a folder as the prefix, a standard
// output that takes nothing. For each: the exit status, the line on stderr, and what the output
// folder holds afterwards (what was there must survive unless it was replaced whole).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/hostile/inputs.h"
#include "tests/support/process/subprocess.h"
#include "tests/support/wait/wait_for.h"

namespace hostile {
namespace {

namespace fs = std::filesystem;
using qmtest::RunOptions;
using qmtest::RunOutcome;

// What an entry of the output folder is: "png", "apng", "old" (the file the case left there),
// "character device", "block device", "pipe", "link", or a folder with its entries.
std::string Describe(const fs::path& entry) {
  const fs::file_status status = fs::symlink_status(entry);
  switch (status.type()) {
    case fs::file_type::symlink:
      return "link";
    case fs::file_type::character:
      return "character device";
    case fs::file_type::block:
      return "block device";
    case fs::file_type::fifo:
      return "pipe";
    case fs::file_type::directory: {
      std::string inside = "folder [";
      for (const std::string& name : EntryNames(entry)) inside += " " + name + " " + Describe(entry / name);
      return inside + " ]";
    }
    default:
      break;
  }
  std::ifstream in(entry, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (content == "old") return "old";
  if (content.rfind("\x89PNG\r\n\x1A\n", 0) != 0) return "other";
  return content.find("acTL") != std::string::npos ? "apng" : "png";
}

std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const std::string& name : EntryNames(folder)) contents[name] = Describe(folder / name);
  return contents;
}

void Old(const fs::path& file) { std::ofstream(file) << "old"; }

struct Place {
  const fs::path& folder;
  const DeviceFolder* devices;  // where the case asked for device nodes
};

struct OutputRow {
  const char* name;
  bool devices;                            // the output folder may hold device nodes
  std::function<void(const Place&)> make;  // what the output folder holds before the run
  std::vector<std::string> options;        // "@" at the start stands for the output folder
  const char* standardOutput;              // an entry of the output folder, or nullptr
  int status;
  std::vector<std::string> messages;       // each must appear on stderr
  std::map<std::string, std::string> after;
  const char* immutable = nullptr;         // an entry made immutable before the run
};
std::ostream& operator<<(std::ostream& out, const OutputRow& row) { return out << row.name; }

const std::map<std::string, std::string> kThreeFrames = {
    {"out-a.png", "png"}, {"out-b.png", "png"}, {"out-mix.png", "png"}};

std::map<std::string, std::string> With(std::map<std::string, std::string> base,
                                        const std::map<std::string, std::string>& more) {
  for (const auto& [name, what] : more) base[name] = what;
  return base;
}

void Nothing(const Place&) {}
std::function<void(const Place&)> Null(const char* name) {
  return [name](const Place& place) { place.devices->CharacterDevice(name, 1, 3); };
}
std::function<void(const Place&)> Full(const char* name) {
  return [name](const Place& place) { place.devices->CharacterDevice(name, 1, 7); };
}
void OldFrames(const Place& place) {
  for (const char* name : {"out-a.png", "out-b.png", "out-mix.png"}) Old(place.folder / name);
}

const std::vector<OutputRow> kRows = {
    // Devices: written into, never replaced; a write that fails is named and fails the run.
    {"AnimationIntoTheNullDevice", true, Null("null"), {"--animation", "@/null"}, nullptr, 0, {},
     With(kThreeFrames, {{"null", "character device"}})},
    {"AnimationIntoAFullDevice", true, Full("full"), {"--animation", "@/full"}, nullptr, 1,
     {"full\": No space left on device", "nothing was written"}, {{"full", "character device"}}},
    {"FrameIntoAFullDevice", true, Full("out-b.png"), {}, nullptr, 1,
     {"out-b.png\": No space left on device", "nothing was written"}, {{"out-b.png", "character device"}}},
    {"FrameIntoTheNullDeviceBesideOldFiles", true,
     [](const Place& place) {
       OldFrames(place);
       fs::remove(place.folder / "out-a.png");
       place.devices->CharacterDevice("out-a.png", 1, 3);
     },
     {}, nullptr, 0, {}, With(kThreeFrames, {{"out-a.png", "character device"}})},
    {"FrameOntoABlockDevice", true,
     [](const Place& place) { place.devices->BlockDevice("out-mix.png", 7, 0); }, {}, nullptr, 1,
     {"out-mix.png\": it is a block device", "nothing was written"}, {{"out-mix.png", "block device"}}},
    // A picture's files are replaced all or none.
    {"OldFrameThatCannotBeReplaced", false, OldFrames, {}, nullptr, 1,
     {"out-b.png\": Operation not permitted", "nothing was written"},
     {{"out-a.png", "old"}, {"out-b.png", "old"}, {"out-mix.png", "old"}}, "out-b.png"},
    {"OldMixThatCannotBeReplaced", false, OldFrames, {}, nullptr, 1,
     {"out-mix.png\": Operation not permitted", "nothing was written"},
     {{"out-a.png", "old"}, {"out-b.png", "old"}, {"out-mix.png", "old"}}, "out-mix.png"},
    {"OldFilesReplacedWhole", false, OldFrames, {"--animation", "@/out-anim.png"}, nullptr, 0, {},
     With(kThreeFrames, {{"out-anim.png", "apng"}})},
    // Two outputs of one run naming one file.
    {"AnimationOverFrameA", false, Nothing, {"--animation", "@/out-a.png"}, nullptr, 1,
     {"two outputs are the same file", "out-a.png\" is named twice", "nothing was written"}, {}},
    {"AnimationOverFrameAByAnotherSpelling", false, Nothing, {"--animation", "@/./out-a.png"}, nullptr, 1,
     {"two outputs are the same file", "/./out-a.png\"", "nothing was written"}, {}},
    {"AnimationOverOldFrameBThroughALink", false,
     [](const Place& place) {
       OldFrames(place);
       fs::create_symlink("out-b.png", place.folder / "link.png");
     },
     {"--animation", "@/link.png"}, nullptr, 1, {"two outputs are the same file", "link.png\""},
     {{"out-a.png", "old"}, {"out-b.png", "old"}, {"out-mix.png", "old"}, {"link.png", "link"}}},
    // A prefix that names a folder is that folder.
    {"PrefixNamesAFolder", false, [](const Place& place) { fs::create_directory(place.folder / "shots"); },
     {"-o", "@/shots"}, nullptr, 0, {},
     {{"shots", "folder [ quillmesh-a.png png quillmesh-b.png png quillmesh-mix.png png ]"}}},
    // A standard output that takes nothing: the run says so and fails.
    {"ListingIntoAFullDevice", true, Full("full"), {}, "full", 1, {"cannot write the standard output: No space"},
     With(kThreeFrames, {{"full", "character device"}})},
    {"HelpIntoAFullDevice", true, Full("full"), {"--help"}, "full", 1, {"cannot write the standard output: No space"},
     {{"full", "character device"}}},
    {"VersionIntoAFullDevice", true, Full("full"), {"--version"}, "full", 1,
     {"cannot write the standard output: No space"}, {{"full", "character device"}}},
};

class HostileOutputs : public testing::TestWithParam<OutputRow> {};

TEST_P(HostileOutputs, EndAsExpected) {
  const OutputRow& row = GetParam();
  std::unique_ptr<DeviceFolder> devices;
  Scratch input, plainOutput;
  if (row.devices) {
    std::string whyNot;
    devices = DeviceFolder::Make(&whyNot);
    if (!devices) GTEST_SKIP() << "device nodes cannot be made here: " << whyNot;
  }
  const fs::path& out = devices ? devices->path() : plainOutput.path();
  Make(input.path() / "texture0.$c", Bytes(ScreenFile(0xFF, 0x47)));
  Make(input.path() / "texture1.$c", Bytes(ScreenFile(0xFF, 0x02)));
  row.make(Place{out, devices.get()});
  if (row.immutable != nullptr) {
    std::string whyNot;
    if (!SetImmutable(out / row.immutable, true, &whyNot))
      GTEST_SKIP() << "this file system keeps no immutable files: " << whyNot;
  }

  RunOptions run;
  run.arguments = {QM_RENDER_PROGRAM, "-o", (out / "out").string()};
  for (const std::string& option : row.options)
    run.arguments.push_back(option.rfind('@', 0) == 0 ? out.string() + option.substr(1) : option);
  run.arguments.push_back(input.path().string());
  if (row.standardOutput != nullptr) run.outputFile = (out / row.standardOutput).string();
  run.deadline = std::chrono::seconds(30);
  const RunOutcome outcome = qmtest::RunToEnd(run);
  std::string ignored;
  if (row.immutable != nullptr) SetImmutable(out / row.immutable, false, &ignored);

  ASSERT_FALSE(outcome.Crashed()) << outcome.Describe();
  EXPECT_EQ(outcome.status, row.status) << outcome.Describe();
  for (const std::string& message : row.messages)
    EXPECT_NE(outcome.err.find(message), std::string::npos) << "no \"" << message << "\" in\n" << outcome.err;
  EXPECT_EQ(Contents(out), row.after) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(Table, HostileOutputs, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<OutputRow>& param) { return std::string(param.param.name); });

// A pipe is written into as a device is: the program reading it gets the animation whole, and
// the pipe stays where it was.
TEST(HostileOutputPipe, TheAnimationGoesThroughThePipe) {
  Scratch input, out;
  Make(input.path() / "texture0.$c", Bytes(ScreenFile(0xFF, 0x47)));
  Make(input.path() / "texture1.$c", Bytes(ScreenFile(0xFF, 0x02)));
  Make(out.path() / "pipe", Fifo());
  // Held open for reading and writing, so that the tool's open never waits and the reads here
  // never see an end while it has not yet opened it.
  const int fd = ::open((out.path() / "pipe").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  RunOptions run;
  run.arguments = {QM_RENDER_PROGRAM, "-o", (out.path() / "out").string(), "--animation",
                   (out.path() / "pipe").string(), input.path().string()};
  qmtest::Child child = qmtest::Spawn(run);
  ASSERT_TRUE(child.outcome.started);
  std::string through;
  const auto drain = [&] {
    pollfd ready{fd, POLLIN, 0};
    char buffer[65536];
    while (::poll(&ready, 1, 20) > 0) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got <= 0) break;
      through.append(buffer, static_cast<std::size_t>(got));
    }
  };
  EXPECT_TRUE(qmtest::WaitFor([&] {
    drain();
    return !child.Running();
  }, std::chrono::seconds(30)));
  const RunOutcome outcome = qmtest::Collect(child, std::chrono::seconds(10));
  drain();
  ::close(fd);
  EXPECT_EQ(outcome.status, 0) << outcome.Describe();
  EXPECT_EQ(through.rfind("\x89PNG\r\n\x1A\n", 0), 0u) << through.size() << " bytes came through";
  EXPECT_NE(through.find("acTL"), std::string::npos);
  EXPECT_NE(through.find("IEND"), std::string::npos);
  EXPECT_EQ(Contents(out.path()), With(kThreeFrames, {{"pipe", "pipe"}}));
}

}  // namespace
}  // namespace hostile
