#include "pictures/picture_formats.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tools/samplegen/sample_formats.h"

namespace {

struct NameCase {
  const char* name;
  FileKind kind;
};

class ByName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ByName, ExtensionPromisesAKind) { EXPECT_EQ(KindByName(GetParam().name), GetParam().kind) << GetParam().name; }

const NameCase kNameCases[] = {
    {"pic.scr", FileKind::Screen},        {"PIC.SCR", FileKind::Screen},     {"a/b.c/pic.$c", FileKind::Hobeta},
    {"pic.$C", FileKind::Hobeta},         {"pic.$b", FileKind::Hobeta},      {"pic.$", FileKind::Unknown},
    {"pic.$cc", FileKind::Unknown},       {"pic.img", FileKind::TwoScreen},  {"pic.mg1", FileKind::Mgh},
    {"pic.Mg2", FileKind::Mgh},           {"pic.mg4", FileKind::Mgh},        {"pic.MG8", FileKind::Mgh},
    {"pic.mg3", FileKind::Unknown},       {"disk.trd", FileKind::Trd},       {"a.SCL", FileKind::Scl},
    {"t.tap", FileKind::Tap},             {"p.zip", FileKind::Zip},          {"noextension", FileKind::Unknown},
    {"folder.img/file", FileKind::Unknown}, {".scr", FileKind::Unknown},     {"pic.scr.txt", FileKind::Unknown},
    {"PIC.C", FileKind::Unknown},         {"", FileKind::Unknown},
};

INSTANTIATE_TEST_SUITE_P(Cases, ByName, ::testing::ValuesIn(kNameCases));

std::vector<std::uint8_t> Filled(std::size_t size, std::uint8_t value = 0) { return std::vector<std::uint8_t>(size, value); }

std::vector<std::uint8_t> WithPrefix(std::string_view prefix, std::size_t size) {
  std::vector<std::uint8_t> bytes(size, 0);
  std::memcpy(bytes.data(), prefix.data(), prefix.size());
  return bytes;
}

struct ContentCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  FileKind kind;
};

class ByContent : public ::testing::TestWithParam<ContentCase> {};

TEST_P(ByContent, SignatureThenSize) { EXPECT_EQ(KindByContent(GetParam().bytes), GetParam().kind); }

const ContentCase kContentCases[] = {
    {"screen", Filled(6912), FileKind::Screen},
    {"two_screens", Filled(13824), FileKind::TwoScreen},
    {"hobeta_screen", HobetaFile("x", Filled(6912)), FileKind::Hobeta},
    {"hobeta_pair", HobetaFile("x", Filled(13824)), FileKind::Hobeta},
    {"hobeta_of_other_length", HobetaFile("x", Filled(6144)), FileKind::Unknown},
    {"mgh", WithPrefix("MGH\x01\x08", 14080), FileKind::Mgh},
    {"mgh_any_size", WithPrefix("MGH\x01\x08", 100), FileKind::Mgh},
    {"mgh_version_2", WithPrefix("MGH\x02\x08", 14080), FileKind::Unknown},
    {"mgh_size_without_signature", Filled(14080), FileKind::Unknown},
    {"scl", WithPrefix("SINCLAIR", 9), FileKind::Scl},
    {"zip", WithPrefix("PK\x03\x04", 30), FileKind::Zip},
    {"empty_zip", WithPrefix("PK\x05\x06", 22), FileKind::Zip},
    {"tape", TapeFile({{"s", Filled(6912)}}), FileKind::Tap},
    {"trd", TrdImage({}), FileKind::Trd},
    {"signature_beats_size", WithPrefix("SINCLAIR", 6912), FileKind::Scl},
    {"nothing", {}, FileKind::Unknown},
    {"garbage", Filled(1000, 0x55), FileKind::Unknown},
};

