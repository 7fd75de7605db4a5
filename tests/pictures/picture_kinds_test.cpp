// The pictures of a 256 × 192 canvas beyond the plain screen, opened from the samples the build
// made and from files built here, each screen held pixel for pixel to the file's bytes read by
// the reference; the parsers' refusals with their reasons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictures/picture_formats.h"
#include "pictures/picture_list.h"
#include "tests/pictures/reference_picture.h"
#include "tools/samplegen/sample_formats.h"

namespace {

using reference::Layout;

struct KindCase {
  const char* file;
  Layout layout;
  std::vector<int> screens;  // the file's screens in the order the picture shows them
  std::size_t listed;        // screens in the list's picture: a one-screen file is a pair with itself
};

std::ostream& operator<<(std::ostream& out, const KindCase& c) { return out << c.file; }

class Kinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(Kinds, EveryScreenShowsTheFilesPixels) {
  const KindCase& c = GetParam();
  const std::string path = std::string(QM_SAMPLES_DIR) + c.file;
  const reference::Bytes bytes = reference::ReadWhole(path);
  const PictureList list = OpenPictureFiles({path}, false);
  ASSERT_EQ(list.pictures.size(), 1u);
  EXPECT_TRUE(list.notes.empty()) << list.notes.front();
  std::vector<reference::Source> sources;
  for (const int screen : c.screens) sources.push_back({c.layout, &bytes, screen});
  if (sources.size() == 1) sources.push_back(sources[0]);
  EXPECT_TRUE(reference::ScreensShow(list.pictures[0], sources));
  // By content alone the bytes give the same pictures, but where a size is shared by two kinds.
  if (KindByContent(bytes) == KindByName(c.file)) {
    EXPECT_TRUE(reference::ScreensShow(OpenPictureBytes("unnamed", bytes).pictures.at(0), sources));
  }
}

const KindCase kKindCases[] = {
    {"bitmap.scr", Layout::Bitmap, {0}, 2},
    {"extra.scr", Layout::Screen, {0}, 2},
    {"ulaplus.scr", Layout::UlaPlus, {0}, 2},
    {"hicolour.scr", Layout::HiColour, {0}, 2},
    {"ulaplus-hicolour.scr", Layout::UlaPlusHiColour, {0}, 2},
    {"colour.mlt", Layout::Mlt, {0}, 2},
    {"colour.mc", Layout::Mc, {0}, 2},
    {"colour.ifl", Layout::Ifl, {0}, 2},
    {"colour.mc4", Layout::Mc4, {0}, 2},
    {"attributes.atr", Layout::Attributes, {0}, 2},
    {"attributes.53c", Layout::Attributes, {0}, 2},
    {"pair.hlr", Layout::Hlr, {0, 1}, 2},
    {"blocks.stl", Layout::Stl, {0, 1}, 2},
    {"snapshot48.sna", Layout::Sna, {0}, 2},
    // Port 0x18: the machine showed bank 7, which comes first.
    {"snapshot128.sna", Layout::Sna, {1, 0}, 2},
    {"snapshot48.z80", Layout::Z80, {0}, 2},
    {"snapshot128.z80", Layout::Z80, {0, 1}, 2},
};

INSTANTIATE_TEST_SUITE_P(Samples, Kinds, ::testing::ValuesIn(kKindCases));

struct CanvasCase {
  const char* file;
  Layout layout;
  std::vector<int> screens;
  const char* title;
};

std::ostream& operator<<(std::ostream& out, const CanvasCase& c) { return out << c.file; }

class Canvases : public ::testing::TestWithParam<CanvasCase> {};

TEST_P(Canvases, EveryScreenShowsTheFilesPixelsOnItsCanvas) {
  const CanvasCase& c = GetParam();
  const std::string path = std::string(QM_SAMPLES_DIR) + c.file;
  const reference::Bytes bytes = reference::ReadWhole(path);
  const PictureList list = OpenPictureFiles({path}, false);
  ASSERT_EQ(list.pictures.size(), 1u);
  EXPECT_TRUE(list.notes.empty()) << list.notes.front();
  std::vector<int> screens = c.screens;
  if (screens.size() == 1) screens.push_back(screens[0]);
  EXPECT_TRUE(reference::CanvasShows(list.pictures[0], c.layout, bytes, screens));
  EXPECT_EQ(list.pictures[0].title, c.title);
  if (KindByContent(bytes) == KindByName(c.file)) {
    EXPECT_TRUE(reference::CanvasShows(OpenPictureBytes("unnamed", bytes).pictures.at(0), c.layout, bytes, screens));
  }
}

const CanvasCase kCanvasCases[] = {
    {"tricolour.3", Layout::Tricolour, {0, 1, 2}, ""},
    {"tricolour.rgb", Layout::Tricolour, {0, 1, 2}, ""},
    {"border.bsc", Layout::Bsc, {0}, ""},
    {"border.bmc4", Layout::Bmc4, {0}, ""},
    {"border.bsp", Layout::Bsp, {0, 1}, "Sample border by Quillmesh"},
    {"plain.bsp", Layout::Bsp, {0}, "Sample"},
    {"hires.scr", Layout::HiRes, {0}, ""},
    {"hires.hrg", Layout::Hrg, {0, 1}, ""},
    {"cells.ch$", Layout::Chr, {0, 1}, ""},
};

INSTANTIATE_TEST_SUITE_P(Samples, Canvases, ::testing::ValuesIn(kCanvasCases));

FileBytes Noise(std::size_t size, std::uint32_t seed) {
  FileBytes bytes(size);
  for (std::uint8_t& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(seed >> 16);
  }
  return bytes;
}

// Every bank the 128K .sna can page in, the doubled file of bank 2 or 5 included; port bit 3 off.
TEST(ParseSna, BankSevenIsFoundWhicheverBankIsPagedIn) {
  const FileBytes screen5 = Noise(6912, 5), screen7 = Noise(6912, 7);
  for (std::uint8_t paged = 0; paged < 8; ++paged) {
    const FileBytes file = Sna128File(screen5, screen7, paged);
    EXPECT_EQ(file.size(), paged == 2 || paged == 5 ? 147487u : 131103u);
    const ParsedPicture parsed = ParseSna(file);
    ASSERT_TRUE(parsed.ok) << int{paged} << ": " << parsed.problem;
    ASSERT_EQ(parsed.screens.size(), 2u);
    if (paged == 5) continue;  // bank 5 paged in: the file holds it twice, both of screen5
    EXPECT_TRUE(std::equal(screen5.begin(), screen5.begin() + 6144, parsed.screens[0].bitmap.begin())) << int{paged};
    EXPECT_TRUE(std::equal(screen7.begin(), screen7.begin() + 6144, parsed.screens[1].bitmap.begin())) << int{paged};
    EXPECT_TRUE(std::equal(screen7.begin() + 6144, screen7.end(), parsed.screens[1].attributes.begin())) << int{paged};
  }
}

TEST(ParseZ80, VersionOneIsOneScreenPackedOrNot) {
  const FileBytes screen = Noise(6912, 3);
  FileBytes memory(49152, 0);
  std::copy(screen.begin(), screen.end(), memory.begin());
  FileBytes stored(30, 0);
  stored[6] = 0x00, stored[7] = 0x80;  // a PC: version 1
  FileBytes packed = stored;
  stored.insert(stored.end(), memory.begin(), memory.end());
  packed[12] = 0x20;
  const FileBytes body = PackZ80Page(memory);
  packed.insert(packed.end(), body.begin(), body.end());
  packed.insert(packed.end(), {0x00, 0xED, 0xED, 0x00});
  for (const FileBytes* file : {&stored, &packed}) {
    const ParsedPicture parsed = ParseZ80(*file);
    ASSERT_TRUE(parsed.ok) << parsed.problem;
    ASSERT_EQ(parsed.screens.size(), 1u);
    EXPECT_TRUE(std::equal(screen.begin(), screen.begin() + 6144, parsed.screens[0].bitmap.begin()));
    EXPECT_TRUE(std::equal(screen.begin() + 6144, screen.end(), parsed.screens[0].attributes.begin()));
  }
}

TEST(ParseZ80, PortBitThreeShowsBankSevenFirst) {
  const FileBytes screen5 = Noise(6912, 1), screen7 = Noise(6912, 2);
  const ParsedPicture parsed = ParseZ80(Z80File(screen5, screen7, true, 0x08));
  ASSERT_TRUE(parsed.ok) << parsed.problem;
  ASSERT_EQ(parsed.screens.size(), 2u);
  EXPECT_TRUE(std::equal(screen7.begin(), screen7.begin() + 6144, parsed.screens[0].bitmap.begin()));
  EXPECT_TRUE(std::equal(screen5.begin(), screen5.begin() + 6144, parsed.screens[1].bitmap.begin()));
}

FileBytes Patched(FileBytes bytes, std::size_t at, std::vector<std::uint8_t> with) {
  std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

// The first page block of a 128K .z80 as the sample generator writes it: page 3, packed.
constexpr std::size_t kFirstBlock = 30 + 2 + 54;

FileBytes Z80128() { return Z80File(Noise(6912, 1), Noise(6912, 2), true, 0); }

struct RefusalCase {
  const char* name;
  ParsedPicture (*parse)(std::span<const std::uint8_t>);
  FileBytes (*bytes)();
  const char* problem;
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c) { return out << c.name; }

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, SayWhy) {
  const ParsedPicture parsed = GetParam().parse(GetParam().bytes());
  EXPECT_FALSE(parsed.ok);
  EXPECT_TRUE(parsed.screens.empty());
  EXPECT_EQ(parsed.problem, GetParam().problem);
}

const RefusalCase kRefusalCases[] = {
    {"mlt_short", ParseMlt, [] { return FileBytes(12287); }, "12287 bytes where an .mlt has 12288"},
    {"ifl_long", ParseIfl, [] { return FileBytes(9217); }, "9217 bytes where an .ifl has 9216"},
    {"mc4_short", ParseMc4, [] { return FileBytes(7679); }, "7679 bytes where an .mc4 has 7680"},
    {"atr_long", ParseAttributes, [] { return FileBytes(769); }, "769 bytes where an attribute picture (.atr, .53c) has 768"},
    {"stl_short", ParseStl, [] { return FileBytes(3071); }, "3071 bytes where an .stl has 3072"},
    {"hlr_without_its_code", ParseHlr, [] { return FileBytes(1628); }, "no .hlr signature (76 AF D3 FE 21 00 58) at its start"},
    {"sna_between_sizes", ParseSna, [] { return FileBytes(49180); },
     "49180 bytes where an .sna has 49179 (48K), 131103 or 147487 (128K)"},
    {"sna_port_lying_about_the_paged_bank", ParseSna,
     [] { return Patched(Sna128File(Noise(6912, 1), Noise(6912, 2), 0), 49181, {0x05}); },
     "its port 0x7FFD byte pages in bank 5, which takes 147487 bytes, the file holds 131103"},
    {"z80_header_cut", ParseZ80, [] { return FileBytes(29); }, "29 bytes, shorter than a .z80 header"},
    {"z80_extra_header_of_another_length", ParseZ80, [] { return Patched(Z80128(), 30, {24, 0}); },
     "an extra .z80 header of 24 bytes, expected 23, 54 or 55 and within the file"},
    {"z80_unknown_hardware", ParseZ80, [] { return Patched(Z80128(), 34, {11}); }, "a .z80 of hardware type 11, not a Spectrum's"},
    {"z80_block_past_the_end", ParseZ80,
     [] {
       FileBytes file = Z80128();
       file.resize(kFirstBlock + 3 + 100);
       return file;
     },
     "page 3 announces 16384 bytes at offset 89, past the file's 189 bytes"},
    {"z80_page_unpacking_past_16_kib", ParseZ80, Z80PageOverrun, "page 8: packed bytes that unpack past 16 KiB"},
    {"z80_run_cut_off", ParseZ80,
     [] {
       FileBytes file = Z80128();
       file.resize(kFirstBlock);
       file.insert(file.end(), {2, 0, 8, 0xED, 0xED});
       return file;
     },
     "page 8: a run cut off at the end of a page's packed bytes"},
    {"z80_without_its_screen", ParseZ80,
     [] {
       FileBytes file = Z80128();
       file.resize(kFirstBlock);
       return file;
     },
     "no page 8 (the screen's memory) in the file"},
    {"z80_version_one_unpacking_past_48_kib", ParseZ80,
     [] {
       FileBytes file(30, 0);
       file[6] = 1;
       file[12] = 0x20;
       for (int i = 0; i < 193; ++i) file.insert(file.end(), {0xED, 0xED, 0xFF, 0x00});
       return file;
     },
     "packed bytes that unpack past 48 KiB"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Refusals, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
