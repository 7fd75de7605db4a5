// The colour the eye sees when two pictures alternate faster than it can follow: the average of
// their light, not of their stored values.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "screen/frame_pair.h"

// The exact sRGB transfer functions on 0..1.
double SrgbToLinear(double encoded);
double LinearToSrgb(double linear);

// One 8-bit component of the mix: both values decoded from sRGB, averaged, encoded again and
// rounded to nearest, halves upward.
std::uint8_t LinearMixComponent(std::uint8_t a, std::uint8_t b);

// How two stored components mix as the eye sees them: entry a * 256 + b.
using MixTable = std::array<std::uint8_t, 256 * 256>;

// LinearMixComponent of every pair, made once.
const MixTable& LinearMixTable();

// Writes the mix of two D3DFMT_A8R8G8B8 pictures into target, texel by texel, alpha 255, over
// the size all three share; every row is stepped by its own pitch. Only target is written.
void MixPictures(const FrameImage& a, const FrameImage& b, const FrameImage& target);

// The mix of any number of pictures (a tricolour picture's three): each component decoded from
// sRGB, averaged, encoded again and rounded to nearest, over the size they all share.
void MixPictures(std::span<const FrameImage> pictures, const FrameImage& target);

// The same, each component mixed by table instead of in linear light.
void MixPictures(const FrameImage& a, const FrameImage& b, const FrameImage& target, const MixTable& table);
