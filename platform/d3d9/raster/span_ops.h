// The inner loops of clearing and of screen-aligned texturing, on SSE2 where the machine has it.
// Each gives exactly the values of the plain per-pixel formulas in rasterizer.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace d3d9 {

// Which 256-bit loops run where the processor has them: those measured faster here than their
// 128-bit forms (the default), all of them, or none. Tests choose, to check every form on the
// same machine; the results are the same integers whichever runs.
enum class WideVectors { kWhereFaster, kAll, kNone };
void UseWideVectors(WideVectors use);

void FillPixels(std::uint32_t* dst, std::size_t count, std::uint32_t colour);

// dst[i] = row[(s + i * ds) >> 32] for i < count; every index lies inside the row.
void PointSpan(std::uint32_t* dst, std::size_t count, const std::uint32_t* row, std::int64_t s, std::int64_t ds);

// dst[i] = row[column[i]] for i < count; the columns are monotonic, as a line's texels are, and
// lie in [0, rowWidth).
void PointSpanTable(std::uint32_t* dst, std::size_t count, const std::uint32_t* row, std::int32_t rowWidth,
                    const std::int32_t* column);

// The ways PointSpanTable can run; the fastest on this machine is measured once and used (the
// wide ones only while UseWideVectors allows them). One the processor lacks runs as kScalar.
enum class PointKernel { kScalar, kPermute, kGather };
void PointSpanTableWith(PointKernel kernel, std::uint32_t* dst, std::size_t count, const std::uint32_t* row,
                        std::int32_t rowWidth, const std::int32_t* column);
// The kernel measured fastest for enlargements and slight reductions, or for reductions by more
// than 2.
PointKernel ChosenPointKernel(bool reduction);

// The vertical half of bilinear filtering: for each of `count` texels, the four channels of
// top * (256 - fy) + bottom * fy, which fit 16 bits because the weights add up to 256.
void BlendRows(std::uint16_t* out, const std::uint32_t* top, const std::uint32_t* bottom, std::size_t count,
               std::uint32_t fy);

// The horizontal half: dst[i] mixes blended texels k and k + 1, k = (s >> 32) - first, with
// weights 256 - fx and fx, fx = bits 24..31 of s, and rounds: (sum + 2^15) >> 16 per channel.
void BlendColumns(std::uint32_t* dst, std::size_t count, const std::uint16_t* blended, std::int64_t first,
                  std::int64_t s, std::int64_t ds);

// The same with each pixel's texel column and weights (256 - fx and fx, four times over: one
// pair per channel) given.
void BlendColumnTable(std::uint32_t* dst, std::size_t count, const std::uint16_t* blended, std::int64_t first,
                      const std::int32_t* column, const std::uint16_t* weights);

// Both halves at once, pixel by pixel, for reductions, where most texel columns are read by no
// pixel: texels column[i] and column[i] + 1 of rows top and bottom, with the weights of
// BlendColumnTable and BlendRows. The same integers as the two halves one after the other.
void BilinearSpanTable(std::uint32_t* dst, std::size_t count, const std::uint32_t* top, const std::uint32_t* bottom,
                       std::uint32_t fy, const std::int32_t* column, const std::uint16_t* weights);

// Whether BilinearSpanTable was measured faster on this machine than the two halves for a
// reduction to three quarters (1024 texels to 768 pixels); by more than a half it always is.
bool DirectBilinearForMildReductions();

}  // namespace d3d9
