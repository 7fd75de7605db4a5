#include "tools/samplegen/sample_formats.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "tools/samplegen/sample_pair.h"

namespace {

constexpr std::size_t kSectorBytes = 256;
constexpr std::size_t kTrdTracks = 160;
constexpr std::size_t kSectorsPerTrack = 16;
constexpr std::uint16_t kScreenStart = 16384;
constexpr time_t kZipTime = 1767225600;  // 2026-01-01

void Put16(FileBytes& bytes, std::size_t at, std::size_t value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Name, padded with spaces to width, as a TR-DOS or tape header keeps it.
void PutName(FileBytes& bytes, std::size_t at, std::string_view name, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(i < name.size() ? name[i] : ' ');
}

std::size_t Sectors(std::size_t length) { return (length + kSectorBytes - 1) / kSectorBytes; }

// The 14 bytes a TR-DOS catalogue entry and an SCL entry share.
void PutCatalogueEntry(FileBytes& bytes, std::size_t at, const NamedFile& file) {
  PutName(bytes, at, file.name, 8);
  bytes[at + 8] = 'C';
  Put16(bytes, at + 9, file.bytes.size() == 6912 ? kScreenStart : 32768);
  Put16(bytes, at + 11, file.bytes.size());
  bytes[at + 13] = static_cast<std::uint8_t>(Sectors(file.bytes.size()));
}

void AppendTapeBlock(FileBytes& tape, std::uint8_t flag, std::span<const std::uint8_t> data) {
  const std::size_t at = tape.size();
  tape.resize(at + 2 + 1 + data.size() + 1);
  Put16(tape, at, data.size() + 2);
  tape[at + 2] = flag;
  std::copy(data.begin(), data.end(), tape.begin() + static_cast<std::ptrdiff_t>(at + 3));
  std::uint8_t parity = flag;
  for (const std::uint8_t byte : data) parity ^= byte;
  tape.back() = parity;
}

MulticolourScreen FromScreen(const ScreenImage& image) {
  MulticolourScreen screen;
  std::copy_n(image.bytes.begin() + kScreenBitmapOffset, 6144, screen.bitmap.begin());
  for (int y = 0; y < 192; ++y) {
    for (int c = 0; c < 32; ++c) screen.lineAttributes[static_cast<std::size_t>(32 * y + c)] = image.bytes[AttributeOffset(y, c)];
  }
  return screen;
}

// Cells whose paper steps through the colours line by line: the finer the cells, the more of
// the steps show.
MulticolourScreen Rainbow(const ScreenImage& image, int shift, int border) {
  MulticolourScreen screen = FromScreen(image);
  for (int y = 0; y < 192; ++y) {
    for (int c = 0; c < 32; ++c) {
      const int paper = (y / 2 + c + shift) & 7;
      const int bright = (y / 16) & 1;
      screen.lineAttributes[static_cast<std::size_t>(32 * y + c)] =
          static_cast<std::uint8_t>(bright << 6 | paper << 3 | (7 - paper));
    }
  }
  screen.border = border;
  return screen;
}

}  // namespace

FileBytes ScreenBytes(const ScreenImage& image) {
  return FileBytes(image.bytes.begin() + kScreenBitmapOffset, image.bytes.end());
}

FileBytes HobetaFile(std::string_view name, std::span<const std::uint8_t> data) {
  const auto header = HobetaHeader(name, 'C', kScreenStart, static_cast<std::uint16_t>(data.size()));
  FileBytes bytes(header.size() + data.size());
  std::copy(header.begin(), header.end(), bytes.begin());
  std::copy(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(header.size()));
  return bytes;
}

FileBytes MghFile(int cellHeight, const MulticolourScreen& screen0, const MulticolourScreen& screen1) {
  FileBytes bytes(256, 0);
  std::memcpy(bytes.data(), "MGH", 3);
  bytes[3] = 1;
  bytes[4] = static_cast<std::uint8_t>(cellHeight);
  bytes[5] = static_cast<std::uint8_t>(screen0.border);
  bytes[6] = static_cast<std::uint8_t>(screen1.border);
  const MulticolourScreen* screens[2] = {&screen0, &screen1};
  for (const MulticolourScreen* screen : screens) bytes.insert(bytes.end(), screen->bitmap.begin(), screen->bitmap.end());
  const auto attribute = [](const MulticolourScreen& screen, int y, int c) {
    return screen.lineAttributes[static_cast<std::size_t>(32 * y + c)];
  };
  if (cellHeight == 1) {
    for (const MulticolourScreen* screen : screens) {
      for (int y = 0; y < 192; ++y) {
        for (int c = 8; c < 24; ++c) bytes.push_back(attribute(*screen, y, c));
      }
    }
    for (const MulticolourScreen* screen : screens) {
      for (int band = 0; band < 24; ++band) {
        for (int c = 0; c < 8; ++c) bytes.push_back(attribute(*screen, 8 * band, c));
        for (int c = 24; c < 32; ++c) bytes.push_back(attribute(*screen, 8 * band, c));
      }
    }
    return bytes;
  }
  for (const MulticolourScreen* screen : screens) {
    for (int y = 0; y < 192; y += cellHeight) {
      for (int c = 0; c < 32; ++c) bytes.push_back(attribute(*screen, y, c));
    }
  }
  return bytes;
}

FileBytes MulticolourFile(const MulticolourScreen& screen, int cellHeight, bool linearBitmap) {
  FileBytes bytes(screen.bitmap.begin(), screen.bitmap.end());
  if (linearBitmap) {
    for (int y = 0; y < 192; ++y) {
      const std::size_t from = BitmapOffset(y, 0) - kScreenBitmapOffset;
      std::copy_n(screen.bitmap.begin() + static_cast<std::ptrdiff_t>(from), 32, bytes.begin() + 32 * y);
    }
  }
  for (int y = 0; y < 192; y += cellHeight) {
    const auto row = screen.lineAttributes.begin() + 32 * y;
    bytes.insert(bytes.end(), row, row + 32);
  }
  return bytes;
}

FileBytes HiColourFile(const MulticolourScreen& screen) {
  FileBytes bytes(screen.bitmap.begin(), screen.bitmap.end());
  bytes.resize(12288);
  for (int y = 0; y < 192; ++y) {
    const std::size_t at = 6144 + BitmapOffset(y, 0) - kScreenBitmapOffset;
    std::copy_n(screen.lineAttributes.begin() + 32 * y, 32, bytes.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return bytes;
}

FileBytes HlrFile(const std::array<std::uint8_t, 8>& pattern, std::span<const std::uint8_t> attributes0,
                  std::span<const std::uint8_t> attributes1) {
  FileBytes bytes(1628, 0);
  const std::uint8_t start[] = {0x76, 0xAF, 0xD3, 0xFE, 0x21, 0x00, 0x58};
  std::copy(std::begin(start), std::end(start), bytes.begin());
  std::copy(pattern.begin(), pattern.end(), bytes.begin() + 84);
  std::copy_n(attributes0.begin(), 768, bytes.begin() + 92);
  std::copy_n(attributes1.begin(), 768, bytes.begin() + 860);
  return bytes;
}

FileBytes StlFile() {
  FileBytes bytes(3072);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::size_t row = i / 64, column = i % 64 / 4 * 2 + i % 2, screen = i / 2 % 2;
    const std::size_t left = (row / 6 + column + screen) & 7, right = (column / 2 + row + 3 * screen) & 7;
    bytes[i] = static_cast<std::uint8_t>((row / 24) << 6 | left << 3 | right);
  }
  return bytes;
}

namespace {

constexpr std::size_t kBank = 16384;

// A bank whose first bytes are the screen, the rest a pattern that packs.
FileBytes Bank(std::span<const std::uint8_t> screen, std::uint8_t fill) {
  FileBytes bank(kBank, fill);
  std::copy_n(screen.begin(), std::min<std::size_t>(screen.size(), 6912), bank.begin());
  for (std::size_t i = 6912; i < kBank; i += 97) bank[i] = 0xED;
  return bank;
}

void Append(FileBytes& bytes, std::span<const std::uint8_t> more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

}  // namespace

FileBytes Sna48File(std::span<const std::uint8_t> screen) {
  FileBytes bytes(27, 0);
  bytes[26] = 2;  // border
  Append(bytes, Bank(screen, 0));
  bytes.resize(49179, 0);
  return bytes;
}

FileBytes Sna128File(std::span<const std::uint8_t> screen5, std::span<const std::uint8_t> screen7, std::uint8_t port) {
  const std::size_t paged = port & 7;
  const auto bank = [&](std::size_t number) {
    if (number == 5) return Bank(screen5, 0);
    if (number == 7) return Bank(screen7, 0);
    return FileBytes(kBank, static_cast<std::uint8_t>(number));
  };
  FileBytes bytes(27, 0);
  Append(bytes, bank(5));
  Append(bytes, bank(2));
  Append(bytes, bank(paged));
  const std::uint8_t extra[] = {0x00, 0x80, port, 0};
  Append(bytes, extra);
  for (std::size_t number = 0; number < 8; ++number) {
    if (number != 2 && number != 5 && number != paged) Append(bytes, bank(number));
  }
  return bytes;
}

FileBytes PackZ80Page(std::span<const std::uint8_t> page) {
  FileBytes packed;
  for (std::size_t i = 0; i < page.size();) {
    const std::uint8_t value = page[i];
    std::size_t run = 1;
    while (i + run < page.size() && page[i + run] == value && run < 255) ++run;
    if (run >= 5 || (value == 0xED && run >= 2)) {
      const std::uint8_t code[] = {0xED, 0xED, static_cast<std::uint8_t>(run), value};
      Append(packed, code);
      i += run;
      continue;
    }
    packed.push_back(value);
    ++i;
    // The byte after a lone ED is never the start of a run, or ED ED would be read.
    if (value == 0xED && i < page.size()) packed.push_back(page[i++]);
  }
  return packed;
}

FileBytes Z80File(std::span<const std::uint8_t> screen5, std::span<const std::uint8_t> screen7, bool has128K,
                  std::uint8_t port) {
  const std::size_t extra = has128K ? 54 : 23;
  FileBytes bytes(30 + 2 + extra, 0);
  bytes[12] = 0x04;  // border 2
  Put16(bytes, 30, extra);
  Put16(bytes, 32, 0x8000);  // the PC lives here from version 2 on
  bytes[34] = has128K ? 4 : 0;
  bytes[35] = port;
  const auto page = [&](std::uint8_t number, std::span<const std::uint8_t> memory, bool pack) {
    const FileBytes packed = PackZ80Page(memory);
    const std::uint8_t header[] = {static_cast<std::uint8_t>(pack ? packed.size() & 0xFF : 0xFF),
                                   static_cast<std::uint8_t>(pack ? packed.size() >> 8 : 0xFF), number};
    Append(bytes, header);
    if (pack) {
      Append(bytes, packed);
    } else {
      Append(bytes, memory);
    }
  };
  const FileBytes filler(kBank, 0x55);
  if (has128K) {
    for (std::uint8_t number = 3; number < 11; ++number) {
      if (number == 8) page(8, Bank(screen5, 0), true);
      else if (number == 10) page(10, Bank(screen7, 0), true);
      else page(number, filler, number != 3);
    }
  } else {
    page(4, filler, false);
    page(5, filler, true);
    page(8, Bank(screen5, 0), true);
  }
  return bytes;
}

FileBytes Z80PageOverrun() {
  FileBytes file = Z80File(FileBytes(6912), FileBytes(6912), true, 0);
  file.resize(30 + 2 + 54);
  FileBytes runs;
  for (int i = 0; i < 64; ++i) runs.insert(runs.end(), {0xED, 0xED, 0xFF, 0x11});
  runs.insert(runs.end(), {0xED, 0xED, 0x41, 0x22});
  file.insert(file.end(), {static_cast<std::uint8_t>(runs.size() & 0xFF), static_cast<std::uint8_t>(runs.size() >> 8), 8});
  Append(file, runs);
  return file;
}

std::vector<std::uint8_t> BorderArt(int seed) {
  std::vector<std::uint8_t> art(384 * 304, 0);
  for (int y = 0; y < 304; ++y) {
    for (int x = 0; x < 384; x += 2) {
      const bool screen = y >= 64 && y < 256 && x >= 64 && x < 320;
      if (screen) continue;
      // Wide bands with a few narrow runs in them, so that every length code is met.
      const int band = (x / 48 + y / 8 + seed) % 8;
      const int narrow = (x / 2 + y) % 37 == 0 ? (band + 3) % 8 : band;
      art[static_cast<std::size_t>(y * 384 + x)] = art[static_cast<std::size_t>(y * 384 + x + 1)] =
          static_cast<std::uint8_t>(narrow);
    }
  }
  return art;
}

FileBytes BscBorderBytes(std::span<const std::uint8_t> art) {
  FileBytes bytes;
  for (int y = 0; y < 304; ++y) {
    const bool beside = y >= 64 && y < 256;
    for (int x = 0; x < 384; x += 16) {
      if (beside && x >= 64 && x < 320) continue;
      const std::uint8_t left = art[static_cast<std::size_t>(y * 384 + x)] & 7;
      const std::uint8_t right = art[static_cast<std::size_t>(y * 384 + x + 8)] & 7;
      bytes.push_back(static_cast<std::uint8_t>(right << 3 | left));
    }
  }
  return bytes;
}

FileBytes BspBorderStream(std::span<const std::uint8_t> art) {
  FileBytes stream;
  const auto segment = [&](int y, int from, int to) {
    for (int x = from; x < to;) {
      const std::uint8_t colour = art[static_cast<std::size_t>(y * 384 + x)] & 7;
      int end = x;
      while (end < to && (art[static_cast<std::size_t>(y * 384 + end)] & 7) == colour) end += 2;
      int pairs = (end - x) / 2;
      if (end == to) {
        stream.push_back(colour);  // to the end of the segment
      } else if (pairs == 12) {
        stream.push_back(static_cast<std::uint8_t>(2 << 3 | colour));
      } else if (pairs >= 16 && pairs <= 44) {
        stream.push_back(static_cast<std::uint8_t>((pairs - 13) << 3 | colour));
      } else {
        pairs = std::min(pairs, 255);
        end = x + 2 * pairs;
        stream.push_back(static_cast<std::uint8_t>(1 << 3 | colour));
        stream.push_back(static_cast<std::uint8_t>(pairs));
      }
      x = end;
    }
  };
  for (int y = 0; y < 304; ++y) {
    if (y >= 64 && y < 256) {
      segment(y, 0, 64);
      segment(y, 320, 384);
    } else {
      segment(y, 0, 384);
    }
  }
  return stream;
}

FileBytes BspFile(std::string_view title, std::string_view author, const std::vector<FileBytes>& screens,
                  const std::vector<std::vector<std::uint8_t>>& art) {
  FileBytes bytes(70, 0);
  bytes[0] = 'b', bytes[1] = 's', bytes[2] = 'p';
  bytes[3] = static_cast<std::uint8_t>((screens.size() > 1 ? 0x80 : 0) | (art.empty() ? 0 : 0x40));
  PutName(bytes, 6, title, 32);
  PutName(bytes, 38, author, 32);
  std::vector<FileBytes> streams;
  for (const auto& each : art) streams.push_back(BspBorderStream(each));
  if (screens.size() > 1 && !streams.empty()) bytes.resize(72, 0);
  for (const FileBytes& screen : screens) Append(bytes, std::span(screen).first(6912));
  if (!streams.empty()) {
    Append(bytes, streams[0]);
    if (streams.size() > 1) {
      Put16(bytes, 70, bytes.size());
      Append(bytes, streams[1]);
    }
  }
  return bytes;
}

FileBytes ChrFile(int columns, int rows, int screens) {
  FileBytes bytes = {'c', 'h', 'r', '$', static_cast<std::uint8_t>(columns), static_cast<std::uint8_t>(rows),
                     static_cast<std::uint8_t>(9 * screens)};
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      for (int s = 0; s < screens; ++s) {
        for (int l = 0; l < 8; ++l) bytes.push_back(static_cast<std::uint8_t>(c * 7 + r * 3 + l + 5 * s));
        bytes.push_back(static_cast<std::uint8_t>(((r + s) % 2) << 6 | ((c + r + s) % 8) << 3 | (7 - (c + s) % 8)));
      }
    }
  }
  return bytes;
}

FileBytes TrdImage(const std::vector<NamedFile>& files) {
  FileBytes disk(kTrdTracks * kSectorsPerTrack * kSectorBytes, 0);
  std::size_t next = kSectorsPerTrack;  // the files start on track 1
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::size_t at = 16 * i;
    PutCatalogueEntry(disk, at, files[i]);
    disk[at + 14] = static_cast<std::uint8_t>(next % kSectorsPerTrack);
    disk[at + 15] = static_cast<std::uint8_t>(next / kSectorsPerTrack);
    std::copy(files[i].bytes.begin(), files[i].bytes.end(), disk.begin() + static_cast<std::ptrdiff_t>(next * kSectorBytes));
    next += Sectors(files[i].bytes.size());
  }
  const std::size_t info = 8 * kSectorBytes;
  disk[info + 0xE1] = static_cast<std::uint8_t>(next % kSectorsPerTrack);
  disk[info + 0xE2] = static_cast<std::uint8_t>(next / kSectorsPerTrack);
  disk[info + 0xE3] = 0x16;  // 80 tracks, two sides
  disk[info + 0xE4] = static_cast<std::uint8_t>(files.size());
  Put16(disk, info + 0xE5, kTrdTracks * kSectorsPerTrack - next);
  disk[info + 0xE7] = 0x10;
  PutName(disk, info + 0xF5, "QUILLMSH", 8);
  return disk;
}

