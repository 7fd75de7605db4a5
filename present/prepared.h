// The pictures of a pair built away from the device, into plain memory, so that a thread other
// than the frame loop's may do the work; the frame loop's thread then only copies them into the
// textures.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "present/present.h"
#include "screen/linear_mix.h"

struct PreparedPictures {
  int width = 0, height = 0;                         // texels of each picture, rows packed
  std::vector<std::vector<std::uint32_t>> pictures;  // picture k of screen k
  std::vector<std::uint32_t> mix;                    // what BuildMix makes of them
};

// What FillTextures and then BuildMix write for these screens, into *out. False, with *out
// left alone, where they would leave a texture as it was (fewer than two screens, screens that
// do not fit the canvas, a picture of no texels): those are built on the textures themselves.
bool PreparePictures(std::span<const ScreenPlanes> screens, const Canvas& canvas, const ViewerSettings& settings,
                     const ColourTables& tables, const MixTable& mixing, PreparedPictures* out);

// FillTextures and then BuildMix from prepared pictures, copying them only: the textures are made
// again as FillTextures makes them, the mix where missing. The result is FillTextures'.
HRESULT FillTextures(DeviceObjects& objects, const PreparedPictures& prepared);
