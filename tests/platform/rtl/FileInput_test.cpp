#include "platform/rtl/FileInput.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <string>

#include "tests/support/scratch/temp_folder.h"

namespace {

// Runs f, which must raise EInOutError, and gives the error.
template <typename F>
EInOutError Raised(F f) {
  try {
    f();
  } catch (const EInOutError& error) {
    return error;
  }
  ADD_FAILURE() << "no EInOutError was raised";
  return EInOutError(0, "");
}

TEST(FileInput, ReadsTheFileInOneBlock) {
  qmtest::TempFolder folder;
  const std::string path = folder.Write("data.bin", "abcdefgh");
  TUntypedFile file;
  AssignFile(file, path);
  Reset(file, 1);
  std::array<char, 8> buffer{};
  std::size_t amount = 99;
  BlockRead(file, buffer.data(), 5, &amount);
  EXPECT_EQ(amount, 5u);
  EXPECT_EQ(std::string(buffer.data(), 5), "abcde");
  BlockRead(file, buffer.data(), 8, &amount);
  EXPECT_EQ(amount, 3u);
  EXPECT_EQ(std::string(buffer.data(), 3), "fgh");
  BlockRead(file, buffer.data(), 8, &amount);
  EXPECT_EQ(amount, 0u);
  CloseFile(file);
  EXPECT_FALSE(file.IsOpen());
}

TEST(FileInput, AmountCountsWholeRecords) {
  qmtest::TempFolder folder;
  const std::string path = folder.Write("data.bin", "0123456789");
  TUntypedFile file;
  AssignFile(file, path);
  Reset(file, 4);
  std::array<char, 16> buffer{};
  std::size_t amount = 0;
  BlockRead(file, buffer.data(), 4, &amount);
  EXPECT_EQ(amount, 2u);
  CloseFile(file);
}

TEST(FileInput, ResetStartsAgainAtTheBeginning) {
  qmtest::TempFolder folder;
  const std::string path = folder.Write("data.bin", "xyz");
  TUntypedFile file;
  AssignFile(file, path);
  Reset(file, 1);
  char first = 0, again = 0;
  std::size_t amount = 0;
  BlockRead(file, &first, 1, &amount);
  Reset(file, 1);
  BlockRead(file, &again, 1, &amount);
  EXPECT_EQ(first, 'x');
  EXPECT_EQ(again, 'x');
}

TEST(FileInput, ReadOnlyFileOpens) {
  qmtest::TempFolder folder;
  const std::string path = folder.Write("locked.bin", "ro");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  TUntypedFile file;
  AssignFile(file, path);
  EXPECT_NO_THROW(Reset(file, 1));
}

TEST(FileInput, RunningProgramOpensThoughItCannotBeOpenedForWriting) {
  // The kernel refuses write access to a running executable even to root, so this proves a
  // read-only open where permission bits cannot.
  TUntypedFile file;
  AssignFile(file, ParamStr(0));
  EXPECT_NO_THROW(Reset(file, 1));
  std::array<unsigned char, 4> magic{};
  std::size_t amount = 0;
  BlockRead(file, magic.data(), magic.size(), &amount);
  EXPECT_EQ(amount, 4u);
  EXPECT_EQ(magic[1], 'E');
}

TEST(FileInput, FifoWithoutWriterReadsAsEmpty) {
  qmtest::TempFolder folder;
  const std::string path = folder.Folder() + "pipe";
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  TUntypedFile file;
  AssignFile(file, path);
  Reset(file, 1);
  std::array<char, 8> buffer{};
  std::size_t amount = 99;
  BlockRead(file, buffer.data(), buffer.size(), &amount);
  EXPECT_EQ(amount, 0u);
  CloseFile(file);
}

struct OpenFailureCase {
  const char* name;
  const char* entry;  // created as a folder when it ends with '/', left absent otherwise
  int errorCode;
  const char* reason;
};

class OpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(OpenFailure, RaisesAnErrorNamingTheFileAndTheReason) {
  const OpenFailureCase& c = GetParam();
  qmtest::TempFolder folder;
  std::string path = folder.Folder() + c.entry;
  if (path.back() == '/') {
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    path.pop_back();
  }
  TUntypedFile file;
  AssignFile(file, path);
  const EInOutError error = Raised([&] { Reset(file, 1); });
  EXPECT_EQ(error.ErrorCode, c.errorCode);
  EXPECT_EQ(error.Message, "Cannot open file \"" + path + "\": " + c.reason);
  EXPECT_FALSE(file.IsOpen());
}

const OpenFailureCase kOpenFailures[] = {
    {"missing", "texture1.$c", ENOENT, "No such file or directory"},
    {"missing_folder", "no/texture1.$c", ENOENT, "No such file or directory"},
    {"folder", "texture1.$c/", EISDIR, "Is a directory"},
};

INSTANTIATE_TEST_SUITE_P(Cases, OpenFailure, ::testing::ValuesIn(kOpenFailures),
                         [](const auto& tested) { return std::string(tested.param.name); });

// A writer that holds the pipe open and sends part, then nothing: with a deadline the read ends
// with what came and an error, instead of waiting for ever; without one the pipe's end is awaited.
TEST(FileInput, ADeadlineEndsTheWaitOfAPipeThatSendsNothingMore) {
  qmtest::TempFolder folder;
  const std::string path = folder.Folder() + "silent";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const int writer = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "abc", 3), 3);
  TUntypedFile file;
  AssignFile(file, path);
  Reset(file, 1);
  const auto start = std::chrono::steady_clock::now();
  SetReadDeadline(file, 200);
  std::array<char, 8> buffer{};
  std::size_t amount = 0;
  const EInOutError error = Raised([&] { BlockRead(file, buffer.data(), buffer.size(), &amount); });
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(error.ErrorCode, ETIMEDOUT);
  EXPECT_NE(error.Message.find("nothing more came within 200 ms, and it did not end"), std::string::npos) << error.Message;
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  EXPECT_EQ(std::string(buffer.data(), 3), "abc");
  ::close(writer);
}