FileBytes SclArchive(const std::vector<NamedFile>& files) {
  FileBytes archive(9 + 14 * files.size(), 0);
  std::memcpy(archive.data(), "SINCLAIR", 8);
  archive[8] = static_cast<std::uint8_t>(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) PutCatalogueEntry(archive, 9 + 14 * i, files[i]);
  for (const NamedFile& file : files) {
    const std::size_t at = archive.size();
    archive.resize(at + Sectors(file.bytes.size()) * kSectorBytes, 0);
    std::copy(file.bytes.begin(), file.bytes.end(), archive.begin() + static_cast<std::ptrdiff_t>(at));
  }
  std::uint32_t sum = 0;
  for (const std::uint8_t byte : archive) sum += byte;
  for (int i = 0; i < 4; ++i) archive.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
  return archive;
}

FileBytes TapeFile(const std::vector<NamedFile>& files) {
  FileBytes tape;
  for (const NamedFile& file : files) {
    FileBytes header(17, 0);
    header[0] = 3;
    PutName(header, 1, file.name, 10);
    Put16(header, 11, file.bytes.size());
    Put16(header, 13, file.bytes.size() == 6912 ? kScreenStart : 32768);
    Put16(header, 15, 32768);
    AppendTapeBlock(tape, 0x00, header);
    AppendTapeBlock(tape, 0xFF, file.bytes);
  }
  return tape;
}

