// A batch drawn in bands on several threads leaves exactly the pixels and depths of the same
// batch drawn row after row on one, for the kinds of scene the viewer draws and for targets whose
// height no band height divides.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/raster/deferred_clear.h"
#include "platform/d3d9/raster/depth_buffer.h"
#include "platform/d3d9/raster/pixel_buffer.h"
#include "platform/d3d9/raster/raster_workers.h"
#include "platform/d3d9/raster/rasterizer.h"

namespace {

using d3d9::RasterVertex;

struct Quad {
  float x0, y0, x1, y1;
  float z = 0.5f;
  std::uint32_t colour = 0xFFFFFFFFu;      // the top left vertex's; the others' below
  std::uint32_t otherColour = 0xFFFFFFFFu;  // differs for Gouraud shading
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  float skew = 0;  // moves the bottom edge sideways: no longer screen-aligned
};

struct Scene {
  std::string name;
  UINT width, height;
  UINT textureWidth = 0, textureHeight = 0;  // 0: untextured
  DWORD filter = D3DTEXF_POINT;
  bool blend = false;
  bool depth = false;
  std::vector<Quad> quads;
};

std::vector<Scene> Scenes() {
  std::vector<Scene> scenes;
  // The picture enlarged into a frame with margins (texturemode 1, point and linear).
  scenes.push_back({"enlarged_point", 301, 97, 32, 24, D3DTEXF_POINT, false, true, {{10.5f, 3, 290.5f, 95}}});
  scenes.push_back({"enlarged_linear", 301, 97, 32, 24, D3DTEXF_LINEAR, false, true, {{10.5f, 3, 290.5f, 95}}});
  // A texture many times the frame (texturemode 32), shrunk.
  scenes.push_back({"shrunk_point", 67, 45, 512, 384, D3DTEXF_POINT, false, true, {{0, 0, 67, 45}}});
  scenes.push_back({"shrunk_linear", 67, 45, 512, 384, D3DTEXF_LINEAR, false, true, {{2, 1, 66, 44}}});
  // Lines mixed from two pictures: quads of alternate rows, a blended one across them.
  Scene mixed{"blended_gouraud", 129, 61, 16, 12, D3DTEXF_LINEAR, true, false, {}};
  for (int y = 0; y < 61; y += 2) mixed.quads.push_back({0, static_cast<float>(y), 129, static_cast<float>(y + 1)});
  mixed.quads.push_back({5, 4, 120, 57, 0.5f, 0x80FF2040u, 0x20104080u, 0, 0, 1, 1, 9});
  scenes.push_back(mixed);
  scenes.push_back({"untextured_skewed_depth", 83, 59, 0, 0, D3DTEXF_POINT, false, true,
                    {{3, 2, 70, 50, 0.75f, 0xFF102030u, 0xFFA0B0C0u, 0, 0, 1, 1, 11},
                     {20, 10, 80, 58, 0.25f, 0xFF00FF00u, 0xFF0000FFu, 0, 0, 1, 1, -7}}});
  scenes.push_back({"one_row", 300, 1, 32, 24, D3DTEXF_POINT, false, true, {{0, 0, 300, 1}}});
  scenes.push_back({"two_rows_blended", 300, 2, 32, 24, D3DTEXF_LINEAR, true, false,
                    {{1, 0, 299, 2, 0.5f, 0x80FFFFFFu, 0x80FFFFFFu}}});
  return scenes;
}

// What a target holds after a scene: colours (every owed clear carried out) and depths.
struct Drawn {
  std::vector<std::uint32_t> colour;
  std::vector<std::uint32_t> depth;
};

Drawn Draw(const Scene& scene, d3d9::RasterWorkers* workers) {
  d3d9::PixelBuffer pixels = d3d9::PixelBuffer::Allocate(scene.width, scene.height);
  d3d9::DeferredClear clear;
  d3d9::DepthBuffer depth;
  EXPECT_TRUE(pixels.Valid() && clear.Allocate(scene.height) && depth.Allocate(scene.width, scene.height));
  clear.Clear(0xFF203040u);
  depth.Clear(d3d9::kMaxDepth24);

  d3d9::PixelBuffer texels = d3d9::PixelBuffer::Allocate(scene.textureWidth, scene.textureHeight);
  for (UINT y = 0; y < scene.textureHeight; ++y)
    for (UINT x = 0; x < scene.textureWidth; ++x)
      texels.View().Row(y)[x] =
          0xFF000000u | ((x * 37 + y * 11) & 0xFF) << 16 | ((x ^ y) * 29 & 0xFF) << 8 | (y * 53 & 0xFF);
  const d3d9::TexelLevel level{texels.View().base, texels.Pitch(), scene.textureWidth, scene.textureHeight};
  d3d9::SamplerSetup sampler;
  sampler.levels = &level;
  sampler.levelCount = 1;
  sampler.magFilter = sampler.minFilter = scene.filter;
  sampler.addressU = sampler.addressV = D3DTADDRESS_CLAMP;

  d3d9::DrawSetup setup;
  setup.cullMode = D3DCULL_NONE;
  setup.depthTest = scene.depth;
  setup.hasDiffuse = true;
  setup.sampler = scene.textureWidth != 0 ? &sampler : nullptr;
  if (scene.blend) {
    setup.blend.enabled = setup.blend.perPixel = true;
    setup.blend.srcBlend = D3DBLEND_SRCALPHA;
    setup.blend.destBlend = D3DBLEND_INVSRCALPHA;
  }
  std::vector<RasterVertex> vertices;
  vertices.reserve(4 * scene.quads.size());
  std::vector<d3d9::Triangle> triangles;
  for (const Quad& q : scene.quads) {
    const std::size_t at = vertices.size();
    vertices.push_back({q.x0, q.y0, q.z, q.u0, q.v0, q.colour});
    vertices.push_back({q.x1, q.y0, q.z, q.u1, q.v0, q.otherColour});
    vertices.push_back({q.x0 + q.skew, q.y1, q.z, q.u0, q.v1, q.otherColour});
    vertices.push_back({q.x1 + q.skew, q.y1, q.z, q.u1, q.v1, q.colour});
    triangles.push_back({&vertices[at], &vertices[at + 1], &vertices[at + 2], false});
    triangles.push_back({&vertices[at + 1], &vertices[at + 3], &vertices[at + 2], false});
  }
  const d3d9::RasterTarget target{pixels.View(), &depth, &clear, workers};
  // The blended scene draws its quads one batch each, as the device does one draw at a time.
  if (scene.blend) {
    for (std::size_t i = 0; i < triangles.size(); i += 2) d3d9::DrawTriangles(target, setup, &triangles[i], 2);
  } else {
    d3d9::DrawTriangles(target, setup, triangles.data(), triangles.size());
  }

  clear.ResolveAll(pixels.View());
  Drawn drawn;
  for (UINT y = 0; y < scene.height; ++y) {
    for (UINT x = 0; x < scene.width; ++x) {
      drawn.colour.push_back(pixels.View().Row(y)[x]);
      drawn.depth.push_back(depth.At(x, y));
    }
  }
  return drawn;
}

struct Split {
  const char* name;
  unsigned threads;
  std::uint32_t minBandRows;
};

TEST(BandedDraw, EqualsTheDrawOfOneThreadPixelForPixel) {
  const Split splits[] = {
      {"rows_one_by_one", 4, 1}, {"bands_of_seven", 3, 7}, {"two_threads", 2, 2}, {"many_threads", 9, 1}};
  for (const Scene& scene : Scenes()) {
    const Drawn alone = Draw(scene, nullptr);
    bool drewSomething = false;
    for (std::uint32_t c : alone.colour) drewSomething = drewSomething || c != 0xFF203040u;
    EXPECT_TRUE(drewSomething) << scene.name << " draws nothing and shows nothing";
    for (const Split& split : splits) {
      d3d9::RasterWorkers workers(split.threads, {split.minBandRows, 0});
      const Drawn banded = Draw(scene, &workers);
      EXPECT_EQ(banded.colour, alone.colour) << scene.name << ", " << split.name;
      EXPECT_EQ(banded.depth, alone.depth) << scene.name << ", " << split.name;
    }
  }
}

TEST(RasterWorkers, RunEveryIndexOnceAndPassAFailureOn) {
  d3d9::RasterWorkers workers(4, {});
  for (int batch = 0; batch < 50; ++batch) {
    std::vector<int> runs(37, 0);
    workers.Run(runs.size(), [&](unsigned thread, std::size_t i) {
      EXPECT_LT(thread, workers.Threads());
      ++runs[i];
    });
    EXPECT_EQ(runs, std::vector<int>(37, 1)) << "batch " << batch;
  }
  EXPECT_THROW(workers.Run(9, [](unsigned, std::size_t i) { if (i == 5) throw std::bad_alloc(); }), std::bad_alloc);
  int after = 0;
  workers.Run(1, [&](unsigned, std::size_t) { ++after; });
  EXPECT_EQ(after, 1) << "the workers still run after a failed batch";
}

}  // namespace
