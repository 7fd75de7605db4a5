// A fresh folder per test, removed with everything in it afterwards.
#pragma once

#include <fstream>
#include <string>
#include <string_view>

#include "tests/support/scratch/temp_folder.h"

// A view of the one scratch-folder helper with the executable folder's trailing separator.
class ScratchFolder {
 public:
  ScratchFolder() = default;

  // Ends with '/', as the executable's folder does.
  const std::string& Path() const { return path_; }

  std::string Write(const std::string& name, std::string_view bytes) const {
    const std::string file = path_ + name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  qmtest::TempFolder folder_{"qm-test"};
  std::string path_ = folder_.path().string() + "/";
};
