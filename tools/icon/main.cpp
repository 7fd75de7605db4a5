// Writes the program's icon into the folder given, as the hicolor theme lays it out:
// scalable/apps/quillmesh.svg and NxN/apps/quillmesh.png for each size installed.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/icon.h"

namespace {

constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};

std::string Hex(std::uint32_t argb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(argb & 0xFFFFFF));
  return text;
}

// One rectangle per run of a colour along a row of the grid.
std::string Svg() {
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kIconGrid << "\" height=\"" << kIconGrid
      << "\" viewBox=\"0 0 " << kIconGrid << " " << kIconGrid << "\" shape-rendering=\"crispEdges\">\n";
  for (int y = 0; y < kIconGrid; ++y) {
    for (int x = 0; x < kIconGrid;) {
      const std::uint32_t colour = IconCell(x, y);
      int end = x + 1;
      while (end < kIconGrid && IconCell(end, y) == colour) ++end;
      if (colour != 0)
        out << "  <rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << end - x << "\" height=\"1\" fill=\""
            << Hex(colour) << "\"/>\n";
      x = end;
    }
  }
  out << "</svg>\n";
  return out.str();
}

bool WritePng(const std::filesystem::path& path, int size) {
  const std::vector<std::uint32_t> pixels = IconPixels(size);
  std::vector<std::uint8_t> rgba;
  rgba.reserve(pixels.size() * 4);
  for (const std::uint32_t argb : pixels) {
    rgba.push_back(static_cast<std::uint8_t>(argb >> 16));
    rgba.push_back(static_cast<std::uint8_t>(argb >> 8));
    rgba.push_back(static_cast<std::uint8_t>(argb));
    rgba.push_back(static_cast<std::uint8_t>(argb >> 24));
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(size);
  png.height = static_cast<png_uint_32>(size);
  png.format = PNG_FORMAT_RGBA;
  if (png_image_write_to_file(&png, path.c_str(), 0, rgba.data(), size * 4, nullptr)) return true;
  std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), png.message);
  png_image_free(&png);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quillmesh-icongen FOLDER\n");
    return 2;
  }
  const std::filesystem::path top = argv[1];
  std::error_code error;
  std::filesystem::create_directories(top / "scalable" / "apps", error);
  std::ofstream svg(top / "scalable" / "apps" / "quillmesh.svg", std::ios::binary | std::ios::trunc);
  svg << Svg();
  if (!svg.flush()) {
    std::fprintf(stderr, "cannot write %s\n", (top / "scalable" / "apps" / "quillmesh.svg").c_str());
    return 1;
  }
  for (const int size : kSizes) {
    const std::filesystem::path folder = top / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    std::filesystem::create_directories(folder, error);
    if (!WritePng(folder / "quillmesh.png", size)) return 1;
  }
  return 0;
}