FileBytes ZipFile(const std::vector<NamedFile>& files) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = memory == nullptr ? nullptr : zip_open_from_source(memory, ZIP_TRUNCATE, &error);
  zip_error_fini(&error);
  if (archive == nullptr) {
    zip_source_free(memory);
    throw std::runtime_error("cannot make a zip file in memory");
  }
  zip_source_keep(memory);
  for (const NamedFile& file : files) {
    zip_source_t* member = zip_source_buffer(archive, file.bytes.data(), file.bytes.size(), 0);
    const zip_int64_t index = member == nullptr ? -1 : zip_file_add(archive, file.name.c_str(), member, ZIP_FL_ENC_GUESS);
    if (index < 0) zip_source_free(member);  // the archive owns it only once added
    // A fixed time, so that the same files make the same bytes.
    if (index < 0 || zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), kZipTime, 0) != 0) {
      zip_discard(archive);
      zip_source_free(memory);
      throw std::runtime_error("cannot add " + file.name + " to a zip file");
    }
  }
  FileBytes bytes;
  if (zip_close(archive) == 0 && zip_source_open(memory) == 0) {
    FileBytes chunk(65536);
    zip_int64_t got = 0;
    while ((got = zip_source_read(memory, chunk.data(), chunk.size())) > 0) {
      bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
    zip_source_close(memory);
  } else {
    zip_discard(archive);
  }
  zip_source_free(memory);
  if (bytes.empty()) throw std::runtime_error("cannot write a zip file in memory");
  return bytes;
}