TEST(FileInput, ADeadlineLeavesRegularFilesAndEndedPipesAlone) {
  qmtest::TempFolder folder;
  const std::string path = folder.Write("data.bin", "abcdefgh");
  TUntypedFile file;
  AssignFile(file, path);
  Reset(file, 1);
  SetReadDeadline(file, 1);
  std::array<char, 16> buffer{};
  std::size_t amount = 0;
  BlockRead(file, buffer.data(), buffer.size(), &amount);
  EXPECT_EQ(amount, 8u);
  const std::string pipe = folder.Folder() + "nobody";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  AssignFile(file, pipe);
  Reset(file, 1);
  SetReadDeadline(file, 5000);
  const auto start = std::chrono::steady_clock::now();
  BlockRead(file, buffer.data(), buffer.size(), &amount);
  EXPECT_EQ(amount, 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "a pipe without a writer is ended";
}

TEST(FileInput, ShortReadWithoutAmountRaises) {
  qmtest::TempFolder folder;
  const std::string path = folder.Write("short.bin", "abc");
  TUntypedFile file;
  AssignFile(file, path);
  Reset(file, 1);
  std::array<char, 8> buffer{};
  const EInOutError error = Raised([&] { BlockRead(file, buffer.data(), 8); });
  EXPECT_NE(error.Message.find("\"" + path + "\""), std::string::npos) << error.Message;
  EXPECT_NE(error.ErrorCode, 0);
}

TEST(FileInput, ReadFailureRaisesWithTheReason) {
  // Reading /proc/self/mem at offset 0, where nothing is mapped, fails with EIO.
  TUntypedFile file;
  AssignFile(file, "/proc/self/mem");
  Reset(file, 1);
  std::array<char, 8> buffer{};
  std::size_t amount = 42;
  const EInOutError error = Raised([&] { BlockRead(file, buffer.data(), 8, &amount); });
  EXPECT_EQ(error.ErrorCode, EIO);
  EXPECT_EQ(error.Message, "Cannot read file \"/proc/self/mem\": Input/output error");
  EXPECT_EQ(amount, 0u);
}

TEST(FileInput, CallsOutOfOrderRaise) {
  TUntypedFile unassigned;
  EXPECT_EQ(Raised([&] { Reset(unassigned, 1); }).ErrorCode, EBADF);

  qmtest::TempFolder folder;
  TUntypedFile file;
  AssignFile(file, folder.Write("data.bin", "abc"));
  char byte = 0;
  std::size_t amount = 0;
  EXPECT_EQ(Raised([&] { BlockRead(file, &byte, 1, &amount); }).ErrorCode, EBADF);
  EXPECT_EQ(Raised([&] { CloseFile(file); }).ErrorCode, EBADF);
  EXPECT_EQ(Raised([&] { Reset(file, 0); }).ErrorCode, EINVAL);
  Reset(file, 1);
  CloseFile(file);
  EXPECT_EQ(Raised([&] { CloseFile(file); }).ErrorCode, EBADF);
}

}  // namespace
