#include "tools/samplegen/sample_formats.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "pictures/picture_formats.h"

namespace {

FileBytes ReadBack(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return FileBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FormatSamples, EachIsWrittenBesideTheViewerAndIsTheKindItsNameSays) {
  const std::vector<NamedFile> samples = BuildFormatSamples();
  ASSERT_EQ(samples.size(), 39u);
  for (const NamedFile& sample : samples) {
    EXPECT_EQ(ReadBack(QM_BIN_DIR "samples/" + sample.name), sample.bytes) << sample.name;
    const FileKind kind = KindByName(sample.name);
    EXPECT_NE(kind, FileKind::Unknown) << sample.name;
    // .mlt and .mc share their size with a Timex hi-colour screen, which the content says.
    const bool sharedSize = kind == FileKind::Mlt || kind == FileKind::Mc;
    EXPECT_EQ(KindByContent(sample.bytes), sharedSize ? FileKind::Screen : kind) << sample.name;
  }
}

TEST(FormatSamples, EveryKindAndCellHeightHasOne) {
  std::set<FileKind> kinds;
  std::set<int> cellHeights;
  for (const NamedFile& sample : BuildFormatSamples()) {
    kinds.insert(KindByName(sample.name));
    if (KindByName(sample.name) == FileKind::Mgh) cellHeights.insert(sample.bytes.at(4));
  }
  EXPECT_EQ(kinds, (std::set<FileKind>{FileKind::Screen, FileKind::Hobeta, FileKind::TwoScreen, FileKind::Mgh,
                                       FileKind::Mlt, FileKind::Mc, FileKind::Ifl, FileKind::Mc4, FileKind::Attributes,
                                       FileKind::Hlr, FileKind::Stl, FileKind::Sna, FileKind::Z80,
                                       FileKind::Tricolour, FileKind::Bsc, FileKind::Bmc4, FileKind::Bsp, FileKind::Chr,
                                       FileKind::Hrg, FileKind::Trd, FileKind::Scl, FileKind::Tap, FileKind::Zip}));
  EXPECT_EQ(cellHeights, (std::set<int>{1, 2, 4, 8}));
}

TEST(MghFile, NarrowCellsKeepEachLineInTheMiddleAndEachBandsFirstLineOutside) {
  MulticolourScreen screen0, screen1;
  for (std::size_t i = 0; i < screen0.lineAttributes.size(); ++i) screen0.lineAttributes[i] = static_cast<std::uint8_t>(i * 7);
  const FileBytes file = MghFile(1, screen0, screen1);
  ASSERT_EQ(file.size(), 19456u);
  const std::size_t inner = 256 + 2 * 6144, outer = inner + 2 * 192 * 16;
  EXPECT_EQ(file[inner + 16 * 9 + 3], screen0.lineAttributes[32 * 9 + 11]);
  EXPECT_EQ(file[outer + 16 * 2 + 5], screen0.lineAttributes[32 * 16 + 5]);
  EXPECT_EQ(file[outer + 16 * 2 + 8 + 6], screen0.lineAttributes[32 * 16 + 30]);
}

}  // namespace
