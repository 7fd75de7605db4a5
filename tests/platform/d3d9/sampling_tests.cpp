// Screen-aligned textured quads of many sizes, placements and address modes against a
// reference computed here in floating point from the documented rules: coverage by pixel
// centre with the top-left rule, texel floor(u * width) for point sampling, and for bilinear
// sampling the texels around u * width - 0.5 with 8-bit weights.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/d3d9/raster/span_ops.h"
#include "tests/platform/d3d9/device_fixture.h"

namespace d3d9_test {
namespace {

struct QuadCase {
  const char* name;
  UINT texWidth, texHeight;
  float x0, y0, x1, y1;  // corners, on 1/4 pixel
  float u0, v0, u1, v1;
  DWORD filter, address;
};

const QuadCase kQuads[] = {
    {"magnify_3x_point", 37, 23, 10, 5, 121, 74, 0, 0, 1, 1, D3DTEXF_POINT, D3DTADDRESS_WRAP},
    {"magnify_3x_linear_wrap", 37, 23, 10, 5, 121, 74, 0, 0, 1, 1, D3DTEXF_LINEAR, D3DTADDRESS_WRAP},
    {"magnify_3x_linear_clamp", 37, 23, 10, 5, 121, 74, 0, 0, 1, 1, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP},
    {"minify_linear", 160, 96, 3.25f, 2.5f, 120.75f, 90.25f, 0, 0, 1, 1, D3DTEXF_LINEAR, D3DTADDRESS_WRAP},
    {"minify_point", 160, 96, 3.25f, 2.5f, 120.75f, 90.25f, 0, 0, 1, 1, D3DTEXF_POINT, D3DTADDRESS_CLAMP},
    {"repeat_linear_wrap", 16, 8, 0, 0, 150, 100, -1.3f, -0.7f, 2.1f, 1.9f, D3DTEXF_LINEAR, D3DTADDRESS_WRAP},
    {"repeat_linear_mirror", 16, 8, 0, 0, 150, 100, -1.3f, -0.7f, 2.1f, 1.9f, D3DTEXF_LINEAR, D3DTADDRESS_MIRROR},
    {"repeat_point_clamp", 16, 8, 0, 0, 150, 100, -1.3f, -0.7f, 2.1f, 1.9f, D3DTEXF_POINT, D3DTADDRESS_CLAMP},
    {"flipped_linear", 33, 17, 20.5f, 10.5f, 140.5f, 95.5f, 1, 1, 0, 0, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP},
    {"flipped_point", 33, 17, 20.5f, 10.5f, 140.5f, 95.5f, 1, 1, 0, 0, D3DTEXF_POINT, D3DTADDRESS_WRAP},
    {"partly_off_screen_linear", 64, 48, -30.75f, -20.25f, 170.5f, 119.75f, 0, 0, 1, 1, D3DTEXF_LINEAR, D3DTADDRESS_WRAP},
    {"anisotropic_minify", 160, 96, 3.25f, 2.5f, 120.75f, 90.25f, 0, 0, 1, 1, D3DTEXF_ANISOTROPIC, D3DTADDRESS_CLAMP},
};

int Map(long i, int n, DWORD mode) {
  if (mode == D3DTADDRESS_CLAMP) return static_cast<int>(std::clamp<long>(i, 0, n - 1));
  if (mode == D3DTADDRESS_MIRROR) {
    long m = ((i % (2L * n)) + 2L * n) % (2L * n);
    return static_cast<int>(m < n ? m : 2L * n - 1 - m);
  }
  return static_cast<int>(((i % n) + n) % n);
}

// Every 256-bit loop where the processor has them, whichever this machine would choose.
class QuadSamplingTest : public DeviceTest, public ::testing::WithParamInterface<QuadCase> {
 protected:
  QuadSamplingTest() : DeviceTest(160, 110) {}
  void SetUp() override {
    d3d9::UseWideVectors(d3d9::WideVectors::kAll);
    DeviceTest::SetUp();
  }
  void TearDown() override {
    DeviceTest::TearDown();
    d3d9::UseWideVectors(d3d9::WideVectors::kWhereFaster);
  }
  void DrawAndCompare();
};

void QuadSamplingTest::DrawAndCompare() {
  const QuadCase& c = GetParam();
  std::mt19937 random(c.texWidth * 31 + c.texHeight);
  std::vector<std::uint32_t> texels(c.texWidth * c.texHeight);
  for (auto& t : texels) t = static_cast<std::uint32_t>(random());
  Com<IDirect3DTexture9> texture = MakeTexture(c.texWidth, c.texHeight, texels);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000u, 1.0f, 0), S_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), S_OK);
  ASSERT_EQ(device->SetTexture(0, texture.get()), S_OK);
  for (D3DSAMPLERSTATETYPE s : {D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER}) ASSERT_EQ(device->SetSamplerState(0, s, c.filter), S_OK);
  for (D3DSAMPLERSTATETYPE s : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV}) ASSERT_EQ(device->SetSamplerState(0, s, c.address), S_OK);
  Draw({{c.x0, c.y0, 0, 1, c.u0, c.v0}, {c.x1, c.y0, 0, 1, c.u1, c.v0}, {c.x0, c.y1, 0, 1, c.u0, c.v1},
        {c.x1, c.y1, 0, 1, c.u1, c.v1}});
  const std::vector<std::uint32_t> pixels = Pixels();

  const int w = static_cast<int>(c.texWidth), h = static_cast<int>(c.texHeight);
  auto texel = [&](long ix, long iy) { return texels[Map(iy, h, c.address) * w + Map(ix, w, c.address)]; };
  int covered = 0, oneOff = 0;
  for (int y = 0; y < static_cast<int>(height_); ++y) {
    for (int x = 0; x < static_cast<int>(width_); ++x) {
      const std::uint32_t got = pixels[y * width_ + x];
      // Left and top edges belong to the quad, right and bottom ones do not.
      const double px = x, py = y;
      const bool inside = px >= c.x0 && px < c.x1 && py >= c.y0 && py < c.y1;
      if (!inside) {
        ASSERT_EQ(got, 0u) << x << "," << y;
        continue;
      }
      ++covered;
      // In texels, with one division last so that whole texels come out exact.
      const double tw = c.texWidth, th = c.texHeight;
      const double su = (c.u0 * tw * (c.x1 - c.x0) + (px - c.x0) * (c.u1 - c.u0) * tw) / (c.x1 - c.x0);
      const double tv = (c.v0 * th * (c.y1 - c.y0) + (py - c.y0) * (c.v1 - c.v0) * th) / (c.y1 - c.y0);
      if (c.filter == D3DTEXF_POINT) {
        ASSERT_EQ(got, texel(static_cast<long>(std::floor(su)), static_cast<long>(std::floor(tv))))
            << x << "," << y;
        continue;
      }
      const double s = su - 0.5, t = tv - 0.5;
      const long ix = static_cast<long>(std::floor(s)), iy = static_cast<long>(std::floor(t));
      const int fx = static_cast<int>(std::floor((s - std::floor(s)) * 256));
      const int fy = static_cast<int>(std::floor((t - std::floor(t)) * 256));
      for (int shift = 0; shift < 32; shift += 8) {
        auto ch = [&](long i, long j) { return static_cast<int>((texel(i, j) >> shift) & 0xFF); };
        const int sum = ch(ix, iy) * (256 - fx) * (256 - fy) + ch(ix + 1, iy) * fx * (256 - fy) +
                        ch(ix, iy + 1) * (256 - fx) * fy + ch(ix + 1, iy + 1) * fx * fy;
        const int expected = (sum + 32768) >> 16;
        // A weight may land one step apart where u * width falls on a 1/256 boundary, which is
        // rare; rounding wrongly would put many channels one off.
        const int channel = static_cast<int>((got >> shift) & 0xFF);
        ASSERT_NEAR(channel, expected, 1) << x << "," << y << " channel " << shift / 8;
        if (channel != expected) ++oneOff;
      }
    }
  }
  EXPECT_GT(covered, 1000);
  EXPECT_LE(oneOff, covered / 10);  // of 4 * covered channels
}

TEST_P(QuadSamplingTest, MatchesTheFloatingPointReference) { DrawAndCompare(); }

INSTANTIATE_TEST_SUITE_P(Quads, QuadSamplingTest, ::testing::ValuesIn(kQuads), CaseName<QuadCase>);

// The same pictures from the 128-bit loops, which a machine with 256-bit ones would not run.
class NarrowVectorSamplingTest : public QuadSamplingTest {
 protected:
  void SetUp() override {
    QuadSamplingTest::SetUp();
    d3d9::UseWideVectors(d3d9::WideVectors::kNone);
  }
};

TEST_P(NarrowVectorSamplingTest, MatchesTheFloatingPointReference) { DrawAndCompare(); }

INSTANTIATE_TEST_SUITE_P(Quads, NarrowVectorSamplingTest, ::testing::ValuesIn(kQuads), CaseName<QuadCase>);

}  // namespace
}  // namespace d3d9_test
