#include <zip.h>

#include <memory>

#include "pictures/containers.h"
#include "pictures/picture_formats.h"

namespace {

struct ArchiveDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct MemberClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// A member's own kind decides how much of it may be unpacked; one without a known extension
// can only be a picture recognised by its content.
std::size_t MemberBound(FileKind kind) { return kind == FileKind::Unknown ? kLargestPicture : ReadBound(kind); }

}  // namespace

ContainerContents ReadZip(std::span<const std::uint8_t> bytes) {
  ContainerContents contents;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  std::unique_ptr<zip_t, ArchiveDiscard> archive;
  if (source != nullptr) {
    archive.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) zip_source_free(source);
  }
  if (!archive) {
    contents.problem = std::string("not a zip file libzip can read: ") + zip_error_strerror(&error);
    zip_error_fini(&error);
    return contents;
  }
  zip_error_fini(&error);
  contents.ok = true;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  const auto members = static_cast<std::size_t>(count < 0 ? 0 : count);
  if (members > kZipMostMembers) {
    contents.notes.push_back("only the first " + std::to_string(kZipMostMembers) + " of its " + std::to_string(members) +
                             " members are looked at");
  }
  std::size_t unpacked = 0;
  // Each member is unpacked here and kept at its own size: the memory a zip file takes is what
  // it unpacks to, not its members' bounds.
  std::vector<std::uint8_t> data;
  for (std::size_t i = 0; i < members && i < kZipMostMembers; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), i, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0) continue;
    const std::string name = stat.name;
    if (name.empty() || name.back() == '/') continue;
    const FileKind kind = KindByName(name);
    if (kind == FileKind::Zip) {
      contents.notes.push_back(name + ": a zip file inside a zip file is not opened");
      continue;
    }
    const std::size_t bound = MemberBound(kind);
    if (kind == FileKind::Unknown && (stat.valid & ZIP_STAT_SIZE) != 0 && !HasPictureSize(stat.size)) continue;
    if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > bound) {
      contents.notes.push_back(name + ": declares " + std::to_string(stat.size) + " bytes, more than the " +
                               std::to_string(bound) + " of the largest " + std::string(KindDescription(kind)) +
                               "; not unpacked");
      continue;
    }
    const std::size_t expected = (stat.valid & ZIP_STAT_SIZE) != 0 ? static_cast<std::size_t>(stat.size) : bound;
    if (unpacked + expected > kZipMostUnpacked) {
      contents.notes.push_back("stopped after " + std::to_string(unpacked) + " unpacked bytes; the rest is not read");
      break;
    }
    std::unique_ptr<zip_file_t, MemberClose> file(zip_fopen_index(archive.get(), i, 0));
    if (!file) {
      contents.notes.push_back(name + ": cannot be unpacked: " + zip_strerror(archive.get()));
      continue;
    }
    // One byte more than it declares (or than the bound) shows a member that unpacks to more, so
    // that no member takes more of kZipMostUnpacked than it declared.
    data.resize(expected + 1);
    std::size_t filled = 0;
    zip_int64_t got = 0;
    while (filled < data.size() && (got = zip_fread(file.get(), data.data() + filled, data.size() - filled)) > 0) {
      filled += static_cast<std::size_t>(got);
    }
    if (got < 0) {
      contents.notes.push_back(name + ": cannot be unpacked: " + zip_file_strerror(file.get()));
      continue;
    }
    if (filled > expected) {
      contents.notes.push_back(name + ": unpacks to more than " + std::to_string(expected) + " bytes" +
                               (expected < bound ? ", which it declares" : "") + "; not read");
      continue;
    }
    unpacked += filled;
    // A member named without a known extension is what its size makes it, before its content.
    const FileKind bySize = kind == FileKind::Unknown ? KindOfPictureSize(filled) : FileKind::Unknown;
    contents.entries.push_back({name, {data.begin(), data.begin() + static_cast<std::ptrdiff_t>(filled)},
                                static_cast<int>(i), bySize});
  }
  return contents;
}
