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
