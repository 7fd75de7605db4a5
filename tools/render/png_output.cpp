#include "tools/render/png_output.h"

#include <png.h>

#include <cerrno>
#include <cstring>

#include "platform/rtl/ErrorLines.h"


bool WritePng(std::FILE* file, const RgbImage& image, std::string* reason) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  errno = 0;
  const int written = png_image_write_to_stdio(&png, file, 0, image.rgb.data(), image.width * 3, nullptr);
  const int writeErrno = errno;
  if (written) return true;
  // libpng reports its own reason; a failed write underneath shows up as errno.
  *reason = writeErrno != 0 ? std::strerror(writeErrno) : png.message;
  png_image_free(&png);
  return false;
}

OutputFile PngFile(const std::string& path, const RgbImage& image) {
  return {path, [&image](std::FILE* file, std::string* reason) { return WritePng(file, image, reason); }};
}

bool WritePngFiles(const std::vector<PngOutput>& outputs, std::string* error) {
  std::vector<OutputFile> files;
  for (const PngOutput& output : outputs) {
    if (output.image == nullptr || output.image->width <= 0 || output.image->height <= 0) {
      *error = "cannot write " + QuotedPath(output.path) + ": the picture is empty";
      return false;
    }
    files.push_back(PngFile(output.path, *output.image));
  }
  return WriteOutputFiles(files, error);
}
