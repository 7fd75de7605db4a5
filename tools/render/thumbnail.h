// A preview of a picture as the eye sees it, sized for a file manager.
#pragma once

#include <vector>

#include "tools/render/rgb_image.h"

// The size a picture of width x height gets in a box of size x size: a whole multiple of it
// where one fits, else the largest picture of its shape that fits, at least one pixel each way.
struct ThumbnailSize {
  int width = 0, height = 0;
};
ThumbnailSize FitThumbnail(int width, int height, int size);

// The screens mixed in linear light and fitted into size x size by FitThumbnail: at a whole
// multiple every pixel is the mix of the screens' pixels (LinearMixComponent for two) as a
// block; smaller, every pixel is the average in linear light of all the screens' light over the
// area of the picture it covers (fractions of pixels at its edges counted by their share),
// encoded to sRGB and rounded to nearest. All screens must have the same size; an empty picture
// comes back otherwise.
RgbImage Thumbnail(const std::vector<const RgbImage*>& screens, int size);
