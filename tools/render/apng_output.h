// Animated PNG (APNG) files: libpng's image data of each frame, framed by the acTL, fcTL and
// fdAT chunks, so that a viewer that knows no animation shows the first frame as a plain PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/render/output_files.h"
#include "tools/render/rgb_image.h"

struct AnimationFrame {
  const RgbImage* image = nullptr;
  // How long the frame stays, in seconds: numerator / denominator (a denominator of 0 is not
  // allowed here, though the format reads it as 100).
  std::uint16_t delayNumerator = 1;
  std::uint16_t delayDenominator = 1;
};

// One whole cycle of what the viewer presents: picture A, then picture B, each staying `hold`
// refreshes (0 counting as 1) of a display refreshing `frequency` times a second. Empty when
// frequency is 0, which gives the frames no duration.
std::vector<AnimationFrame> ViewerCycle(const RgbImage& a, const RgbImage& b, int frequency, int hold);
// The same for a picture of three screens: A, B, then C.
std::vector<AnimationFrame> ViewerCycle(const RgbImage& a, const RgbImage& b, const RgbImage& c, int frequency, int hold);

// Every frame whole (full size, at the origin, replacing the one before), looping forever; the
// first frame is also the file's default image. All frames must be of one size. False with the
// reason when there is no frame, the sizes differ, a delay has no denominator, or libpng fails.
bool EncodeAnimatedPng(const std::vector<AnimationFrame>& frames, std::vector<std::uint8_t>* apng,
                       std::string* reason);

// The animation as one of the files WriteOutputFiles puts in place; frames must outlive it.
OutputFile AnimationFile(const std::string& path, const std::vector<AnimationFrame>& frames);
