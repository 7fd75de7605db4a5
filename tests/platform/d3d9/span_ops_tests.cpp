// The span kernels against the plain formulas they stand for, each kernel on its own whatever
// the machine would choose, over enlargements, reductions, flips and the end of a row.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/d3d9/raster/span_ops.h"
#include "tests/platform/d3d9/device_fixture.h"

namespace d3d9_test {
namespace {

struct Span {
  const char* name;
  double step;   // texels per pixel
  double start;  // texel of the first pixel
  std::size_t pixels;
  std::int32_t rowWidth;
};

const Span kSpans[] = {
    {"enlarged_7x", 1.0 / 7, 0, 1792, 256},
    {"enlarged_5x_offset", 0.2, 3.4, 333, 80},
    {"one_to_one", 1, 0, 100, 100},
    {"reduced_to_three_quarters", 4.0 / 3, 0, 768, 1024},
    {"reduced_to_a_half", 2, 1, 500, 1001},
    {"reduced_to_a_fifth", 5.33, 0, 768, 4096},
    {"flipped_enlarged", -1.0 / 3, 99.9, 300, 100},
    {"flipped_reduced", -1.5, 149.9, 100, 150},
    {"ending_at_the_last_texel", 0.25, 40, 39, 50},
};

std::vector<std::int32_t> Columns(const Span& s) {
  std::vector<std::int32_t> column(s.pixels);
  for (std::size_t i = 0; i < s.pixels; ++i)
    column[i] = static_cast<std::int32_t>(std::floor(s.start + s.step * static_cast<double>(i)));
  return column;
}

std::vector<std::uint32_t> Texels(std::int32_t width, std::uint32_t seed) {
  std::mt19937 random(seed);
  // Exactly the row, so that a read past its end is one a sanitizer sees.
  std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
  for (auto& t : row) t = static_cast<std::uint32_t>(random());
  return row;
}

class SpanTest : public ::testing::TestWithParam<Span> {};

TEST_P(SpanTest, EveryPointKernelReadsTheTexelOfEachColumn) {
  const Span& s = GetParam();
  const std::vector<std::int32_t> column = Columns(s);
  const std::vector<std::uint32_t> row = Texels(s.rowWidth, 7);
  std::vector<std::uint32_t> expected(s.pixels);
  for (std::size_t i = 0; i < s.pixels; ++i) expected[i] = row[static_cast<std::size_t>(column[i])];
  for (d3d9::PointKernel kernel : {d3d9::PointKernel::kScalar, d3d9::PointKernel::kPermute, d3d9::PointKernel::kGather}) {
    std::vector<std::uint32_t> out(s.pixels, 0);
    d3d9::PointSpanTableWith(kernel, out.data(), s.pixels, row.data(), s.rowWidth, column.data());
    EXPECT_EQ(out, expected) << "kernel " << static_cast<int>(kernel);
  }
}

TEST_P(SpanTest, BilinearAtOnceEqualsTheTwoHalvesOneAfterTheOther) {
  const Span& s = GetParam();
  // Bilinear reads texel column + 1 too.
  std::vector<std::int32_t> column = Columns(s);
  for (auto& c : column) c = std::min(c, s.rowWidth - 2);
  const std::vector<std::uint32_t> top = Texels(s.rowWidth, 1), bottom = Texels(s.rowWidth, 2);
  std::vector<std::uint16_t> weights(8 * s.pixels);
  for (std::size_t i = 0; i < s.pixels; ++i) {
    const auto fx = static_cast<std::uint16_t>((i * 37) % 256);
    for (int c = 0; c < 4; ++c) {
      weights[8 * i + 2 * c] = static_cast<std::uint16_t>(256 - fx);
      weights[8 * i + 2 * c + 1] = fx;
    }
  }
  for (d3d9::WideVectors use : {d3d9::WideVectors::kAll, d3d9::WideVectors::kNone}) {
    d3d9::UseWideVectors(use);
    const bool wide = use == d3d9::WideVectors::kAll;
    for (std::uint32_t fy : {0u, 1u, 128u, 255u}) {
      std::vector<std::uint16_t> blended(4 * static_cast<std::size_t>(s.rowWidth));
      d3d9::BlendRows(blended.data(), top.data(), bottom.data(), static_cast<std::size_t>(s.rowWidth), fy);
      std::vector<std::uint32_t> expected(s.pixels), out(s.pixels);
      d3d9::BlendColumnTable(expected.data(), s.pixels, blended.data(), 0, column.data(), weights.data());
      d3d9::BilinearSpanTable(out.data(), s.pixels, top.data(), bottom.data(), fy, column.data(), weights.data());
      EXPECT_EQ(out, expected) << "fy " << fy << (wide ? ", wide" : ", narrow");
    }
  }
  d3d9::UseWideVectors(d3d9::WideVectors::kWhereFaster);
}

INSTANTIATE_TEST_SUITE_P(Spans, SpanTest, ::testing::ValuesIn(kSpans), CaseName<Span>);

}  // namespace
}  // namespace d3d9_test
