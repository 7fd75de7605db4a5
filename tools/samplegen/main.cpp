// Writes the sample pair and the default settings file into the folder given, and the samples
// of every picture format into its samples/ folder.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "screen/settings.h"
#include "tools/samplegen/sample_formats.h"
#include "tools/samplegen/sample_pair.h"

namespace {

bool WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  // Written beside and renamed, so a viewer never meets half a file.
  const std::filesystem::path partial = path.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "cannot write %s\n", partial.c_str());
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(partial, path, error);
  if (error) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.message().c_str());
    return false;
  }
  return true;
}

std::string_view Bytes(const ScreenImage& image) {
  return {reinterpret_cast<const char*>(image.bytes.data()), image.bytes.size()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "cannot make %s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }
  const SamplePair pair = BuildSamplePair();
  bool written = WriteFile(folder / "texture0.$c", Bytes(pair.screen0)) &&
                 WriteFile(folder / "texture1.$c", Bytes(pair.screen1)) &&
                 WriteFile(folder / kSettingsFileName, DefaultSettingsText());
  const std::filesystem::path samples = folder / "samples";
  std::filesystem::create_directories(samples, error);
  if (error) {
    std::fprintf(stderr, "cannot make %s: %s\n", samples.c_str(), error.message().c_str());
    return 1;
  }
  for (const NamedFile& sample : BuildFormatSamples()) {
    const std::string_view bytes(reinterpret_cast<const char*>(sample.bytes.data()), sample.bytes.size());
    written = written && WriteFile(samples / sample.name, bytes);
  }
  return written ? 0 : 1;
}
