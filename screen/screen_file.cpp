#include "screen/screen_file.h"

#include "platform/rtl/FileInput.h"

ScreenImage ReadScreenFile(const std::string& path) {
  ScreenImage image;
  TUntypedFile file;
  AssignFile(file, path);
  Reset(file, 1);
  std::size_t amountRead = 0;
  BlockRead(file, image.bytes.data(), image.bytes.size(), &amountRead);
  CloseFile(file);
  return image;
}

std::size_t BitmapOffset(int y, int c) {
  return kScreenBitmapOffset + static_cast<std::size_t>(2048 * (y / 64) + 256 * (y % 8) + 32 * ((y % 64) / 8) + c);
}

std::size_t AttributeOffset(int y, int c) {
  return kScreenAttributeOffset + static_cast<std::size_t>(32 * (y / 8) + c);
}

int InkIndex(std::uint8_t attribute) { return 8 * ((attribute >> 6) & 1) + (attribute & 7); }

int PaperIndex(std::uint8_t attribute) { return ((attribute >> 3) & 7) + 8 * ((attribute >> 6) & 1); }