namespace {

FileBytes Extended(FileBytes bytes, std::span<const std::uint8_t> more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return bytes;
}

// Three bitmaps: red, green, blue.
FileBytes Tricolour(std::span<const std::uint8_t> red, std::span<const std::uint8_t> green,
                    const MulticolourScreen& blue) {
  FileBytes bytes(red.begin(), red.begin() + 6144);
  bytes.insert(bytes.end(), green.begin(), green.begin() + 6144);
  bytes.insert(bytes.end(), blue.bitmap.begin(), blue.bitmap.end());
  return bytes;
}

FileBytes Tricolour(std::span<const std::uint8_t> red, std::span<const std::uint8_t> green,
                    std::span<const std::uint8_t> blue) {
  FileBytes bytes(red.begin(), red.begin() + 6144);
  bytes.insert(bytes.end(), green.begin(), green.begin() + 6144);
  bytes.insert(bytes.end(), blue.begin(), blue.begin() + 6144);
  return bytes;
}

// A .bmc4 without its border: the bitmap, then the attributes of lines 0-3 and of lines 4-7 of
// each cell row.
FileBytes Bmc4Body(const MulticolourScreen& screen) {
  FileBytes bytes(screen.bitmap.begin(), screen.bitmap.end());
  for (const int line : {0, 4}) {
    for (int row = 0; row < 24; ++row) {
      const auto at = screen.lineAttributes.begin() + 32 * (8 * row + line);
      bytes.insert(bytes.end(), at, at + 32);
    }
  }
  return bytes;
}

// A Timex hi-res screen of two bitmaps and the colour byte.
FileBytes HiRes(std::span<const std::uint8_t> even, std::span<const std::uint8_t> odd, std::uint8_t colour) {
  FileBytes bytes(even.begin(), even.begin() + 6144);
  bytes.insert(bytes.end(), odd.begin(), odd.begin() + 6144);
  bytes.push_back(colour);
  return bytes;
}

// 64 ULAplus entries GGGRRRBB stepping through levels, a different walk for each seed.
FileBytes Palette(int seed) {
  FileBytes palette(64);
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * (37 + 2 * seed) + 11 * seed);
  return palette;
}

}  // namespace

