#include "tools/render/options.h"

#include <sys/stat.h>

std::string OutputPrefix(const std::string& prefix) {
  if (!prefix.empty() && prefix.back() == '/') return prefix + "quillmesh";
  return prefix;
}

std::string FolderAsFolder(const std::string& prefix) {
  struct stat status {};
  if (prefix.empty() || prefix.back() == '/' || ::stat(prefix.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
    return prefix;
  return prefix + "/";
}

std::string PicturePrefix(const std::string& prefix, std::size_t index, std::size_t count) {
  if (count <= 1) return prefix;
  const std::string place = std::to_string(index + 1);
  const std::size_t width = std::to_string(count).size();
  return prefix + "-" + std::string(width - place.size(), '0') + place;
}

std::string AnimationPath(const std::string& path, std::size_t index, std::size_t count) {
  if (count <= 1) return path;
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  const std::string stem = extension ? path.substr(0, dot) : path;
  return PicturePrefix(stem, index, count) + (extension ? path.substr(dot) : "");
}

std::string FramePath(const std::string& prefix, char which) { return OutputPrefix(prefix) + "-" + which + ".png"; }

std::string MixPath(const std::string& prefix) { return OutputPrefix(prefix) + "-mix.png"; }

std::string FlickerPath(const std::string& prefix) { return OutputPrefix(prefix) + "-flicker.png"; }

std::string SheetPath(const std::string& prefix) { return OutputPrefix(prefix) + "-sheet.png"; }
