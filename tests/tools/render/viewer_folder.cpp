#include "tests/tools/render/viewer_folder.h"

#include <fstream>
#include <random>

#include "screen/screen_file.h"

void WriteScreenPair(const std::string& folder, std::uint32_t seed) {
  std::mt19937 random(seed);
  for (const char* name : {"texture0.$c", "texture1.$c"}) {
    std::vector<char> bytes(17 + 6912);
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    std::ofstream(folder + name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
}

void WriteSettings(const std::string& folder, const std::string& text) {
  std::ofstream(folder + kSettingsFileName) << "[SETTINGS]\n" << text;
}

namespace {

struct Built {
  ViewerSettings settings;
  int width = 0, height = 0;
  std::vector<std::uint32_t> texels;
};

Built BuildPicture(const std::string& folder, Picture picture) {
  Built built;
  built.settings = LoadSettings(folder);
  const ScreenImage screen0 = ReadScreenFile(folder + "texture0.$c");
  const ScreenImage screen1 = ReadScreenFile(folder + "texture1.$c");
  built.width = 256 * built.settings.texturemode;
  built.height = 192 * built.settings.texturemode;
  built.texels.assign(static_cast<std::size_t>(built.width) * built.height, 0);
  const FrameImage target{reinterpret_cast<std::uint8_t*>(built.texels.data()), built.width * 4, built.width,
                          built.height};
  BuildFramePair(picture, screen0, screen1, built.settings, BuildColourTables(built.settings), target);
  return built;
}

}  // namespace

RgbImage ExpectedPicture(const std::string& folder, Picture picture) {
  const Built built = BuildPicture(folder, picture);
  return RgbFromXrgb(reinterpret_cast<const std::uint8_t*>(built.texels.data()), built.width * 4, built.width,
                     built.height);
}

RgbImage ExpectedFrame(const std::string& folder, Picture picture) {
  const Built built = BuildPicture(folder, picture);
  const DisplayGeometry g = ComputeGeometry(built.settings);
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(built.settings.width) * built.settings.height, 0);
  for (int y = g.Y0; y < g.Y0 + g.H - 1; ++y) {
    // v = (y - Y0) / (H - 1) at the pixel centre; the nearest texel is floor(v * height).
    const auto row = static_cast<int>(static_cast<std::int64_t>(y - g.Y0) * built.height / (g.H - 1));
    for (int x = g.X0; x < g.X0 + g.W - 1; ++x) {
      const auto column = static_cast<int>(static_cast<std::int64_t>(x - g.X0) * built.width / (g.W - 1));
      frame[static_cast<std::size_t>(y) * built.settings.width + x] =
          built.texels[static_cast<std::size_t>(row) * built.width + column];
    }
  }
  return RgbFromXrgb(reinterpret_cast<const std::uint8_t*>(frame.data()), built.settings.width * 4,
                     built.settings.width, built.settings.height);
}
