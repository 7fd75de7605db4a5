#include "screen/screen_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/rtl/SysUtils.h"
#include "tests/support/scratch/temp_folder.h"

namespace {

struct OffsetCase {
  int y, c;
  std::size_t bitmap, attribute;
};

class Addressing : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(Addressing, FindsTheBitmapAndAttributeBytes) {
  EXPECT_EQ(BitmapOffset(GetParam().y, GetParam().c), GetParam().bitmap);
  EXPECT_EQ(AttributeOffset(GetParam().y, GetParam().c), GetParam().attribute);
}

const OffsetCase kOffsetCases[] = {
    {0, 0, 17, 6161},      {1, 0, 273, 6161},     {7, 0, 1809, 6161},    {8, 0, 49, 6193},
    {63, 0, 2033, 6385},   {64, 0, 2065, 6417},   {100, 5, 3222, 6550},  {128, 0, 4113, 6673},
    {191, 31, 6160, 6928}, {0, 31, 48, 6192},     {9, 1, 306, 6194},     {190, 0, 5873, 6897},
};

INSTANTIATE_TEST_SUITE_P(Cases, Addressing, ::testing::ValuesIn(kOffsetCases));

TEST(Addressing, EveryBitmapByteBelongsToExactlyOneLineAndColumn) {
  std::array<int, kScreenImageSize> hits{};
  for (int y = 0; y < 192; ++y) {
    for (int c = 0; c < 32; ++c) ++hits.at(BitmapOffset(y, c));
  }
  for (std::size_t offset = 0; offset < kScreenImageSize; ++offset) {
    const bool bitmap = offset >= kScreenBitmapOffset && offset < kScreenAttributeOffset;
    EXPECT_EQ(hits[offset], bitmap ? 1 : 0) << offset;
  }
}

struct DecodeCase {
  std::uint8_t attribute;
  int ink, paper;
};

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, GivesPaletteIndices) {
  EXPECT_EQ(InkIndex(GetParam().attribute), GetParam().ink);
  EXPECT_EQ(PaperIndex(GetParam().attribute), GetParam().paper);
}

const DecodeCase kDecodeCases[] = {
    {0x47, 15, 8}, {0xB8, 0, 7}, {0x38, 0, 7}, {0x00, 0, 0}, {0xFF, 15, 15}, {0x7F, 15, 15},
    {0x80, 0, 0},  {0x16, 6, 2}, {0x56, 14, 10}, {0x0D, 5, 1}, {0x4D, 13, 9}, {0xC7, 15, 8},
};

INSTANTIATE_TEST_SUITE_P(Cases, Decode, ::testing::ValuesIn(kDecodeCases));

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return bytes;
}

struct LengthCase {
  const char* name;
  std::size_t fileSize;
};

class ReadLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(ReadLength, KeepsTheFirstBytesAndZeroBeyondTheFile) {
  qmtest::TempFolder folder;
  const std::string bytes = Pattern(GetParam().fileSize);
  const ScreenImage image = ReadScreenFile(folder.Write("texture0.$c", bytes));
  for (std::size_t i = 0; i < kScreenImageSize; ++i) {
    const auto expected = i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : std::uint8_t{0};
    ASSERT_EQ(image.bytes[i], expected) << "byte " << i;
  }
}

const LengthCase kLengthCases[] = {
    {"empty", 0},
    {"header_only", 17},
    {"headerless_screen", 6912},
    {"one_short", 6928},
    {"exact", 6929},
    {"longer", 20000},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReadLength, ::testing::ValuesIn(kLengthCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(ReadScreenFile, HeaderlessFileIsDecodedSeventeenBytesOff) {
  qmtest::TempFolder folder;
  std::string bytes(6912, '\0');
  bytes[0] = '\x81';  // the first bitmap byte of a bare screen lands in the header
  bytes[17] = '\x42';
  const ScreenImage image = ReadScreenFile(folder.Write("texture0.$c", bytes));
  EXPECT_EQ(image.bytes[0], 0x81);
  EXPECT_EQ(image.bytes[BitmapOffset(0, 0)], 0x42);
}

TEST(ReadScreenFile, ReadOnlyFileIsRead) {
  qmtest::TempFolder folder;
  const std::string path = folder.Write("texture0.$c", Pattern(kScreenImageSize));
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(ReadScreenFile(path).bytes[100], static_cast<std::uint8_t>(Pattern(101)[100]));
}

TEST(ReadScreenFile, FileThatCannotBeOpenedForWritingIsRead) {
  // A running executable: write access is refused to everyone, root included.
  const ScreenImage image = ReadScreenFile(ParamStr(0));
  EXPECT_EQ(image.bytes[0], 0x7F);
  EXPECT_EQ(image.bytes[1], 'E');
}

struct FailureCase {
  const char* name;
  bool folderInPlace;
  int errorCode;
  const char* reason;
};

class ReadFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ReadFailure, RaisesTheIoErrorNamingFileAndReason) {
  qmtest::TempFolder folder;
  const std::string path = folder.Folder() + "texture1.$c";
  if (GetParam().folderInPlace) {
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  }
  try {
    ReadScreenFile(path);
    FAIL() << "no error raised";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.ErrorCode, GetParam().errorCode);
    EXPECT_NE(error.Message.find("\"" + path + "\""), std::string::npos) << error.Message;
    EXPECT_NE(error.Message.find(GetParam().reason), std::string::npos) << error.Message;
  }
}

const FailureCase kFailureCases[] = {
    {"missing", false, ENOENT, "No such file or directory"},
    {"folder", true, EISDIR, "Is a directory"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReadFailure, ::testing::ValuesIn(kFailureCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
