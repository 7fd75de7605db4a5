// PNG files that appear whole or not at all.
#pragma once

#include <string>
#include <vector>

#include "tools/render/rgb_image.h"

struct PngOutput {
  std::string path;
  const RgbImage* image = nullptr;
};

// Writes every image as an 8-bit RGB PNG: first each to a temporary file beside its path
// (path + ".tmp-" and six random characters), then, once all are complete and flushed, renames
// them into place. On failure every temporary is removed, no path is touched, and *error says
// which file could not be written and why. A path that names a folder is refused before anything
// is written. Should a rename still fail, the files renamed before it stay in place, each whole.
bool WritePngFiles(const std::vector<PngOutput>& outputs, std::string* error);