std::vector<NamedFile> BuildFormatSamples() {
  const SamplePair pair = BuildSamplePair();
  const FileBytes screen0 = ScreenBytes(pair.screen0), screen1 = ScreenBytes(pair.screen1);
  FileBytes twoScreens = screen0;
  twoScreens.insert(twoScreens.end(), screen1.begin(), screen1.end());
  const MulticolourScreen colour0 = Rainbow(pair.screen0, 0, 1), colour1 = Rainbow(pair.screen1, 3, 2);

  std::vector<NamedFile> samples = {
      {"screen0.scr", screen0},
      {"screen1.scr", screen1},
      {"screen.$c", HobetaFile("screen", screen0)},
      {"pair.$c", HobetaFile("pair", twoScreens)},
      {"pair.img", twoScreens},
      {"colour.mg8", MghFile(8, colour0, colour1)},
      {"colour.mg4", MghFile(4, colour0, colour1)},
      {"colour.mg2", MghFile(2, colour0, colour1)},
      {"colour.mg1", MghFile(1, colour0, colour1)},
      {"bitmap.scr", FileBytes(screen0.begin(), screen0.begin() + 6144)},
      {"extra.scr", Extended(screen1, FileBytes{0xFF})},
      {"ulaplus.scr", Extended(screen0, Palette(0))},
      {"hicolour.scr", HiColourFile(colour0)},
      {"ulaplus-hicolour.scr", Extended(HiColourFile(colour1), Palette(1))},
      {"colour.mlt", MulticolourFile(colour0, 1, false)},
      {"colour.mc", MulticolourFile(colour1, 1, true)},
      {"colour.ifl", MulticolourFile(colour0, 2, false)},
      {"colour.mc4", MulticolourFile(colour1, 4, false)},
      {"attributes.atr", FileBytes(screen0.begin() + 6144, screen0.end())},
      {"attributes.53c", FileBytes(screen1.begin() + 6144, screen1.end())},
      {"pair.hlr", HlrFile({0x00, 0x18, 0x3C, 0x7E, 0xFF, 0x7E, 0x3C, 0x18}, std::span(screen0).subspan(6144),
                           std::span(screen1).subspan(6144))},
      {"blocks.stl", StlFile()},
      {"snapshot48.sna", Sna48File(screen0)},
      {"snapshot128.sna", Sna128File(screen0, screen1, 0x18)},
      {"snapshot48.z80", Z80File(screen1, {}, false, 0)},
      {"snapshot128.z80", Z80File(screen0, screen1, true, 0x03)},
      {"tricolour.3", Tricolour(screen0, screen1, colour0)},
      {"tricolour.rgb", Tricolour(screen1, FileBytes(colour1.bitmap.begin(), colour1.bitmap.end()), screen0)},
      {"border.bsc", Extended(screen0, BscBorderBytes(BorderArt(0)))},
      {"border.bmc4", Extended(Bmc4Body(colour1), BscBorderBytes(BorderArt(3)))},
      {"border.bsp", BspFile("Sample border", "Quillmesh", {screen0, screen1}, {BorderArt(1), BorderArt(5)})},
      {"plain.bsp", BspFile("Sample", "", {screen1}, {})},
      {"hires.scr", HiRes(screen0, screen1, 0x28)},
      {"hires.hrg", Extended(HiRes(screen1, screen0, 0x10), HiRes(screen0, screen0, 0x38))},
      {"cells.ch$", ChrFile(40, 30, 2)},
  };
  // Inside the containers the files go by TR-DOS names of their own, without an extension.
  const auto entry = [&](const std::string& name, const std::string& entryName) {
    NamedFile file = *std::find_if(samples.begin(), samples.end(), [&](const NamedFile& f) { return f.name == name; });
    file.name = entryName;
    return file;
  };
  const std::vector<NamedFile> diskFiles = {entry("screen0.scr", "screen0"), entry("screen1.scr", "screen1"),
                                            entry("pair.img", "pair"), entry("colour.mg4", "colour4")};
  const std::vector<NamedFile> archiveFiles = {entry("pair.img", "pair"), entry("colour.mg2", "colour2"),
                                               entry("colour.mg1", "colour1")};
  const std::vector<NamedFile> tapeFiles = {entry("screen0.scr", "screen0"), entry("screen1.scr", "screen1"),
                                            entry("colour.mg8", "colour8")};
  const NamedFile tape{"tape.tap", TapeFile(tapeFiles)};
  const std::vector<NamedFile> zipFiles = {entry("pair.img", "art/pair.img"), entry("colour.mg8", "art/colour.mg8"), tape};
  samples.push_back({"disk.trd", TrdImage(diskFiles)});
  samples.push_back({"archive.scl", SclArchive(archiveFiles)});
  samples.push_back(tape);
  samples.push_back({"pictures.zip", ZipFile(zipFiles)});
  return samples;
}
