#include "tools/render/png_output.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string CannotWrite(const std::string& path, const std::string& reason) {
  return "cannot write " + Quoted(path) + ": " + reason;
}

mode_t FileModeFromUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// Writes one picture to a fresh temporary beside path; fills *temporary with its name once it
// exists, so the caller can remove it whatever happens next.
bool WriteTemporary(const std::string& path, const RgbImage& image, std::string* temporary, std::string* error) {
  std::string name = path + ".tmp-XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    *error = CannotWrite(path, std::strerror(errno));
    return false;
  }
  *temporary = name;
  // mkstemp makes the file private; a picture meant for sharing gets the user's usual mode.
  if (fchmod(fd, FileModeFromUmask()) != 0) {
    *error = CannotWrite(path, std::strerror(errno));
    close(fd);
    return false;
  }
  FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    *error = CannotWrite(path, std::strerror(errno));
    close(fd);
    return false;
  }

  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  errno = 0;
  const int written = png_image_write_to_stdio(&png, file, 0, image.rgb.data(), image.width * 3, nullptr);
  const int writeErrno = errno;
  if (!written) {
    // libpng reports its own reason; a failed write underneath shows up as errno.
    *error = CannotWrite(path, writeErrno != 0 ? std::strerror(writeErrno) : png.message);
    png_image_free(&png);
    std::fclose(file);
    return false;
  }
  if (std::fflush(file) != 0 || fsync(fileno(file)) != 0) {
    *error = CannotWrite(path, std::strerror(errno));
    std::fclose(file);
    return false;
  }
  if (std::fclose(file) != 0) {
    *error = CannotWrite(path, std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

bool WritePngFiles(const std::vector<PngOutput>& outputs, std::string* error) {
  for (const PngOutput& output : outputs) {
    struct stat status {};
    if (stat(output.path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      *error = CannotWrite(output.path, "it is a folder");
      return false;
    }
    if (output.image == nullptr || output.image->width <= 0 || output.image->height <= 0) {
      *error = CannotWrite(output.path, "the picture is empty");
      return false;
    }
  }

  std::vector<std::string> temporaries;
  bool ok = true;
  for (const PngOutput& output : outputs) {
    std::string temporary;
    ok = WriteTemporary(output.path, *output.image, &temporary, error);
    if (!temporary.empty()) temporaries.push_back(temporary);
    if (!ok) break;
  }
  std::size_t renamed = 0;
  if (ok) {
    for (; renamed < outputs.size(); ++renamed) {
      if (std::rename(temporaries[renamed].c_str(), outputs[renamed].path.c_str()) != 0) {
        *error = CannotWrite(outputs[renamed].path, std::strerror(errno));
        ok = false;
        break;
      }
    }
  }
  for (std::size_t i = renamed; i < temporaries.size(); ++i) unlink(temporaries[i].c_str());
  return ok;
}
