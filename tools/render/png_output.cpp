#include "tools/render/png_output.h"

#include <png.h>

#include <csetjmp>
#include <cerrno>
#include <cstring>

#include "platform/rtl/ErrorLines.h"


namespace {

// libpng's message, kept for the caller before the jump out of the write.
void KeepMessage(png_structp png, png_const_charp message) {
  auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
  *reason = message;
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Rows that repeat (a zoomed or scaled picture, the margins of a frame) filter to zeros under Up;
// a picture at one texel a pixel compresses as fast and as small unfiltered.
int FilterFor(const RgbImage& image) {
  const std::size_t row = static_cast<std::size_t>(image.width) * 3;
  const bool repeats = image.height > 1 && std::memcmp(image.rgb.data(), image.rgb.data() + row, row) == 0;
  return repeats ? PNG_FILTER_UP : PNG_FILTER_NONE;
}

// The rows in one call, between setjmp and the jump libpng makes on an error; nothing here needs
// a destructor.
bool WriteRows(png_structp png, png_infop info, std::FILE* file, const RgbImage& image) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Measured on pictures and frames: level 1 writes them five to fifteen times faster than
  // libpng's default of level 6 with every filter tried, for files at most a few times larger.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, FilterFor(image));
  png_write_info(png, info);
  const std::size_t row = static_cast<std::size_t>(image.width) * 3;
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, const_cast<png_bytep>(image.rgb.data() + static_cast<std::size_t>(y) * row));
  png_write_end(png, info);
  return std::fflush(file) == 0 && !std::ferror(file);
}

}  // namespace

bool WritePng(std::FILE* file, const RgbImage& image, std::string* reason) {
  if (image.width <= 0 || image.height <= 0 || image.rgb.size() < static_cast<std::size_t>(image.width) * image.height * 3) {
    *reason = "the picture is empty";
    return false;
  }
  std::string message;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, KeepMessage, IgnoreWarning);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    *reason = "not enough memory";
    return false;
  }
  errno = 0;
  const bool written = WriteRows(png, info, file, image);
  const int writeErrno = errno;
  png_destroy_write_struct(&png, &info);
  if (written) return true;
  // libpng reports its own reason; a failed write underneath shows up as errno.
  *reason = writeErrno != 0 ? std::strerror(writeErrno) : message.empty() ? "the file cannot be written" : message;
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
