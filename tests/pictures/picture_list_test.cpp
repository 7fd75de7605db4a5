#include "pictures/picture_list.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <fstream>

#include "tests/pictures/reference_picture.h"
#include "tests/support/scratch/temp_folder.h"
#include "tools/samplegen/sample_formats.h"

namespace {

using reference::Layout;
using reference::Source;

std::string Sample(const std::string& name) { return std::string(QM_SAMPLES_DIR) + name; }

const reference::Bytes& SampleBytes(const std::string& name) {
  static std::map<std::string, reference::Bytes> cache;
  auto [it, added] = cache.try_emplace(name);
  if (added) it->second = reference::ReadWhole(Sample(name));
  return it->second;
}

Source Of(const std::string& sample, Layout layout, int screen = 0) { return {layout, &SampleBytes(sample), screen}; }

void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> Names(const PictureList& list) {
  std::vector<std::string> names;
  for (const PicturePair& pair : list.pictures) names.push_back(pair.name);
  return names;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

struct SampleCase {
  const char* file;
  // Each picture the file holds: its name after the file's, and where its two screens come from.
  struct Expected {
    const char* name;
    const char* sample0;
    Layout layout0;
    int screen0;
    const char* sample1;
    Layout layout1;
    int screen1;
  };
  std::vector<Expected> pictures;
};

class Samples : public ::testing::TestWithParam<SampleCase> {};

TEST_P(Samples, EachPictureShowsItsFilesPixels) {
  const SampleCase& c = GetParam();
  const PictureList list = OpenPictureFiles({Sample(c.file)}, false);
  EXPECT_TRUE(list.notes.empty()) << Joined(list.notes);
  ASSERT_EQ(list.pictures.size(), c.pictures.size()) << ::testing::PrintToString(Names(list));
  for (std::size_t i = 0; i < c.pictures.size(); ++i) {
    const SampleCase::Expected& e = c.pictures[i];
    EXPECT_EQ(list.pictures[i].name, Sample(c.file) + e.name);
    EXPECT_TRUE(reference::PairShows(list.pictures[i], Of(e.sample0, e.layout0, e.screen0), Of(e.sample1, e.layout1, e.screen1)));
  }
}

const Layout kScr = Layout::Screen, kHob = Layout::Hobeta, kImg = Layout::TwoScreen, kMgh = Layout::Mgh;

const SampleCase kSampleCases[] = {
    {"screen0.scr", {{"", "screen0.scr", kScr, 0, "screen0.scr", kScr, 0}}},
    {"screen.$c", {{"", "screen.$c", kHob, 0, "screen.$c", kHob, 0}}},
    {"pair.$c", {{"", "pair.$c", kHob, 0, "pair.$c", kHob, 1}}},
    {"pair.img", {{"", "pair.img", kImg, 0, "pair.img", kImg, 1}}},
    {"colour.mg8", {{"", "colour.mg8", kMgh, 0, "colour.mg8", kMgh, 1}}},
    {"colour.mg4", {{"", "colour.mg4", kMgh, 0, "colour.mg4", kMgh, 1}}},
    {"colour.mg2", {{"", "colour.mg2", kMgh, 0, "colour.mg2", kMgh, 1}}},
    {"colour.mg1", {{"", "colour.mg1", kMgh, 0, "colour.mg1", kMgh, 1}}},
    {"disk.trd",
     {{":screen0.C", "screen0.scr", kScr, 0, "screen0.scr", kScr, 0},
      {":screen1.C", "screen1.scr", kScr, 0, "screen1.scr", kScr, 0},
      {":pair.C", "pair.img", kImg, 0, "pair.img", kImg, 1},
      {":colour4.C", "colour.mg4", kMgh, 0, "colour.mg4", kMgh, 1}}},
    {"archive.scl",
     {{":pair.C", "pair.img", kImg, 0, "pair.img", kImg, 1},
      {":colour2.C", "colour.mg2", kMgh, 0, "colour.mg2", kMgh, 1},
      {":colour1.C", "colour.mg1", kMgh, 0, "colour.mg1", kMgh, 1}}},
    {"tape.tap",
     {{":screen0 + screen1", "screen0.scr", kScr, 0, "screen1.scr", kScr, 0},
      {":colour8", "colour.mg8", kMgh, 0, "colour.mg8", kMgh, 1}}},
    {"pictures.zip",
     {{":art/pair.img", "pair.img", kImg, 0, "pair.img", kImg, 1},
      {":art/colour.mg8", "colour.mg8", kMgh, 0, "colour.mg8", kMgh, 1},
      {":tape.tap:screen0 + screen1", "screen0.scr", kScr, 0, "screen1.scr", kScr, 0},
      {":tape.tap:colour8", "colour.mg8", kMgh, 0, "colour.mg8", kMgh, 1}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Samples, ::testing::ValuesIn(kSampleCases));

TEST(OpenPictureFiles, TwoSingleScreensAloneAreOnePair) {
  const PictureList list = OpenPictureFiles({Sample("screen0.scr"), Sample("screen.$c")}, false);
  ASSERT_EQ(list.pictures.size(), 1u);
  EXPECT_EQ(list.pictures[0].name, Sample("screen0.scr") + " + " + Sample("screen.$c"));
  EXPECT_TRUE(reference::PairShows(list.pictures[0], Of("screen0.scr", kScr), Of("screen.$c", kHob)));
}

struct PairingCase {
  std::vector<const char*> files;
  bool pairSingles;
  std::vector<std::string> names;
};

class Pairing : public ::testing::TestWithParam<PairingCase> {};

TEST_P(Pairing, SingleScreensPairOnlyAsAsked) {
  std::vector<std::string> arguments;
  for (const char* file : GetParam().files) arguments.push_back(Sample(file));
  std::vector<std::string> expected;
  for (const std::string& name : GetParam().names) {
    std::string full;
    for (std::size_t at = 0, plus; at <= name.size(); at = plus + 3) {
      plus = name.find(" + ", at);
      if (plus == std::string::npos) plus = name.size();
      full += (full.empty() ? "" : " + ") + Sample(name.substr(at, plus - at));
    }
    expected.push_back(full);
  }
  const PictureList list = OpenPictureFiles(arguments, GetParam().pairSingles);
  EXPECT_EQ(Names(list), expected);
  EXPECT_TRUE(list.notes.empty()) << Joined(list.notes);
}

const PairingCase kPairingCases[] = {
    {{"screen0.scr", "screen1.scr"}, false, {"screen0.scr + screen1.scr"}},
    {{"screen0.scr", "screen1.scr"}, true, {"screen0.scr + screen1.scr"}},
    {{"screen0.scr"}, false, {"screen0.scr"}},
    {{"screen0.scr", "screen1.scr", "screen.$c"}, false, {"screen0.scr", "screen1.scr", "screen.$c"}},
    {{"screen0.scr", "screen1.scr", "screen.$c"}, true, {"screen0.scr + screen1.scr", "screen.$c"}},
    {{"screen0.scr", "pair.img", "screen1.scr"}, true, {"screen0.scr", "pair.img", "screen1.scr"}},
    {{"screen0.scr", "pair.img"}, false, {"screen0.scr", "pair.img"}},
    {{"pair.img", "screen0.scr", "screen1.scr", "screen.$c", "screen0.scr"}, true,
     {"pair.img", "screen0.scr + screen1.scr", "screen.$c + screen0.scr"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Pairing, ::testing::ValuesIn(kPairingCases));

TEST(OpenPictureFiles, ASingleScreenAloneIsAPairWithItself) {
  const PictureList list = OpenPictureFiles({Sample("screen1.scr"), Sample("pair.img")}, false);
  ASSERT_EQ(list.pictures.size(), 2u);
  EXPECT_TRUE(reference::PairShows(list.pictures[0], Of("screen1.scr", kScr), Of("screen1.scr", kScr)));
}

TEST(OpenPictureFiles, AFolderGivesItsPictureFilesInNameOrder) {
  qmtest::TempFolder folder;
  std::filesystem::create_directory(folder / "sub");
  Write(folder / "sub/inner.img", SampleBytes("pair.img"));
  Write(folder / "b.img", SampleBytes("pair.img"));
  Write(folder / "a.mg2", SampleBytes("colour.mg2"));
  Write(folder / "C.scr", SampleBytes("screen0.scr"));
  Write(folder / "notes.txt", {'h', 'i'});
  const PictureList list = OpenPictureFiles({folder.path().string()}, false);
  const std::string at = folder.path().string() + "/";
  EXPECT_EQ(Names(list), (std::vector<std::string>{at + "C.scr", at + "a.mg2", at + "b.img"}));
  EXPECT_TRUE(list.notes.empty()) << Joined(list.notes);
}

TEST(OpenPictureFiles, ContentOverridesAnExtensionThatDisagreesWithANote) {
  qmtest::TempFolder folder;
  Write(folder / "pair.scr", SampleBytes("pair.img"));
  Write(folder / "screen.img", SampleBytes("screen.$c"));
  const PictureList list = OpenPictureFiles({folder / "pair.scr", folder / "screen.img"}, false);
  ASSERT_EQ(list.pictures.size(), 2u);
  EXPECT_TRUE(reference::PairShows(list.pictures[0], Of("pair.img", kImg, 0), Of("pair.img", kImg, 1)));
  EXPECT_TRUE(reference::PairShows(list.pictures[1], Of("screen.$c", kHob), Of("screen.$c", kHob)));
  EXPECT_EQ(list.notes, (std::vector<std::string>{
                            folder / "pair.scr" + ": read as a 13824-byte two-screen .img, which its content is, not as its extension says",
                            folder / "screen.img" + ": read as " + "a Hobeta file (a 17-byte header and a 6912-byte screen or 13824-byte .img), which its content is, not as its extension says"}));
}

TEST(OpenPictureFiles, AnMghExtensionNamingAnotherCellHeightIsReadByTheHeaderWithANote) {
  qmtest::TempFolder folder;
  Write(folder / "colour.mg8", SampleBytes("colour.mg2"));
  const PictureList list = OpenPictureFiles({folder / "colour.mg8"}, false);
  ASSERT_EQ(list.pictures.size(), 1u);
  EXPECT_TRUE(reference::PairShows(list.pictures[0], Of("colour.mg2", kMgh, 0), Of("colour.mg2", kMgh, 1)));
  EXPECT_EQ(list.notes, std::vector<std::string>{folder / "colour.mg8" +
                                                 ": read as an MGH file of cell height 2, which its header says, not as its extension says"});
}

struct SkipCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  const char* note;  // after "<folder>/<name>: "
};

class Skipped : public ::testing::TestWithParam<SkipCase> {};

TEST_P(Skipped, FileIsNamedWithItsSizeAndWhatWasExpected) {
  qmtest::TempFolder folder;
  Write(folder / GetParam().name, GetParam().bytes);
  const PictureList list = OpenPictureFiles({folder / GetParam().name, Sample("pair.img")}, false);
  EXPECT_EQ(Names(list), std::vector<std::string>{Sample("pair.img")});
  EXPECT_EQ(list.notes, std::vector<std::string>{folder / GetParam().name + ": " + GetParam().note});
}

std::vector<std::uint8_t> Filled(std::size_t size, std::uint8_t value = 0) { return std::vector<std::uint8_t>(size, value); }

const SkipCase kSkipCases[] = {
    {"junk.bin", Filled(1234), "1234 bytes, not a picture file (a screen, Hobeta, .img, MGH, multicolour, attribute, snapshot, .trd, .scl, .tap or .zip); skipped"},
    {"empty.scr", {}, "0 bytes, not a .scr screen (6144, 6912, 6913, 6976, 12288, 12289 or 12352 bytes); skipped"},
    {"short.scr", Filled(6911), "6911 bytes, not a .scr screen (6144, 6912, 6913, 6976, 12288, 12289 or 12352 bytes); skipped"},
    {"big.scr", Filled(147488), "147488 bytes, larger than a .scr screen (6144, 6912, 6913, 6976, 12288, 12289 or 12352 bytes) can be (at most 147487 bytes); skipped"},
    {"short.mg8", Filled(14079), "14079 bytes, not an MGH multicolour file (14080, 15616, 18688 or 19456 bytes): "
                                 "14079 bytes without the MGH header; skipped"},
    {"disk.trd", Filled(4096), "4096 bytes, not a TR-DOS disk image: no TR-DOS disk identifier (0x10 at offset 0x8E7); skipped"},
    // A signature of another kind does not change what the extension promised.
    {"mgh.scr", [] {
       FileBytes bytes = Filled(100);
       bytes[0] = 'M', bytes[1] = 'G', bytes[2] = 'H', bytes[3] = 1;
       return bytes;
     }(),
     "100 bytes, not a .scr screen (6144, 6912, 6913, 6976, 12288, 12289 or 12352 bytes); skipped"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Skipped, ::testing::ValuesIn(kSkipCases));

TEST(OpenPictureFiles, ControlCharactersInANameAreEscaped) {
  qmtest::TempFolder folder;
  Write(folder / "a\x01\x1b[2Jb.img", Filled(10));
  const PictureList list = OpenPictureFiles({folder / "a\x01\x1b[2Jb.img"}, false);
  ASSERT_EQ(list.notes.size(), 1u);
  EXPECT_EQ(list.notes[0].rfind(folder.path().string() + "/a\\x01\\x1B[2Jb.img: 10 bytes", 0), 0u) << list.notes[0];
}

// The picture's name is what the caption shows: a name that would turn or hide its text there
// is escaped as a control character is.
TEST(OpenPictureFiles, FormatCharactersInANameAreEscapedInThePicturesName) {
  qmtest::TempFolder folder;
  Write(folder / "gpj\xE2\x80\xAE\xEF\xBB\xBF.img", SampleBytes("pair.img"));
  const PictureList list = OpenPictureFiles({folder / "gpj\xE2\x80\xAE\xEF\xBB\xBF.img"}, false);
  EXPECT_EQ(Names(list), std::vector<std::string>{folder / "gpj\\xE2\\x80\\xAE\\xEF\\xBB\\xBF.img"});
}

TEST(OpenPictureFiles, AMissingFileIsNamedWithTheReason) {
  qmtest::TempFolder folder;
  const PictureList list = OpenPictureFiles({folder / "gone.img"}, false);
  EXPECT_TRUE(list.pictures.empty());
  ASSERT_EQ(list.notes.size(), 1u);
  EXPECT_EQ(list.notes[0].rfind(folder / "gone.img" + ": cannot be read (", 0), 0u) << list.notes[0];
  EXPECT_NE(list.notes[0].find("expected a 13824-byte two-screen .img; skipped"), std::string::npos) << list.notes[0];
}

TEST(OpenPictureFiles, AnUnreadableFileIsNamedWithItsSize) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
  qmtest::TempFolder folder;
  Write(folder / "locked.img", SampleBytes("pair.img"));
  std::filesystem::permissions(folder / "locked.img", std::filesystem::perms::none);
  const PictureList list = OpenPictureFiles({folder / "locked.img"}, false);
  ASSERT_EQ(list.notes.size(), 1u);
  EXPECT_EQ(list.notes[0].rfind(folder / "locked.img" + ": 13824 bytes, cannot be read (", 0), 0u) << list.notes[0];
}

TEST(OpenPictureFiles, AContainerWithoutAPictureIsNamed) {
  qmtest::TempFolder folder;
  Write(folder / "empty.tap", {});
  Write(folder / "blank.trd", TrdImage({}));
  const PictureList list = OpenPictureFiles({folder / "empty.tap", folder / "blank.trd"}, false);
  EXPECT_TRUE(list.pictures.empty());
  EXPECT_EQ(list.notes, (std::vector<std::string>{
                            folder / "empty.tap" + ": 0 bytes, a tape without a picture in it (a screen, Hobeta, .img, MGH or another picture file); skipped",
                            folder / "blank.trd" + ": 655360 bytes, a TR-DOS disk image without a picture in it (a screen, Hobeta, .img, MGH or another picture file); skipped"}));
}

TEST(OpenPictureFiles, AFolderWithoutPictureFilesIsNamed) {
  qmtest::TempFolder folder;
  Write(folder / "readme.txt", {'x'});
  const PictureList list = OpenPictureFiles({folder.path().string()}, false);
  EXPECT_TRUE(list.pictures.empty());
  EXPECT_EQ(list.notes, std::vector<std::string>{folder.path().string() + ": a folder without picture files; skipped"});
}

// A screen whose bitmap happens to hold the TR-DOS disk identifier (0x10 at 0x8E7): what holds
// it decides what it is, and within a container that is its length.
std::vector<std::uint8_t> ScreenLikeADisk(std::uint8_t fill) {
  std::vector<std::uint8_t> screen = Filled(6912, fill);
  screen[0x8E7] = 0x10;
  return screen;
}

struct LookalikeCase {
  const char* file;
  std::vector<std::uint8_t> (*bytes)();
  std::vector<std::string> names;  // after the file's own
};

class DiskLookalike : public ::testing::TestWithParam<LookalikeCase> {};

TEST_P(DiskLookalike, StaysAScreen) {
  const PictureList list = OpenPictureBytes(GetParam().file, GetParam().bytes());
  std::vector<std::string> expected;
  for (const std::string& name : GetParam().names) expected.push_back(GetParam().file + name);
  EXPECT_EQ(Names(list), expected);
  EXPECT_TRUE(list.notes.empty()) << Joined(list.notes);
  for (const PicturePair& pair : list.pictures) {
    EXPECT_EQ(pair.screens.at(0).bitmap[0x8E7], 0x10) << pair.name;
  }
}

const LookalikeCase kLookalikeCases[] = {
    // Three screens, so that the list makes no pair of two single ones.
    {"disk.trd",
     [] { return TrdImage({{"PIC", ScreenLikeADisk(1)}, {"other", ScreenLikeADisk(2)}, {"third", ScreenLikeADisk(3)}}); },
     {":PIC.C", ":other.C", ":third.C"}},
    {"archive.scl", [] { return SclArchive({{"PIC", ScreenLikeADisk(1)}}); }, {":PIC.C"}},
    // Two pairs on a tape: had the first screen been taken for a disk, the second and third
    // would have made a pair of unrelated screens.
    {"tape.tap",
     [] {
       return TapeFile({{"a", ScreenLikeADisk(1)}, {"b", ScreenLikeADisk(2)}, {"c", ScreenLikeADisk(3)},
                        {"d", ScreenLikeADisk(4)}});
     },
     {":a + b", ":c + d"}},
    {"pictures.zip",
     [] { return ZipFile({{"PIC", ScreenLikeADisk(1)}, {"art/PIC.C", ScreenLikeADisk(2)}, {"x.scr", ScreenLikeADisk(3)}}); },
     {":PIC", ":art/PIC.C", ":x.scr"}},
    {"noextension", [] { return ScreenLikeADisk(1); }, {""}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DiskLookalike, ::testing::ValuesIn(kLookalikeCases),
                         [](const auto& tested) {
                           std::string name = tested.param.file;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

TEST(OpenPictureFiles, ADiskWithoutItsExtensionIsStillADisk) {
  const PictureList list = OpenPictureBytes("disk", SampleBytes("disk.trd"));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"disk:screen0.C", "disk:screen1.C", "disk:pair.C", "disk:colour4.C"}));
}

// A pipe or device among a folder's files would hold the start until it ends: named, not read.
TEST(OpenPictureFiles, AFoldersFilesThatAreNotRegularAreNamedAndSkipped) {
  qmtest::TempFolder folder;
  Write(folder / "b.img", SampleBytes("pair.img"));
  ASSERT_EQ(::mkfifo((folder / "a.scr").c_str(), 0666), 0);
  std::filesystem::create_symlink("nowhere.scr", folder / "c.scr");
  const PictureList list = OpenPictureFiles({folder.path().string()}, false);
  const std::string at = folder.path().string() + "/";
  EXPECT_EQ(Names(list), std::vector<std::string>{at + "b.img"});
  const std::string skipped = ": not a regular file (a pipe, a device or a broken link), which a folder's files are; skipped";
  EXPECT_EQ(list.notes, (std::vector<std::string>{at + "a.scr" + skipped, at + "c.scr" + skipped}));
}

TEST(OpenPictureBytes, GivesWhatTheFileGives) {
  const PictureList fromBytes = OpenPictureBytes("tape.tap", SampleBytes("tape.tap"));
  EXPECT_EQ(Names(fromBytes), (std::vector<std::string>{"tape.tap:screen0 + screen1", "tape.tap:colour8"}));
  EXPECT_TRUE(reference::PairShows(fromBytes.pictures[1], Of("colour.mg8", kMgh, 0), Of("colour.mg8", kMgh, 1)));
}

}  // namespace

namespace {

const std::vector<std::string> kAllSamples = {"archive.scl", "colour.mg1", "colour.mg2", "colour.mg4",  "colour.mg8",
                                              "disk.trd",    "pair.$c",    "pair.img",   "pictures.zip", "screen.$c",
                                              "screen0.scr", "screen1.scr", "tape.tap"};

}  // namespace

// The index finds and counts every kind of picture file and container as the whole read does:
// each alone, the two single screens that make a pair, all of them in a folder and as a list,
// paired and not, and files whose content or header says otherwise than their name.
TEST(OpenPictureIndex, FindsSkipsAndCountsAsTheWholeRead) {
  for (const std::string& sample : kAllSamples) EXPECT_TRUE(reference::IndexAgrees({Sample(sample)}, false)) << sample;
  EXPECT_TRUE(reference::IndexAgrees({Sample("screen0.scr"), Sample("screen1.scr")}, false));
  std::vector<std::string> all;
  for (const std::string& sample : kAllSamples) all.push_back(Sample(sample));
  for (const bool pair : {false, true}) {
    EXPECT_TRUE(reference::IndexAgrees(all, pair)) << pair;
    EXPECT_TRUE(reference::IndexAgrees({QM_SAMPLES_DIR}, pair)) << pair;
  }
  qmtest::TempFolder folder;
  Write(folder / "img.scr", SampleBytes("pair.img"));
  Write(folder / "mgh.mg2", SampleBytes("colour.mg8"));
  Write(folder / "scr.$c", SampleBytes("screen0.scr"));
  std::vector<std::uint8_t> badSum = SampleBytes("screen.$c");
  badSum[15] ^= 0xFF;
  Write(folder / "sum.$c", badSum);
  Write(folder / "short.img", std::vector<std::uint8_t>(100, 7));
  EXPECT_TRUE(reference::IndexAgrees({folder.path().string()}, false));
}

// A file changed after the list was opened is found bad when it is reached: its picture cannot be
// loaded, with a note naming it, and dropping it keeps the count true.
TEST(OpenPictureIndex, AFileFoundBadWhenReachedIsNamedAndDropped) {
  qmtest::TempFolder folder;
  Write(folder / "a.img", SampleBytes("pair.img"));
  Write(folder / "b.img", SampleBytes("pair.img"));
  Write(folder / "c.scr", SampleBytes("screen0.scr"));
  PictureList list = OpenPictureIndex({folder.path().string()}, false);
  ASSERT_EQ(Names(list).size(), 3u);
  Write(folder / "b.img", std::vector<std::uint8_t>(10, 1));
  std::filesystem::remove(folder / "c.scr");
  PicturePair picture;
  std::string note;
  EXPECT_TRUE(LoadPicture(list, 0, &picture, &note));
  EXPECT_FALSE(LoadPicture(list, 1, &picture, &note));
  EXPECT_EQ(note, folder / "b.img" + ": 10 bytes, not a 13824-byte two-screen .img; skipped");
  EXPECT_FALSE(LoadPicture(list, 2, &picture, &note));
  EXPECT_NE(note.find(folder / "c.scr" + ": cannot be read ("), std::string::npos) << note;
  DropPicture(list, 1);
  EXPECT_EQ(Names(list), (std::vector<std::string>{folder / "a.img", folder / "c.scr"}));
  EXPECT_EQ(list.sources.size(), 2u);
  EXPECT_EQ(list.sources[1].first.path, folder / "c.scr");
}