INSTANTIATE_TEST_SUITE_P(Cases, ByContent, ::testing::ValuesIn(kContentCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(HobetaChecksum, SumsEachOfTheFirstFifteenBytesTimes257PlusItsIndex) {
  EXPECT_EQ(HobetaChecksum(Filled(17)), 105);          // 0 + 1 + ... + 14
  EXPECT_EQ(HobetaChecksum(Filled(17, 0xFF)), 0x005A);  // (15 · 255 · 257 + 105) mod 65536
  std::vector<std::uint8_t> header = Filled(17);
  header[15] = header[16] = 0xFF;  // the checksum bytes themselves are not summed
  EXPECT_EQ(HobetaChecksum(header), 105);
  header[14] = 1;
  EXPECT_EQ(HobetaChecksum(header), 105 + 257);
}

TEST(ParseHobeta, ABadChecksumIsANoteNotARefusal) {
  std::vector<std::uint8_t> file = HobetaFile("pic", Filled(6912, 0x38));
  const ParsedPicture good = ParseHobeta(file);
  ASSERT_TRUE(good.ok);
  EXPECT_TRUE(good.notes.empty());
  const std::uint16_t sum = HobetaChecksum(file);
  file[15] = static_cast<std::uint8_t>(~file[15]);
  const ParsedPicture bad = ParseHobeta(file);
  ASSERT_TRUE(bad.ok);
  ASSERT_EQ(bad.screens.size(), 1u);
  EXPECT_EQ(bad.screens[0].attributes, Filled(768, 0x38));
  char expected[80];
  std::snprintf(expected, sizeof expected, "Hobeta checksum 0x%04X, expected 0x%04X; read anyway", file[15] | file[16] << 8, sum);
  EXPECT_EQ(bad.notes, std::vector<std::string>{expected});
}

using Parser = ParsedPicture (*)(std::span<const std::uint8_t>);

struct RefusalCase {
  const char* name;
  Parser parse;
  std::vector<std::uint8_t> bytes;
  const char* problem;
};

class Refused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refused, SaysWhy) {
  const ParsedPicture parsed = GetParam().parse(GetParam().bytes);
  EXPECT_FALSE(parsed.ok);
  EXPECT_EQ(parsed.problem, GetParam().problem);
}

std::vector<std::uint8_t> HobetaAnnouncing(std::size_t announced, std::size_t data) {
  std::vector<std::uint8_t> file = HobetaFile("pic", Filled(announced));
  file.resize(17 + data);
  return file;
}

std::vector<std::uint8_t> Mgh(int version, int cellHeight, std::size_t size) {
  std::vector<std::uint8_t> bytes = WithPrefix("MGH", size);
  bytes[3] = static_cast<std::uint8_t>(version);
  bytes[4] = static_cast<std::uint8_t>(cellHeight);
  return bytes;
}

const RefusalCase kRefusalCases[] = {
    {"screen_short", ParseScreen, Filled(6911), "6911 bytes where a .scr has 6144, 6912, 6913, 6976, 12288, 12289 or 12352"},
    {"screen_between_sizes", ParseScreen, Filled(6914), "6914 bytes where a .scr has 6144, 6912, 6913, 6976, 12288, 12289 or 12352"},
    {"img_short", ParseTwoScreen, Filled(6912), "6912 bytes where an .img has 13824"},
    {"hobeta_header_cut", ParseHobeta, Filled(16), "16 bytes, shorter than the 17-byte Hobeta header"},
    {"hobeta_lying_length", ParseHobeta, HobetaAnnouncing(6144, 6144), "the Hobeta header announces 6144 bytes, not 6912 or 13824"},
    {"hobeta_truncated", ParseHobeta, HobetaAnnouncing(6912, 6000), "the Hobeta header announces 6912 bytes, the file holds 6000"},
    {"hobeta_trailing", ParseHobeta, HobetaAnnouncing(6912, 6913), "the Hobeta header announces 6912 bytes, the file holds 6913"},
    {"mgh_no_signature", ParseMgh, Filled(14080), "14080 bytes without the MGH header"},
    {"mgh_header_cut", ParseMgh, WithPrefix("MGH\x01\x08", 255), "255 bytes without the MGH header"},
    {"mgh_version", ParseMgh, Mgh(2, 8, 14080), "MGH version 2, expected 1"},
    {"mgh_cell_height", ParseMgh, Mgh(1, 3, 14080), "MGH cell height 3, expected 8, 4, 2 or 1"},
    {"mgh_lying_cell_height", ParseMgh, Mgh(1, 1, 14080), "MGH cell height 1 takes 19456 bytes, the file holds 14080"},
    {"mgh_truncated", ParseMgh, Mgh(1, 4, 15615), "MGH cell height 4 takes 15616 bytes, the file holds 15615"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Refused, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(ParseMgh, NarrowCellsSpreadOntoAFullGrid) {
  std::vector<std::uint8_t> file = Mgh(1, 1, 19456);
  file[5] = 0x0A;  // border colours keep their low three bits
  file[6] = 3;
  const std::size_t inner = 256 + 12288, outer = inner + 2 * 3072;
  file[inner + 16 * 5 + (10 - 8)] = 0x11;            // screen 0, line 5, column 10
  file[inner + 3072 + 16 * 191 + (23 - 8)] = 0x22;   // screen 1, line 191, column 23
  file[outer + 16 * 1 + 7] = 0x33;                   // screen 0, lines 8-15, column 7
  file[outer + 384 + 16 * 23 + 8 + (31 - 24)] = 0x44;  // screen 1, lines 184-191, column 31
  const ParsedPicture parsed = ParseMgh(file);
  ASSERT_TRUE(parsed.ok);
  ASSERT_EQ(parsed.screens.size(), 2u);
  const ScreenPlanes& screen0 = parsed.screens[0];
  const ScreenPlanes& screen1 = parsed.screens[1];
  EXPECT_EQ(screen0.cellHeight, 1);
  EXPECT_EQ(screen0.border, 2);
  EXPECT_EQ(screen1.border, 3);
  ASSERT_EQ(screen0.attributes.size(), 6144u);
  ASSERT_EQ(screen1.attributes.size(), 6144u);
  const auto at = [](const ScreenPlanes& s, int y, int c) { return s.attributes[static_cast<std::size_t>(32 * y + c)]; };
  EXPECT_EQ(at(screen0, 5, 10), 0x11);
  EXPECT_EQ(at(screen0, 4, 10), 0);
  EXPECT_EQ(at(screen1, 191, 23), 0x22);
  for (int y = 8; y < 16; ++y) EXPECT_EQ(at(screen0, y, 7), 0x33) << y;
  EXPECT_EQ(at(screen0, 16, 7), 0);
  for (int y = 184; y < 192; ++y) EXPECT_EQ(at(screen1, y, 31), 0x44) << y;
  EXPECT_EQ(at(screen1, 183, 31), 0);
}

}  // namespace
