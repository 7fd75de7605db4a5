// The pictures of a pair built away from the device, into plain memory, so that a thread other
// than the frame loop's may do the work; the frame loop's thread then only copies them into the
// textures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>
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

// The bytes FillTextures copies from prepared pictures.
std::size_t PreparedBytes(const PreparedPictures& prepared);

// The same copy spread over calls, into textures of its own: the textures shown stay as they are
// until every row is in, and then trade places with them (the ones let go serve the next copy).
// Main thread only, as the device.
class SlicedUpload {
 public:
  SlicedUpload() = default;
  ~SlicedUpload();
  SlicedUpload(const SlicedUpload&) = delete;
  SlicedUpload& operator=(const SlicedUpload&) = delete;

  // Starts copying prepared, dropping any copy under way; false where the textures for it cannot
  // be made (FillTextures then copies it at once).
  bool Start(DeviceObjects& objects, std::shared_ptr<const PreparedPictures> prepared);
  bool Busy() const { return prepared_ != nullptr; }
  // Makes the textures a copy of pictures shaped as the ones shown needs, ahead of it (their
  // pages coming in meanwhile), where it would copy more than `beyond` bytes and no copy is
  // under way.
  void Reserve(DeviceObjects& objects, std::size_t beyond);
  // Copies rows of at most about `bytes` more; true once every row is in.
  bool Step(std::size_t bytes);
  // The rest at once, then the textures trade places: objects holds what FillTextures(prepared)
  // leaves, the flicker map let go. S_OK, or E_FAIL with nothing under way.
  HRESULT Finish(DeviceObjects& objects);
  void Drop() { prepared_.reset(); }
  // Waits until the pages of the textures Start made are in: for tests.
  void WaitForPages();

 private:
  bool MakeSpares(DeviceObjects& objects, int width, int height, std::size_t pictures);

  std::shared_ptr<const PreparedPictures> prepared_;
  Com<IDirect3DTexture9> spare_[4];  // A, B, C, the mix
  std::size_t row_ = 0;               // rows copied, picture after picture, the mix last
  std::thread paging_;                // brings in the pages of textures just made
};
