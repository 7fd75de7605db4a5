#include "tools/samplegen/sample_pair.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/rtl/IniFiles.h"
#include "screen/settings.h"
#include "tests/support/scratch/temp_folder.h"

namespace {

struct HeaderCase {
  const char* name;
  const ScreenImage& (*screen)(const SamplePair&);
  const char* hobetaName;
};

const ScreenImage& First(const SamplePair& pair) { return pair.screen0; }
const ScreenImage& Second(const SamplePair& pair) { return pair.screen1; }

class Header : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(Header, IsAProperHobetaHeaderOfAScreen) {
  const SamplePair pair = BuildSamplePair();
  const ScreenImage& screen = GetParam().screen(pair);
  const auto& b = screen.bytes;
  EXPECT_EQ(std::string(b.begin(), b.begin() + 8), GetParam().hobetaName);
  EXPECT_EQ(b[8], 'C');
  EXPECT_EQ(b[9] | b[10] << 8, 16384);
  EXPECT_EQ(b[11] | b[12] << 8, 6912);
  EXPECT_EQ(b[13], 0);
  EXPECT_EQ(b[14], 27);
  unsigned sum = 0;
  for (unsigned i = 0; i < 15; ++i) sum += b[i] * 257u + i;
  EXPECT_EQ(b[15] | b[16] << 8, static_cast<int>(sum & 0xFFFF));
}

INSTANTIATE_TEST_SUITE_P(Screens, Header,
                         ::testing::Values(HeaderCase{"first", First, "texture0"},
                                           HeaderCase{"second", Second, "texture1"}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(HobetaHeader, KnownBytes) {
  // "SCREEN  " as type C at 16384, 6912 bytes: the bytes add up to 697, and 257 * 697 + 105 is
  // 179234 = 0x2BC22, kept to 0xBC22.
  const auto header = HobetaHeader("SCREEN", 'C', 16384, 6912);
  const std::array<std::uint8_t, 17> expected = {'S', 'C', 'R', 'E', 'E', 'N', ' ', ' ', 'C',
                                                 0x00, 0x40, 0x00, 0x1B, 0x00, 0x1B, 0x22, 0xBC};
  EXPECT_EQ(header, expected);
}

TEST(HobetaHeader, SectorsRoundUpAndLongNamesAreCut) {
  const auto header = HobetaHeader("LONGERNAME", 'B', 23755, 257);
  EXPECT_EQ(std::string(header.begin(), header.begin() + 8), "LONGERNA");
  EXPECT_EQ(header[14], 2);
}

int PaperOf(std::uint8_t attribute) { return PaperIndex(attribute) == 8 ? 0 : PaperIndex(attribute); }

TEST(SamplePair, MatrixEntryShowsOneColourInEachScreen) {
  const SamplePair pair = BuildSamplePair();
  const int count = static_cast<int>(kDistinctColours.size());
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < count; ++j) {
      for (int half = 0; half < 2; ++half) {
        const int y = 8 * (1 + i), c = 2 + 2 * j + half;
        EXPECT_EQ(PaperOf(pair.screen0.bytes[AttributeOffset(y, c)]), kDistinctColours[i]) << i << "," << j;
        EXPECT_EQ(PaperOf(pair.screen1.bytes[AttributeOffset(y, c)]), kDistinctColours[j]) << i << "," << j;
        // Paper everywhere but the black rim.
        EXPECT_EQ(pair.screen0.bytes[BitmapOffset(y + 3, c)], half == 0 ? 0x00 : 0x01);
        EXPECT_EQ(pair.screen1.bytes[BitmapOffset(y + 7, c)], 0xFF);
        EXPECT_EQ(InkIndex(pair.screen1.bytes[AttributeOffset(y, c)]) & 7, 0);
      }
    }
  }
}

TEST(SamplePair, HeadersShowEachColourAloneInBothScreens) {
  const SamplePair pair = BuildSamplePair();
  for (int k = 0; k < static_cast<int>(kDistinctColours.size()); ++k) {
    const std::size_t top = AttributeOffset(0, 2 + 2 * k), side = AttributeOffset(8 * (1 + k), 0);
    for (const ScreenImage* screen : {&pair.screen0, &pair.screen1}) {
      EXPECT_EQ(PaperOf(screen->bytes[top]), kDistinctColours[k]);
      EXPECT_EQ(PaperOf(screen->bytes[side]), kDistinctColours[k]);
      EXPECT_EQ(screen->bytes[BitmapOffset(8 * (1 + k) + 7, 1)], 0x00);
    }
  }
}

struct BandCase {
  const char* name;
  int bandRow;
  const char* screen0Lines;  // '1' where the 8 lines of a band cell show ink in screen 0
};

class BlinkBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(BlinkBand, ScreenOneIsScreenZeroWithInkAndPaperExchanged) {
  const SamplePair pair = BuildSamplePair();
  for (int rowInBand = 0; rowInBand < 2; ++rowInBand) {
    const int row = kBlinkBandRow + GetParam().bandRow + rowInBand;
    for (int c = 0; c < 32; ++c) {
      const BlinkPair& colours = kBlinkPairs[static_cast<std::size_t>(c / 8)];
      for (const ScreenImage* screen : {&pair.screen0, &pair.screen1}) {
        const std::uint8_t attribute = screen->bytes[AttributeOffset(8 * row, c)];
        EXPECT_EQ(InkIndex(attribute) & 7, colours.ink & 7);
        EXPECT_EQ(PaperIndex(attribute) & 7, colours.paper & 7);
      }
      for (int line = 0; line < 8; ++line) {
        const int y = 8 * row + line;
        const std::uint8_t ink0 = GetParam().screen0Lines[line] == '1' ? 0xFF : 0x00;
        EXPECT_EQ(pair.screen0.bytes[BitmapOffset(y, c)], ink0) << "line " << y;
        EXPECT_EQ(pair.screen1.bytes[BitmapOffset(y, c)], static_cast<std::uint8_t>(~ink0)) << "line " << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Bands, BlinkBand,
                         ::testing::Values(BandCase{"whole", 0, "11111111"}, BandCase{"lines", 2, "10101010"},
                                           BandCase{"pairs", 4, "11001100"}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(DefaultSettingsText, HoldsEveryKeyAtItsDefault) {
  qmtest::TempFolder folder;
  folder.Write(kSettingsFileName, DefaultSettingsText());
  const TIniFile ini(folder.Folder() + kSettingsFileName);
  const ViewerSettings d;
  const struct {
    const char* key;
    int value;
  } keys[] = {{"width", d.width},         {"height", d.height},
              {"frequency", d.frequency}, {"texturemode", d.texturemode},
              {"filter", d.filter},       {"blinkmode", d.blinkmode},
              {"gamma_bright_on", d.gamma_bright_on}, {"gamma_bright_off", d.gamma_bright_off}};
  for (const auto& k : keys) EXPECT_EQ(ini.ReadInteger(kSettingsSection, k.key, -12345), k.value) << k.key;
}

TEST(BuiltFiles, StandBesideTheViewerAsTheViewerReadsThem) {
  const SamplePair pair = BuildSamplePair();
  EXPECT_EQ(ReadScreenFile(std::string(QM_BIN_DIR) + "texture0.$c").bytes, pair.screen0.bytes);
  EXPECT_EQ(ReadScreenFile(std::string(QM_BIN_DIR) + "texture1.$c").bytes, pair.screen1.bytes);
  const ViewerSettings read = LoadSettings(QM_BIN_DIR), d;
  EXPECT_EQ(read.width, d.width);
  EXPECT_EQ(read.gamma_bright_off, d.gamma_bright_off);
  std::ifstream in(std::string(QM_BIN_DIR) + kSettingsFileName, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, DefaultSettingsText());
}

}  // namespace
