// Hostile picture files, disks, archives, tapes and zip files opened as the command line opens
// them, in process and through quillmesh-render FILE: each is listed or skipped with the note it
// deserves, nothing outside the bytes is read, nothing is written or unpacked to disk, and the
// whole case stays within a memory bound.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "pictures/picture_list.h"
#include "tests/pictures/reference_picture.h"
#include "tests/hostile/inputs.h"
#include "tests/support/process/subprocess.h"
#include "tools/samplegen/sample_formats.h"

namespace hostile {
namespace {

struct PictureRow {
  const char* name;
  const char* file;  // the name the file is opened under, inside the case's folder
  FileSetup (*setup)();  // made when the case runs, not when the table is listed
  std::size_t pictures;             // listed
  std::vector<std::string> notes;   // each must appear in one note
  long maxMiB = 160;
  const char* notThroughTheRenderTool = nullptr;  // why the render tool's case does not apply
};

// AddressSanitizer keeps up to 256 MiB of freed memory in quarantine and shadows the rest.
#ifdef QM_SANITIZED
constexpr long kSanitizerMiB = 320;
#else
constexpr long kSanitizerMiB = 0;
#endif

std::ostream& operator<<(std::ostream& out, const PictureRow& row) { return out << row.name; }

std::string Text(const FileBytes& bytes) { return {bytes.begin(), bytes.end()}; }
FileBytes Filled(std::size_t size, std::uint8_t value = 0) { return FileBytes(size, value); }

FileBytes Screen() {
  FileBytes bytes = Filled(6912, 0xAA);
  std::fill(bytes.begin() + 6144, bytes.end(), std::uint8_t{0x47});
  return bytes;
}

FileBytes Cut(FileBytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

FileBytes Patched(FileBytes bytes, std::size_t at, std::vector<std::uint8_t> with) {
  std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

MulticolourScreen Colour() {
  MulticolourScreen screen;
  screen.bitmap.fill(0x0F);
  screen.lineAttributes.fill(0x16);
  return screen;
}

FileBytes Mgh(int cellHeight) { return MghFile(cellHeight, Colour(), Colour()); }

FileBytes Zip(std::vector<NamedFile> files) { return ZipFile(files); }

FileBytes ThousandMemberZip() {
  std::vector<NamedFile> files;
  for (int i = 0; i < 1000; ++i) files.push_back({"s" + std::to_string(i) + ".scr", Screen()});
  return ZipFile(files);
}

FileBytes ThousandBlockTape() {
  FileBytes tape;
  const FileBytes one = TapeFile({{"s", Screen()}});
  for (int i = 0; i < 1000; ++i) tape.insert(tape.end(), one.begin(), one.begin() + 21);  // headers, no data
  const FileBytes screens = TapeFile({{"a", Screen()}, {"b", Screen()}});
  tape.insert(tape.end(), screens.begin(), screens.end());
  return tape;
}

// 255 catalogue entries of a screen's size, each claiming 27 sectors the archive lacks.
FileBytes SclOfGhosts() {
  FileBytes archive = SclArchive({});
  archive.resize(9 + 255 * 14, 0);
  archive[8] = 255;
  for (std::size_t i = 0; i < 255; ++i) archive = Patched(archive, 9 + 14 * i, {'g', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 'C', 0, 0x40, 0x00, 0x1B, 27});
  return archive;
}

// A disk whose 128 catalogue entries all point at the last sector, far past its end.
FileBytes TrdPointingPastTheEnd() {
  FileBytes disk = Cut(TrdImage({{"real", Screen()}}), 16 * 256 + 6912);
  for (std::size_t i = 1; i < 128; ++i) {
    disk = Patched(disk, 16 * i, {'f', 'a', 'r', ' ', ' ', ' ', ' ', ' ', 'C', 0, 0x40, 0x00, 0x1B, 27, 15, 159});
  }
  return disk;
}

// A member whose headers declare 6912 bytes but which unpacks to 8 MiB.
FileBytes ZipLyingAboutItsSize() {
  FileBytes zip = ZipFile({{"liar.scr", Filled(8u << 20)}});
  for (std::size_t at = 0; at + 46 <= zip.size(); ++at) {
    const bool local = zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 3 && zip[at + 3] == 4;
    const bool central = zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 1 && zip[at + 3] == 2;
    if (local) zip = Patched(zip, at + 22, {0x00, 0x1B, 0, 0});
    if (central) zip = Patched(zip, at + 24, {0x00, 0x1B, 0, 0});
  }
  return zip;
}

// Small disks whose 128 catalogue entries all name the one screen each holds: a zip of them
// once opened as 128 pictures a disk.
FileBytes ZipOfDisksWithOverlappingCatalogues(int disks) {
  std::vector<NamedFile> files;
  for (int d = 0; d < disks; ++d) {
    FileBytes disk = Cut(TrdImage({{"pic", Screen()}}), 16 * 256 + 6912);
    for (std::size_t i = 1; i < 128; ++i) std::copy_n(disk.begin(), 16, disk.begin() + static_cast<std::ptrdiff_t>(16 * i));
    files.push_back({"d" + std::to_string(d) + ".trd", disk});
  }
  return ZipFile(files);
}

// Disks of eight screens each, more of them than the list holds pictures.
FileBytes ZipOfFullDisks() {
  std::vector<NamedFile> screens;
  for (int i = 0; i < 8; ++i) screens.push_back({"s" + std::to_string(i), Screen()});
  const FileBytes disk = Cut(TrdImage(screens), 16 * 256 + 8 * 6912);
  std::vector<NamedFile> files;
  for (int d = 0; d < 600; ++d) files.push_back({"d" + std::to_string(d) + ".trd", disk});
  return ZipFile(files);
}

FileSetup Of(const FileBytes& bytes) { return Bytes(Text(bytes)); }

FileBytes Z80Of128K() { return Z80File(Screen(), Screen(), true, 0); }
constexpr std::size_t kZ80FirstBlock = 30 + 2 + 54;

// A version 1 .z80 whose packed 48 KiB never end: a quarter of a megabyte of runs.
FileBytes Z80EndlessRuns() {
  FileBytes file = Filled(30);
  file[6] = 1;
  file[12] = 0x20;
  for (int i = 0; i < 65536; ++i) file.insert(file.end(), {0xED, 0xED, 0xFF, 0x00});
  return file;
}

const std::vector<PictureRow> kRows = {
    {"ScreenTruncated", "t.scr", [] { return Of(Cut(Screen(), 6911)); }, 0, {"t.scr: 6911 bytes, not a .scr screen (6144, 6912, 6913, 6976, 12288, 12289 or 12352 bytes)"}},
    {"ScreenOversized", "o.scr", [] { return Of(Filled(1u << 20)); }, 0,
     {"o.scr: 1048576 bytes, larger than a .scr screen (6144, 6912, 6913, 6976, 12288, 12289 or 12352 bytes) can be"}},
    {"ScreenEmpty", "e.scr", [] { return Of({}); }, 0, {"e.scr: 0 bytes, not a .scr screen"}},
    {"ScreenEndlessDevice", "z.scr", [] { return LinkTo("/dev/zero"); }, 0, {"z.scr: more than 147487 bytes, larger than"}},
    {"ScreenNamedPipe", "p.scr", [] { return Fifo(); }, 0, {"p.scr: 0 bytes, not a .scr screen"}},
    {"ScreenPipeThatSendsNothing", "s.scr", [] { return SilentPipe(); }, 0,
     {"s.scr: cannot be read (", "nothing more came within 2000 ms, and it did not end"}},
    {"ScreenSymlinkLoop", "l.scr", [] { return SymlinkLoop(); }, 0, {"l.scr: cannot be read ("}},
    {"ScreenUnreadable", "u.scr", [] { return Unreadable(Text(Screen())); }, 0,
     {"u.scr: 6912 bytes, cannot be read (", "expected a .scr screen (6144, 6912, 6913, 6976, 12288, 12289 or 12352 bytes); skipped"}},
    {"ScreenFolderInItsPlace", "d.scr", [] { return Folder(); }, 0, {"d.scr: a folder without picture files"}, 160,
     "a lone folder is the render tool's folder of the designed pair"},
    {"HobetaTruncated", "t.$c", [] { return Of(Cut(HobetaFile("t", Screen()), 6928)); }, 0,
     {"t.$c: 6928 bytes, not a Hobeta file", "announces 6912 bytes, the file holds 6911"}},
    {"HobetaLyingLength", "l.$c", [] { return Of(Patched(HobetaFile("l", Screen()), 11, {0xFF, 0xFF})); }, 0,
     {"l.$c: 6929 bytes, not a Hobeta file", "announces 65535 bytes, not 6912 or 13824"}},
    {"HobetaBadChecksum", "c.$c", [] { return Of(Patched(HobetaFile("c", Screen()), 15, {0, 0})); }, 1,
     {"c.$c: Hobeta checksum 0x0000, expected"}},
    {"ImgTruncated", "t.img", [] { return Of(Filled(13823)); }, 0, {"t.img: 13823 bytes, not a 13824-byte two-screen .img"}},
    {"ImgOversized", "o.img", [] { return Of(Filled(147488)); }, 0,
     {"o.img: 147488 bytes, larger than a 13824-byte two-screen .img can be"}},
    {"MghTruncated", "t.mg1", [] { return Of(Cut(Mgh(1), 19455)); }, 0, {"MGH cell height 1 takes 19456 bytes, the file holds 19455"}},
    {"MghLyingCellHeight", "l.mg8", [] { return Of(Patched(Mgh(8), 4, {1})); }, 0,
     {"MGH cell height 1 takes 19456 bytes, the file holds 14080"}},
    {"MghUnknownCellHeight", "u.mg4", [] { return Of(Patched(Mgh(4), 4, {16})); }, 0, {"MGH cell height 16, expected 8, 4, 2 or 1"}},
    {"MghUnknownVersion", "v.mg2", [] { return Of(Patched(Mgh(2), 3, {2})); }, 0, {"MGH version 2, expected 1"}},
    {"MghBorderOutOfRange", "b.mg2", [] { return Of(Patched(Mgh(2), 5, {0xFF, 0x80})); }, 1, {}},
    {"ScrBetweenSizes", "b.scr", [] { return Of(Filled(6914)); }, 0,
     {"b.scr: 6914 bytes, not a .scr screen (6144, 6912, 6913, 6976, 12288, 12289 or 12352 bytes); skipped"}},
    {"MltTruncated", "t.mlt", [] { return Of(Filled(12287)); }, 0,
     {"t.mlt: 12287 bytes, not a 12288-byte .mlt multicolour picture: 12287 bytes where an .mlt has 12288"}},
    {"McOversized", "o.mc", [] { return Of(Filled(1u << 20)); }, 0,
     {"o.mc: 1048576 bytes, larger than a 12288-byte .mc multicolour picture can be"}},
    {"IflTruncated", "t.ifl", [] { return Of(Filled(9215)); }, 0, {"9215 bytes where an .ifl has 9216"}},
    {"Mc4Oversized", "o.mc4", [] { return Of(Filled(7681)); }, 0, {"7681 bytes where an .mc4 has 7680"}},
    {"AtrTruncated", "t.atr", [] { return Of(Filled(767)); }, 0, {"767 bytes where an attribute picture (.atr, .53c) has 768"}},
    {"HlrWithoutItsCode", "c.hlr", [] { return Of(Filled(1628, 0x76)); }, 0,
     {"c.hlr: 1628 bytes, not a 1628-byte .hlr attribute picture: no .hlr signature"}},
    {"HlrTruncated", "t.hlr", [] { return Of(Cut(HlrFile({}, Filled(768), Filled(768)), 1627)); }, 0,
     {"1627 bytes where an .hlr has 1628"}},
    {"StlOversized", "o.stl", [] { return Of(Filled(3073)); }, 0, {"3073 bytes where an .stl has 3072"}},
    {"SnaTruncated", "t.sna", [] { return Of(Cut(Sna128File(Screen(), Screen(), 0), 131102)); }, 0,
     {"131102 bytes where an .sna has 49179 (48K), 131103 or 147487 (128K)"}},
    {"SnaPortLyingAboutItsBank", "p.sna", [] { return Of(Patched(Sna128File(Screen(), Screen(), 0), 49181, {0x02})); }, 0,
     {"pages in bank 2, which takes 147487 bytes, the file holds 131103"}},
    {"SnaOversized", "o.sna", [] { return Of(Filled(147488)); }, 0, {"o.sna: 147488 bytes, larger than an .sna snapshot"}},
    {"Z80BlockPastTheEnd", "b.z80", [] { return Of(Cut(Z80Of128K(), kZ80FirstBlock + 3 + 100)); }, 0,
     {"page 3 announces 16384 bytes at offset 89, past the file's 189 bytes"}},
    {"Z80LyingExtraHeaderLength", "h.z80", [] { return Of(Patched(Z80Of128K(), 30, {0xFF, 0xFF})); }, 0,
     {"an extra .z80 header of 65535 bytes, expected 23, 54 or 55"}},
    {"Z80PageUnpackingPastSixteenKiB", "u.z80", [] { return Of(Z80PageOverrun()); }, 0,
     {"page 8: packed bytes that unpack past 16 KiB"}},
    {"Z80EndlessRuns", "r.z80", [] { return Of(Z80EndlessRuns()); }, 0, {"packed bytes that unpack past 48 KiB"}},
    {"Z80UnknownHardware", "w.z80", [] { return Of(Patched(Z80Of128K(), 34, {200})); }, 0,
     {"a .z80 of hardware type 200, not a Spectrum's"}},
    {"Z80Oversized", "o.z80", [] { return Of(Filled(1u << 20)); }, 0, {"o.z80: 1048576 bytes, larger than a .z80 snapshot can be"}},
    {"TricolourTruncated", "t.3", [] { return Of(Filled(18431)); }, 0, {"18431 bytes where a tricolour picture (.3, .rgb) has 18432"}},
    {"BscOversized", "o.bsc", [] { return Of(Filled(11137)); }, 0, {"11137 bytes where a .bsc has 11136"}},
    {"Bmc4Truncated", "t.bmc4", [] { return Of(Filled(11903)); }, 0, {"11903 bytes where a .bmc4 has 11904"}},
    {"HrgTruncated", "t.hrg", [] { return Of(Filled(24577)); }, 0, {"24577 bytes where an .hrg has 24578"}},
    {"BspStreamPastTheEnd", "e.bsp",
     [] { return Of(Cut(BspFile("t", "a", {Screen()}, {BorderArt(0)}), 6982 + 40)); }, 0,
     {"screen 0: the border stream from offset 6982 runs past the end of the file"}},
    {"BspRunPastItsLine", "r.bsp",
     [] {
       FileBytes file = BspFile("t", "a", {Screen()}, {});
       file[3] = 0x40;
       file.insert(file.end(), {0x0A, 0xFF});  // one run of 255 pixel pairs on a line of 192
       return Of(file);
     },
     0, {"a border run of 255 pixel pairs at offset 6982 passes the end of its line"}},
    {"BspLyingAboutItsScreens", "s.bsp", [] { return Of(Patched(BspFile("t", "a", {Screen()}, {}), 3, {0x80})); }, 0,
     {"its header announces two screens from offset 70, past the file's 6982 bytes"}},
    {"BspStreamOffsetPastTheEnd", "f.bsp",
     [] { return Of(Patched(BspFile("t", "a", {Screen(), Screen()}, {BorderArt(0), BorderArt(1)}), 70, {0xFF, 0xFF})); }, 0,
     {"screen 1: the border stream from offset 65535 runs past the end of the file"}},
    {"ChrLyingCellCount", "c.ch$", [] { return Of(Patched(ChrFile(4, 3, 1), 4, {0xFF, 0xFF})); }, 0,
     {"a .ch$ of 255 × 255 cells of 9 bytes takes 585232 bytes, the file holds 115"}},
    {"ChrNoCells", "z.ch$", [] { return Of(Patched(ChrFile(4, 3, 2), 5, {0})); }, 0, {"a .ch$ of 4 × 0 cells"}},
    {"ChrOddCellSize", "o.ch$", [] { return Of(Patched(ChrFile(4, 3, 1), 6, {10})); }, 0,
     {"a .ch$ of 10 bytes a cell, expected 9 or 18"}},
    {"HiResScreenBetweenSizes", "h.scr", [] { return Of(Filled(12290)); }, 0, {"h.scr: 12290 bytes, not a .scr screen"}},
    {"ContainersOfTheNewKinds", "k.zip",
     [] {
       return Of(Zip({{"a.mlt", Filled(12288, 0x38)}, {"b.sna", Sna128File(Screen(), Screen(), 0x10)},
                      {"c.z80", Z80Of128K()}, {"d.bin", Filled(768, 0x0F)},
                      {"e.tap", TapeFile({{"hc", Filled(12288, 0x47)}, {"atr", Filled(768, 0x47)}})}}));
     },
     5, {}},
    {"TrdCatalogueOnly", "c.trd", [] { return Of(Cut(TrdImage({{"pic", Screen()}}), 9 * 256)); }, 0,
     {"outside the disk's 2304 bytes; skipped", "c.trd: 2304 bytes, a TR-DOS disk image without a picture in it"}},
    {"TrdTruncated", "t.trd", [] { return Of(Filled(2000)); }, 0, {"t.trd: 2000 bytes, not a TR-DOS disk image: 2000 bytes, shorter"}},
    {"TrdCataloguePastTheEnd", "f.trd", [] { return Of(TrdPointingPastTheEnd()); }, 1,
     {"f.trd: far.C: the catalogue places its 6912 bytes at track 159"}},
    {"TrdOversized", "o.trd", [] { return Of(Filled((1u << 20) + 1)); }, 0,
     {"o.trd: 1048577 bytes, larger than a TR-DOS disk image can be"}},
    {"SclCataloguePastTheEnd", "c.scl", [] { return Of(Patched(SclArchive({}), 8, {200})); }, 0, {"a catalogue of 200 entries runs past"}},
    {"SclGhostEntries", "g.scl", [] { return Of(SclOfGhosts()); }, 0, {"g.scl: g.C: its 27 sectors at offset 3579 run past"}},
    {"TapBlockPastTheEnd", "b.tap", [] { return Of(Cut(TapeFile({{"s", Screen()}}), 21 + 100)); }, 0,
     {"a block of 6914 bytes at offset 21 runs past"}},
    {"TapLyingHeaderLength", "l.tap", [] { return Of(Patched(TapeFile({{"s", Screen()}}), 2 + 12, {0x01, 0x1B})); }, 0,
     {"l.tap: s: header checksum does not match", "l.tap: 6937 bytes, a tape without a picture in it"}},
    {"TapThousandHeaders", "k.tap", [] { return Of(ThousandBlockTape()); }, 1, {}},
    {"ZipBomb", "bomb.zip", [] { return Of(Zip({{"bomb.scr", Filled(64u << 20)}})); }, 0,
     {"bomb.zip: bomb.scr: declares 67108864 bytes, more than the 147487", "not unpacked"}, 240},
    {"ZipMemberUnpackingPastItsSize", "liar.zip", [] { return Of(ZipLyingAboutItsSize()); }, 0, {"liar.zip: liar.scr: "}},
    {"ZipPathTraversal", "t.zip", [] { return Of(Zip({{"../escaped.scr", Screen()}, {"/escaped.img", Filled(13824)}})); }, 2, {}},
    {"ZipThousandMembers", "k.zip", [] { return Of(ThousandMemberZip()); }, 1000, {}, 160,
     "a thousand pictures are a thousand sets of PNG files, which measure the writing, not the reading"},
    {"ZipOfDisksWithOverlappingCatalogues", "o.zip", [] { return Of(ZipOfDisksWithOverlappingCatalogues(200)); }, 200,
     {"o.zip:d0.trd: its catalogue lists more pictures than its 11008 bytes can hold (at most 1); the rest are not read",
      "o.zip:d199.trd: its catalogue lists more"}},
    {"ZipOfMoreDisksThanTheListHolds", "f.zip", [] { return Of(ZipOfFullDisks()); }, kMostPictures,
     {"f.zip: stopped after", "the list holds the most pictures it may (4096), the last of them ",
      "f.zip:d511.trd:s7.C; the rest is not opened"},
     // The list's 4096 pictures while the zip's 32 MiB are still unpacked.
     200, "four thousand pictures are four thousand sets of PNG files, which measure the writing, not the reading"},
    {"ZipInsideZip", "n.zip", [] { return Of(Zip({{"inner.zip", Zip({{"a.scr", Screen()}})}})); }, 0,
     {"n.zip: inner.zip: a zip file inside a zip file is not opened"}},
    {"ZipTruncated", "c.zip", [] { return Of(Cut(Zip({{"a.scr", Screen()}}), 60)); }, 0,
     {"c.zip: 60 bytes, not a zip file: not a zip file libzip can read"}},
    {"ZipGarbage", "g.zip", [] { return Of(Filled(5000, 0x50)); }, 0, {"g.zip: 5000 bytes, not a zip file"}},
    {"ControlCharactersInAMemberName", "m.zip", [] { return Of(Zip({{"\x1b]0;pwned\x07.scr", Cut(Screen(), 100)}})); }, 0,
     // A name not flagged as UTF-8 is code page 437, where these bytes are arrows and bullets.
     {"m.zip:\u2190]0;pwned\u2022.scr: 100 bytes"}},
};

class HostilePictures : public ::testing::TestWithParam<PictureRow> {};

long PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

TEST_P(HostilePictures, ListedOrSkippedWithItsNote) {
  const PictureRow& row = GetParam();
  if (NeedsPermissions(row.setup()) && geteuid() == 0) GTEST_SKIP() << "permissions mean nothing to root; see the render tool's case";
  // The file sits one folder down, so that a member name climbing out would land in view.
  Scratch scratch;
  const std::filesystem::path inner = scratch.path() / "in";
  std::filesystem::create_directory(inner);
  const std::string path = (inner / row.file).string();
  Make(path, row.setup());
  const auto before = Snapshot(scratch.path());
  const auto innerBefore = Snapshot(inner);
  const PictureList list = OpenPictureFiles({path}, false);
  EXPECT_EQ(list.pictures.size(), row.pictures);
  std::string all;
  for (const std::string& note : list.notes) all += note + "\n";
  for (const std::string& expected : row.notes) EXPECT_NE(all.find(expected), std::string::npos) << expected << "\nin:\n" << all;
  for (const std::string& note : list.notes) {
    EXPECT_EQ(note.find_first_of("\n\r\x1b\x07"), std::string::npos) << note;
  }
  for (const PicturePair& pair : list.pictures) {
    EXPECT_TRUE(pair.screens.size() == 2 || pair.screens.size() == 3) << pair.name;
    for (const ScreenPlanes& screen : pair.screens) {
      EXPECT_TRUE(PlanesFit(screen, pair.canvas)) << pair.name;
      EXPECT_GE(screen.border, -1);
      EXPECT_LE(screen.border, 7);
    }
  }
  EXPECT_EQ(Snapshot(scratch.path()), before);
  EXPECT_EQ(Snapshot(inner), innerBefore);
  EXPECT_LE(PeakMiB(), row.maxMiB + kSanitizerMiB);

  // The index finds, skips and counts it as the whole read does: alone, and among good files in
  // a folder, with and without pairing. Where the whole read is full, the index, which keeps no
  // screens, holds more.
  if (row.pictures == kMostPictures) {
    EXPECT_GT(OpenPictureIndex({path}, false).pictures.size(), kMostPictures);
    return;
  }
  EXPECT_TRUE(reference::IndexAgrees({path}, false));
  Make((inner / "a.scr").string(), Of(Screen()));
  Make((inner / "z.scr").string(), Of(Screen()));
  for (const bool pair : {false, true}) EXPECT_TRUE(reference::IndexAgrees({inner.string()}, pair)) << pair;
}

// The render tool prints each note on stderr and renders what the list holds: status 1 and
// nothing written for a file without a picture, the pictures' files otherwise.
TEST_P(HostilePictures, ThroughTheRenderTool) {
  const PictureRow& row = GetParam();
  if (row.notThroughTheRenderTool != nullptr) GTEST_SKIP() << row.notThroughTheRenderTool;
  Scratch scratch, output, program;
  const std::filesystem::path inner = scratch.path() / "in";
  std::filesystem::create_directory(inner);
  const std::string path = (inner / row.file).string();
  Make(path, row.setup());
  const auto before = Snapshot(scratch.path());
  // Permissions mean nothing to root, so those cases run as an ordinary user, from a copy of the
  // program that user may run.
  qmtest::RunOptions run;
  run.asNobody = qmtest::RunningAsRoot() && NeedsPermissions(row.setup());
  std::filesystem::path executable = QM_RENDER_PROGRAM;
  if (run.asNobody) {
    std::filesystem::copy_file(executable, program.path() / "quillmesh-render");
    executable = program.path() / "quillmesh-render";
    std::filesystem::permissions(executable, std::filesystem::perms::all);
    std::filesystem::permissions(output.path(), std::filesystem::perms::all);
  }
  run.arguments = {executable.string(), "--pictures", "--output", (output.path() / "out").string(), path};
  run.deadline = std::chrono::seconds(120);
  const qmtest::RunOutcome outcome = qmtest::RunToEnd(run);
  const std::string described = outcome.Describe();
  std::printf("[ memory   ] %s: peak %ld MiB\n", row.name, outcome.maxRssKiB / 1024);
  ASSERT_FALSE(outcome.Crashed()) << described;
  EXPECT_EQ(outcome.status, row.pictures == 0 ? 1 : 0) << described;
  for (const std::string& expected : row.notes) {
    EXPECT_NE(outcome.err.find("note: " + path.substr(0, path.size() - std::string(row.file).size())),
              std::string::npos) << described;
    EXPECT_NE(outcome.err.find(expected), std::string::npos) << expected << "\nin:\n" << described;
  }
  EXPECT_EQ(outcome.err.find_first_of("\x1b\x07"), std::string::npos) << described;
  EXPECT_LE(outcome.maxRssKiB / 1024, row.maxMiB + 64 + kSanitizerMiB) << described;
  EXPECT_EQ(Snapshot(scratch.path()), before);
  const std::vector<std::string> written = EntryNames(output.path());
  if (row.pictures == 0) {
    EXPECT_TRUE(written.empty()) << written.size() << " files written";
  } else {
    EXPECT_GE(written.size(), row.pictures) << described;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HostilePictures, ::testing::ValuesIn(kRows),
                         [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace hostile
