#include "tests/support/png/png_picture.h"

#include <png.h>

#include <cstring>

namespace qmtest {

std::uint32_t RgbAt(const RgbImage& picture, int x, int y) {
  const std::uint8_t* pixel = picture.Pixel(x, y);
  return std::uint32_t{pixel[0]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[2];
}

bool ReadPngPicture(const std::string& path, RgbImage* picture, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    *error = std::string("cannot read ") + path + ": " + image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  picture->width = static_cast<int>(image.width);
  picture->height = static_cast<int>(image.height);
  picture->rgb.assign(PNG_IMAGE_SIZE(image), 0);
  if (png_image_finish_read(&image, nullptr, picture->rgb.data(), 0, nullptr) == 0) {
    *error = std::string("cannot decode ") + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace qmtest
