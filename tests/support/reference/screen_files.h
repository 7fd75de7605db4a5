// A temporary folder holding two different screen files made from a seeded generator.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "screen/screen_file.h"
#include "tests/support/scratch/temp_folder.h"

namespace reference {

class ScreenFolder {
 public:
  ScreenFolder() {
    screen0_ = Random(0x5eed0);
    screen1_ = Random(0x5eed1);
    Write("texture0.$c", screen0_);
    Write("texture1.$c", screen1_);
  }
  ScreenFolder(const ScreenFolder&) = delete;
  ScreenFolder& operator=(const ScreenFolder&) = delete;

  // Ends with the separator, as the viewer's own folder does.
  const std::string& Folder() const { return folder_; }
  std::string Path(const std::string& name) const { return folder_ + name; }
  const ScreenImage& Screen0() const { return screen0_; }
  const ScreenImage& Screen1() const { return screen1_; }

  void Remove(const std::string& name) const { std::filesystem::remove(folder_ + name); }
  void WriteSettings(const std::string& text) const { std::ofstream(folder_ + "tessmora.ini") << text; }

 private:
  static ScreenImage Random(std::uint32_t seed) {
    std::mt19937 generator(seed);
    ScreenImage image;
    for (auto& byte : image.bytes) byte = static_cast<std::uint8_t>(generator());
    return image;
  }
  void Write(const std::string& name, const ScreenImage& image) const {
    std::ofstream(folder_ + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.bytes.data()), static_cast<std::streamsize>(image.bytes.size()));
  }

  qmtest::TempFolder temp_{"qm-screens"};
  std::string folder_ = temp_.path().string() + "/";
  ScreenImage screen0_, screen1_;
};

}  // namespace reference
