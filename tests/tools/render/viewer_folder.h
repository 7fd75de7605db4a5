// A folder laid out as the viewer's own: a settings file and two screen files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/frame_pair.h"
#include "screen/settings.h"
#include "tools/render/rgb_image.h"

// Two different screens of pseudo-random bitmap and attribute bytes, so that every palette
// index and every texel position turns up, behind a 17-byte header.
void WriteScreenPair(const std::string& folder, std::uint32_t seed);

void WriteSettings(const std::string& folder, const std::string& text);

// What the viewer should present: the core's picture for the folder's settings and screens,
// placed and scaled onto a "width" x "height" display as the screen quad maps it with the nearest
// texel — pixel centres at whole coordinates, the rectangle's right and bottom edges at
// X0 + W - 1 and Y0 + H - 1 left out by the fill rule — and black around it.
RgbImage ExpectedFrame(const std::string& folder, Picture picture);

// The core's picture alone, 256N x 192N.
RgbImage ExpectedPicture(const std::string& folder, Picture picture);
