#include "tools/samplegen/sample_pair.h"

#include <algorithm>
#include <sstream>

#include "screen/settings.h"

namespace {

constexpr std::uint16_t kScreenStart = 16384;
constexpr std::uint16_t kScreenLength = 6912;

std::uint8_t PaperAttribute(int paletteIndex, int ink = 0) {
  return static_cast<std::uint8_t>((paletteIndex >= 8 ? 0x40 : 0) | (paletteIndex & 7) << 3 | (ink & 7));
}

void Fill(ScreenImage& screen, int row, int column, std::uint8_t attribute, std::uint8_t (*pixels)(int line, int pixelColumn)) {
  screen.bytes[AttributeOffset(row * 8, column)] = attribute;
  for (int line = 0; line < 8; ++line) {
    screen.bytes[BitmapOffset(row * 8 + line, column)] = pixels(row * 8 + line, column);
  }
}

std::uint8_t NoPixels(int, int) { return 0x00; }
std::uint8_t AllPixels(int, int) { return 0xFF; }

// The matrix rim: the bottom line of each entry and the right-hand pixel of its second cell.
std::uint8_t RimLeft(int line, int) { return line % 8 == 7 ? 0xFF : 0x00; }
std::uint8_t RimRight(int line, int) { return line % 8 == 7 ? 0xFF : 0x01; }

std::uint8_t EvenLines(int line, int) { return line % 2 == 0 ? 0xFF : 0x00; }
std::uint8_t OddLines(int line, int) { return line % 2 == 1 ? 0xFF : 0x00; }
std::uint8_t FirstOfPairs(int line, int) { return (line & 2) == 0 ? 0xFF : 0x00; }
std::uint8_t SecondOfPairs(int line, int) { return (line & 2) != 0 ? 0xFF : 0x00; }

void PaintMatrix(SamplePair& pair) {
  const int count = static_cast<int>(kDistinctColours.size());
  for (int j = 0; j < count; ++j) {
    for (int half = 0; half < 2; ++half) {
      const std::uint8_t attribute = PaperAttribute(kDistinctColours[j]);
      Fill(pair.screen0, 0, 2 + 2 * j + half, attribute, NoPixels);
      Fill(pair.screen1, 0, 2 + 2 * j + half, attribute, NoPixels);
    }
  }
  for (int i = 0; i < count; ++i) {
    const int row = 1 + i;
    for (int half = 0; half < 2; ++half) {
      const std::uint8_t attribute = PaperAttribute(kDistinctColours[i]);
      Fill(pair.screen0, row, half, attribute, NoPixels);
      Fill(pair.screen1, row, half, attribute, NoPixels);
    }
    for (int j = 0; j < count; ++j) {
      const int column = 2 + 2 * j;
      Fill(pair.screen0, row, column, PaperAttribute(kDistinctColours[i]), RimLeft);
      Fill(pair.screen0, row, column + 1, PaperAttribute(kDistinctColours[i]), RimRight);
      Fill(pair.screen1, row, column, PaperAttribute(kDistinctColours[j]), RimLeft);
      Fill(pair.screen1, row, column + 1, PaperAttribute(kDistinctColours[j]), RimRight);
    }
  }
}

void PaintBlinkBands(SamplePair& pair) {
  using Pixels = std::uint8_t (*)(int, int);
  const struct Band {
    Pixels screen0, screen1;
  } bands[] = {{AllPixels, NoPixels}, {EvenLines, OddLines}, {FirstOfPairs, SecondOfPairs}};
  for (int b = 0; b < 3; ++b) {
    for (int rowInBand = 0; rowInBand < 2; ++rowInBand) {
      const int row = kBlinkBandRow + 2 * b + rowInBand;
      for (int p = 0; p < static_cast<int>(kBlinkPairs.size()); ++p) {
        const std::uint8_t attribute = PaperAttribute(kBlinkPairs[p].paper, kBlinkPairs[p].ink);
        for (int column = 8 * p; column < 8 * p + 8; ++column) {
          Fill(pair.screen0, row, column, attribute, bands[b].screen0);
          Fill(pair.screen1, row, column, attribute, bands[b].screen1);
        }
      }
    }
  }
}

}  // namespace

// Hobeta: bytes 0-7 name, 8 type, 9-10 start, 11-12 length, 13-14 length in sectors (low byte
// 0, high byte the count, i.e. the length rounded up to 256), 15-16 checksum = the sum over the
// first 15 bytes of 257 * byte + its offset, kept to 16 bits; all words little-endian.
std::array<std::uint8_t, kScreenHeaderSize> HobetaHeader(std::string_view name, char type, std::uint16_t start,
                                                         std::uint16_t length) {
  std::array<std::uint8_t, kScreenHeaderSize> header{};
  for (std::size_t i = 0; i < 8; ++i) header[i] = static_cast<std::uint8_t>(i < name.size() ? name[i] : ' ');
  header[8] = static_cast<std::uint8_t>(type);
  header[9] = static_cast<std::uint8_t>(start & 0xFF);
  header[10] = static_cast<std::uint8_t>(start >> 8);
  header[11] = static_cast<std::uint8_t>(length & 0xFF);
  header[12] = static_cast<std::uint8_t>(length >> 8);
  header[13] = 0;
  header[14] = static_cast<std::uint8_t>((length + 255) / 256);
  std::uint32_t sum = 0;
  for (std::uint32_t i = 0; i < 15; ++i) sum += 257u * header[i] + i;
  header[15] = static_cast<std::uint8_t>(sum & 0xFF);
  header[16] = static_cast<std::uint8_t>((sum >> 8) & 0xFF);
  return header;
}

SamplePair BuildSamplePair() {
  SamplePair pair;
  const auto header0 = HobetaHeader("texture0", 'C', kScreenStart, kScreenLength);
  const auto header1 = HobetaHeader("texture1", 'C', kScreenStart, kScreenLength);
  std::copy(header0.begin(), header0.end(), pair.screen0.bytes.begin());
  std::copy(header1.begin(), header1.end(), pair.screen1.bytes.begin());
  PaintMatrix(pair);
  PaintBlinkBands(pair);
  return pair;
}

std::string DefaultSettingsText() {
  const ViewerSettings d;
  std::ostringstream text;
  text << "; Quillmesh settings: every key at its default. A missing key means its default too.\n"
       << "[" << kSettingsSection << "]\n"
       << "width=" << d.width << "\n"
       << "height=" << d.height << "\n"
       << "frequency=" << int{d.frequency} << "\n"
       << "texturemode=" << int{d.texturemode} << "\n"
       << "filter=" << int{d.filter} << "\n"
       << "blinkmode=" << int{d.blinkmode} << "\n"
       << "gamma_bright_on=" << int{d.gamma_bright_on} << "\n"
       << "gamma_bright_off=" << int{d.gamma_bright_off} << "\n";
  return text.str();
}
