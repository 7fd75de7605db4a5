#include "pictures/containers.h"

#include <gtest/gtest.h>

#include <zip.h>

#include "tools/samplegen/sample_formats.h"

namespace {

std::vector<std::uint8_t> Filled(std::size_t size, std::uint8_t value) { return std::vector<std::uint8_t>(size, value); }

struct Listed {
  std::string name;
  std::size_t size;
  std::uint8_t first;
  int position;
  bool operator==(const Listed&) const = default;
};

void PrintTo(const Listed& l, std::ostream* out) { *out << l.name << " " << l.size << " " << int{l.first} << " @" << l.position; }

std::vector<Listed> Entries(const ContainerContents& contents) {
  std::vector<Listed> listed;
  for (const ContainerEntry& e : contents.entries) {
    listed.push_back({e.name, e.bytes.size(), e.bytes.empty() ? std::uint8_t{0} : e.bytes[0], e.position});
  }
  return listed;
}

// Files of picture sizes, each filled with its own byte, and one of no picture's size.
const std::vector<NamedFile> kFiles = {
    {"one", Filled(6912, 1)}, {"notes", Filled(300, 2)}, {"two", Filled(13824, 3)}, {"three", Filled(19456, 4)}};
const std::vector<Listed> kListed = {{"one.C", 6912, 1, 0}, {"two.C", 13824, 3, 2}, {"three.C", 19456, 4, 3}};

TEST(ReadTrd, ListsTheCatalogueEntriesOfPictureSizes) {
  const ContainerContents contents = ReadTrd(TrdImage(kFiles));
  ASSERT_TRUE(contents.ok) << contents.problem;
  EXPECT_FALSE(contents.pairsScreens);
  EXPECT_EQ(Entries(contents), kListed);
  EXPECT_TRUE(contents.notes.empty());
}

TEST(ReadTrd, PassesOverDeletedEntriesAndStopsAtTheEnd) {
  std::vector<std::uint8_t> disk = TrdImage(kFiles);
  disk[0] = 0x01;       // "one" deleted
  disk[16 * 2] = 0x00;  // the catalogue ends before "two"
  EXPECT_TRUE(Entries(ReadTrd(disk)).empty());
}

TEST(ReadTrd, AnEntryPointingPastTheEndIsSkippedWithANote) {
  std::vector<std::uint8_t> disk = TrdImage(kFiles);
  disk.resize(16 * 256 * 3);  // tracks 0-2: "one" (track 1) is whole, "two" starts on track 2 and runs past
  disk[16 * 3 + 14] = 16;     // "three" claims sector 16 of a 16-sector track
  const ContainerContents contents = ReadTrd(disk);
  ASSERT_TRUE(contents.ok);
  EXPECT_EQ(Entries(contents), (std::vector<Listed>{kListed[0]}));
  ASSERT_EQ(contents.notes.size(), 2u);
  EXPECT_EQ(contents.notes[0], "two.C: the catalogue places its 13824 bytes at track 2, sector 13, outside the disk's 12288 bytes; skipped");
  EXPECT_EQ(contents.notes[1].rfind("three.C: the catalogue places its 19456 bytes at track ", 0), 0u) << contents.notes[1];
}

TEST(ReadTrd, RefusesWhatIsNoDisk) {
  EXPECT_EQ(ReadTrd(Filled(2279, 0)).problem, "2279 bytes, shorter than the catalogue track of a TR-DOS disk");
  std::vector<std::uint8_t> disk = TrdImage(kFiles);
  disk[0x8E7] = 0;
  EXPECT_EQ(ReadTrd(disk).problem, "no TR-DOS disk identifier (0x10 at offset 0x8E7)");
}

TEST(ReadScl, ListsTheEntriesOfPictureSizesInOrder) {
  const ContainerContents contents = ReadScl(SclArchive(kFiles));
  ASSERT_TRUE(contents.ok) << contents.problem;
  EXPECT_EQ(Entries(contents), kListed);
  EXPECT_TRUE(contents.notes.empty());
}

TEST(ReadScl, ABadChecksumIsANote) {
  std::vector<std::uint8_t> archive = SclArchive(kFiles);
  archive.back() ^= 1;
  const ContainerContents contents = ReadScl(archive);
  EXPECT_EQ(Entries(contents), kListed);
  EXPECT_EQ(contents.notes, std::vector<std::string>{"the archive's checksum does not match its bytes; read anyway"});
}

TEST(ReadScl, DataPastTheEndStopsTheListWithANote) {
  std::vector<std::uint8_t> archive = SclArchive(kFiles);
  archive.resize(9 + 14 * 4 + 27 * 256 + 2 * 256 + 100);  // "two" is cut short
  const ContainerContents contents = ReadScl(archive);
  ASSERT_TRUE(contents.ok);
  EXPECT_EQ(Entries(contents), (std::vector<Listed>{kListed[0]}));
  EXPECT_EQ(contents.notes, std::vector<std::string>{
                                "two.C: its 54 sectors at offset 7489 run past the archive's 7589 bytes or hold less "
                                "than its length; the rest of the archive is skipped"});
}

TEST(ReadScl, RefusesACatalogueRunningPastTheEnd) {
  std::vector<std::uint8_t> archive = SclArchive({});
  archive[8] = 255;
  EXPECT_EQ(ReadScl(archive).problem, "a catalogue of 255 entries runs past the archive's 13 bytes");
  EXPECT_EQ(ReadScl(Filled(9, 'S')).problem, "no SINCLAIR signature");
}

TEST(ReadTap, ScreensAtConsecutiveHeadersAreMarkedForPairing) {
  const ContainerContents contents = ReadTap(TapeFile(kFiles));
  ASSERT_TRUE(contents.ok) << contents.problem;
  EXPECT_TRUE(contents.pairsScreens);
  EXPECT_EQ(Entries(contents), (std::vector<Listed>{{"one", 6912, 1, 0}, {"two", 13824, 3, 2}, {"three", 19456, 4, 3}}));
  EXPECT_TRUE(contents.notes.empty());
}

TEST(ReadTap, BadChecksumsAreNotesAndACutBlockEndsTheTape) {
  std::vector<std::uint8_t> tape = TapeFile(kFiles);
  tape[2 + 19 + 2 + 100] ^= 0xFF;  // inside the data of "one"
  tape.resize(tape.size() - 1);    // "three" loses its checksum byte
  const ContainerContents contents = ReadTap(tape);
  ASSERT_TRUE(contents.ok);
  EXPECT_EQ(Entries(contents), (std::vector<Listed>{{"one", 6912, 1, 0}, {"two", 13824, 3, 2}}));
  ASSERT_EQ(contents.notes.size(), 2u);
  EXPECT_EQ(contents.notes[0], "one: block checksum does not match; read anyway");
  EXPECT_EQ(contents.notes[1].rfind("a block of 19458 bytes at offset ", 0), 0u) << contents.notes[1];
}

TEST(ReadTap, HeadersWithoutTheirBlockGiveNothing) {
  std::vector<std::uint8_t> tape = TapeFile({{"one", Filled(6912, 1)}});
  // A header block whose data block is missing, then the whole file again.
  std::vector<std::uint8_t> headerOnly(21 + tape.size());
  std::copy_n(tape.begin(), 21, headerOnly.begin());
  std::copy(tape.begin(), tape.end(), headerOnly.begin() + 21);
  const ContainerContents contents = ReadTap(headerOnly);
  EXPECT_EQ(Entries(contents), (std::vector<Listed>{{"one", 6912, 1, 1}}));
  EXPECT_EQ(ReadTap(std::vector<std::uint8_t>{0xFF, 0xFF, 0}).problem,
            "a block of 65535 bytes at offset 0 runs past the tape's 3 bytes");
}

TEST(ReadZip, ListsMembersOfPictureSizesAndContainers) {
  const std::vector<NamedFile> files = {{"a/one.scr", Filled(6912, 1)},
                                        {"readme.txt", Filled(300, 2)},
                                        {"noextension", Filled(13824, 3)},
                                        {"folder.trd", TrdImage({})},
                                        {"inner.zip", ZipFile({{"x.scr", Filled(6912, 5)}})}};
  const ContainerContents contents = ReadZip(ZipFile(files));
  ASSERT_TRUE(contents.ok) << contents.problem;
  EXPECT_EQ(Entries(contents), (std::vector<Listed>{{"a/one.scr", 6912, 1, 0}, {"noextension", 13824, 3, 2}, {"folder.trd", 655360, 0, 3}}));
  EXPECT_EQ(contents.notes, std::vector<std::string>{"inner.zip: a zip file inside a zip file is not opened"});
}

TEST(ReadZip, AMemberDeclaringMoreThanItsKindCanHoldIsNotUnpacked) {
  // 64 MiB of zeros pack into a few kilobytes: a zip bomb of one member.
  const ContainerContents contents = ReadZip(ZipFile({{"bomb.scr", Filled(64u << 20, 0)}, {"ok.scr", Filled(6912, 7)}}));
  EXPECT_EQ(Entries(contents), (std::vector<Listed>{{"ok.scr", 6912, 7, 1}}));
  EXPECT_EQ(contents.notes, std::vector<std::string>{
                                "bomb.scr: declares 67108864 bytes, more than the 147487 of the largest a .scr screen "
                                "(6144, 6912, 6913, 6976, 12288, 12289 or 12352 bytes); not unpacked"});
}

// Writes a smaller size over a member's sizes in its local header and the central directory.
void LieAboutSizes(std::vector<std::uint8_t>& zip, std::uint32_t size) {
  const auto put32 = [&](std::size_t at) {
    for (int i = 0; i < 4; ++i) zip[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
  };
  for (std::size_t at = 0; at + 46 <= zip.size(); ++at) {
    if (zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 3 && zip[at + 3] == 4) put32(at + 22);
    if (zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 1 && zip[at + 3] == 2) put32(at + 24);
  }
}

TEST(ReadZip, AMemberUnpackingToMoreThanItDeclaresIsStoppedAtTheBound) {
  std::vector<std::uint8_t> zip = ZipFile({{"liar.scr", Filled(8u << 20, 0)}});
  LieAboutSizes(zip, 6912);
  const ContainerContents contents = ReadZip(zip);
  EXPECT_TRUE(contents.entries.empty());
  ASSERT_EQ(contents.notes.size(), 1u);
  EXPECT_EQ(contents.notes[0].rfind("liar.scr: ", 0), 0u) << contents.notes[0];
}

TEST(ReadZip, APathLeavingTheFolderIsOnlyAName) {
  const ContainerContents contents = ReadZip(ZipFile({{"../../etc/evil.scr", Filled(6912, 9)}}));
  EXPECT_EQ(Entries(contents), (std::vector<Listed>{{"../../etc/evil.scr", 6912, 9, 0}}));
}

TEST(ReadZip, AThousandMembersAreRead) {
  std::vector<NamedFile> files;
  for (int i = 0; i < 1000; ++i) files.push_back({"s" + std::to_string(i) + ".scr", Filled(6912, static_cast<std::uint8_t>(i))});
  const ContainerContents contents = ReadZip(ZipFile(files));
  ASSERT_EQ(contents.entries.size(), 1000u);
  EXPECT_EQ(contents.entries[999].name, "s999.scr");
  EXPECT_EQ(contents.entries[999].bytes[0], 999 % 256);
}

TEST(ReadZip, MembersPastTheLimitAreNotLookedAt) {
  std::vector<NamedFile> files;
  for (std::size_t i = 0; i < kZipMostMembers + 3; ++i) files.push_back({"n" + std::to_string(i), Filled(1, 0)});
  const ContainerContents contents = ReadZip(ZipFile(files));
  EXPECT_EQ(contents.notes, std::vector<std::string>{"only the first 4096 of its 4099 members are looked at"});
}

TEST(ReadZip, RefusesWhatLibzipCannotOpen) {
  std::vector<std::uint8_t> zip = ZipFile({{"a.scr", Filled(6912, 1)}});
  zip.resize(zip.size() - 10);
  const ContainerContents contents = ReadZip(zip);
  EXPECT_FALSE(contents.ok);
  EXPECT_EQ(contents.problem.rfind("not a zip file libzip can read: ", 0), 0u) << contents.problem;
}

}  // namespace
