// Per-process scratch folder for the fuzz targets: inputs reach the code under test through real
// files, the way the viewer meets them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch/temp_folder.h"

namespace fuzz {

// The tests' scratch folder, one for the process: made on first use, removed when it exits
// normally.
inline const std::filesystem::path& ScratchFolder() {
  static const qmtest::TempFolder folder("qm-fuzz");
  return folder.path();
}

inline void WriteWhole(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
}

inline std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A finding: says what broke on stderr and aborts, so libFuzzer keeps the input as a crash.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz finding: %s\n", what);
  std::abort();
}

}  // namespace fuzz
