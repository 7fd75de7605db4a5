#include "platform/d3d9/raster/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/d3d9/raster/fixed_point.h"

namespace d3d9 {

namespace {

constexpr double kGuardBand = 1 << 20;  // pixels; farther vertices are not drawn

class TriangleDrawer {
 public:
  TriangleDrawer(const RasterTarget& target, const DrawSetup& setup) : target_(target), setup_(setup) {}

  // False when nothing of the triangle is to be drawn.
  bool Setup(const RasterVertex* v[3], bool reversed);
  // Takes the scratch memory that drawing rows needs, so that a worker drawing them allocates
  // nothing.
  void PrepareRows() {
    if (setup_.blend.perPixel) shaded_.resize(target_.colour.width);
  }
  void DrawRow(i64 y);
  i64 MinY() const { return minY_; }
  i64 MaxY() const { return maxY_; }

 private:
  void Row(int y, int x0, int x1);
  void ShadeRun(int y, int x0, int x1);
  // The colours of [x0, x1) into dst[x0] .. dst[x1 - 1].
  void ShadeInto(std::uint32_t* dst, int y, int x0, int x1);
  void BlendedRow(int y, int x0, int x1);
  std::uint32_t DiffuseAt(int x, int y) const;
  std::uint32_t DepthAt(int x, int y) const {
    if (constantDepth_) return depthValue_;
    return static_cast<std::uint32_t>(std::clamp<i64>((z_.At(x, y) + (i64{1} << (kAttrFrac - 1))) >> kAttrFrac, 0, kMaxDepth24));
  }

  struct Edge {
    i64 a, b, c;  // E(x, y) = a*x + b*y + c, in pixels, bias included: inside iff E >= 0
    // Where a != 0, floor((b*y + c) / |a|) at the row being walked, with its remainder, and
    // what a row down adds to both.
    i64 quotient, remainder, quotientStep, remainderStep;
  };
  // The edges' bounds move by a fixed fraction from one row to the next: after the first row
  // they are stepped instead of divided anew for every edge and row.
  void StartWalk(i64 y);

  const RasterTarget& target_;
  const DrawSetup& setup_;
  Edge edges_[3] = {};
  i64 walkY_ = 0;
  bool walking_ = false;
  i64 minX_ = 0, maxX_ = -1, minY_ = 0, maxY_ = -1;
  bool textured_ = false;
  bool passTexel_ = false;
  TriangleSampler sampler_;
  Plane z_;
  Plane colour_[4];
  bool flatColour_ = true;
  std::uint32_t diffuse_ = 0xFFFFFFFFu;
  bool constantDepth_ = true;
  std::uint32_t depthValue_ = 0;
  std::vector<std::uint32_t> shaded_;
};

bool TriangleDrawer::Setup(const RasterVertex* v[3], bool reversed) {
  i64 X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    if (!(std::fabs(v[i]->x) <= kGuardBand && std::fabs(v[i]->y) <= kGuardBand)) return false;
    X[i] = std::llround(static_cast<double>(v[i]->x) * kSubpixel);
    Y[i] = std::llround(static_cast<double>(v[i]->y) * kSubpixel);
  }
  i64 area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  if (area == 0) return false;
  // With y pointing down, a positive area is clockwise on the screen.
  const bool clockwise = (area > 0) != reversed;
  if (setup_.cullMode == D3DCULL_CW && clockwise) return false;
  if (setup_.cullMode == D3DCULL_CCW && !clockwise) return false;
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    area = -area;
  }

  // Edge functions, positive inside; pixels exactly on an edge belong to the triangle only
  // when it is a top edge (horizontal, interior below) or a left edge (going up).
  Edge* edges = edges_;
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const i64 dx = X[j] - X[i], dy = Y[j] - Y[i];
    const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
    edges[i].a = -dy * kSubpixel;
    edges[i].b = dx * kSubpixel;
    edges[i].c = dy * X[i] - dx * Y[i] - (topLeft ? 0 : 1);
  }

  const int width = static_cast<int>(target_.colour.width), height = static_cast<int>(target_.colour.height);
  minY_ = std::max<i64>(0, CeilDiv(std::min({Y[0], Y[1], Y[2]}), kSubpixel));
  maxY_ = std::min<i64>(height - 1, FloorDiv(std::max({Y[0], Y[1], Y[2]}), kSubpixel));
  minX_ = std::max<i64>(0, CeilDiv(std::min({X[0], X[1], X[2]}), kSubpixel));
  maxX_ = std::min<i64>(width - 1, FloorDiv(std::max({X[0], X[1], X[2]}), kSubpixel));
  if (minY_ > maxY_ || minX_ > maxX_) return false;

  PlaneSetup s;
  s.x0 = static_cast<double>(X[0]) / kSubpixel;
  s.y0 = static_cast<double>(Y[0]) / kSubpixel;
  s.x10 = static_cast<double>(X[1] - X[0]) / kSubpixel;
  s.y10 = static_cast<double>(Y[1] - Y[0]) / kSubpixel;
  s.x20 = static_cast<double>(X[2] - X[0]) / kSubpixel;
  s.y20 = static_cast<double>(Y[2] - Y[0]) / kSubpixel;
  s.invArea = static_cast<double>(kSubpixel * kSubpixel) / static_cast<double>(area);
  // Planes are anchored at the pixel of the first vertex, so that its values come out exact,
  // or at the nearest drawn pixel when that vertex lies off the target.
  s.xr = static_cast<int>(std::clamp<i64>(std::llround(s.x0), minX_, maxX_));
  s.yr = static_cast<int>(std::clamp<i64>(std::llround(s.y0), minY_, maxY_));

  const bool depth = setup_.depthTest && target_.depth != nullptr;
  if (depth) {
    auto depth24 = [](float z) { return static_cast<double>(std::clamp(z, 0.0f, 1.0f)) * kMaxDepth24; };
    constantDepth_ = v[0]->z == v[1]->z && v[0]->z == v[2]->z;
    if (constantDepth_) {
      depthValue_ = static_cast<std::uint32_t>(std::lround(depth24(v[0]->z)));
    } else if (!MakePlane(s, depth24(v[0]->z), depth24(v[1]->z), depth24(v[2]->z), 1 << kAttrFrac, 1 << 30, 1 << 30, &z_)) {
      return false;
    }
  }

  if (setup_.hasDiffuse) {
    // The first vertex in the order given carries the colour under flat shading.
    diffuse_ = v[0]->diffuse;
    flatColour_ = setup_.flatShading || (v[0]->diffuse == v[1]->diffuse && v[0]->diffuse == v[2]->diffuse);
    if (!flatColour_) {
      for (int c = 0; c < 4; ++c) {
        const int shift = 8 * c;
        if (!MakePlane(s, Channel(v[0]->diffuse, shift), Channel(v[1]->diffuse, shift), Channel(v[2]->diffuse, shift),
                       1 << kAttrFrac, 1 << 20, 1 << 30, &colour_[c]))
          return false;
      }
    }
  }

  const SamplerSetup* sampler = setup_.sampler;
  textured_ = sampler != nullptr && sampler->levelCount > 0;
  passTexel_ = textured_ && PassesTexel(setup_.stage, setup_.hasDiffuse);
  if (textured_) {
    const float u[3] = {v[0]->u, v[1]->u, v[2]->u};
    const float t[3] = {v[0]->v, v[1]->v, v[2]->v};
    if (!sampler_.Setup(*sampler, s, u, t, minX_, maxX_)) return false;
  }

  return true;
}

void TriangleDrawer::StartWalk(i64 y) {
  for (Edge& e : edges_) {
    if (e.a == 0) continue;
    const i64 d = e.a > 0 ? e.a : -e.a;
    const i64 m = e.b * y + e.c;
    e.quotient = FloorDiv(m, d);
    e.remainder = m - e.quotient * d;
    e.quotientStep = FloorDiv(e.b, d);
    e.remainderStep = e.b - e.quotientStep * d;
  }
  walkY_ = y;
  walking_ = true;
}

void TriangleDrawer::DrawRow(i64 y) {
  if (y < minY_ || y > maxY_) return;
  if (!walking_ || y != walkY_) StartWalk(y);
  i64 lo = minX_, hi = maxX_;  // inclusive
  for (Edge& e : edges_) {
    if (e.a == 0) {
      if (e.b * y + e.c < 0) hi = lo - 1;
      continue;
    }
    // Inside: a*x >= -m, so x >= ceil(-m / a) = -floor(m / a) for a > 0, x <= floor(m / -a) else.
    if (e.a > 0)
      lo = std::max(lo, -e.quotient);
    else
      hi = std::min(hi, e.quotient);
    const i64 d = e.a > 0 ? e.a : -e.a;
    e.quotient += e.quotientStep;
    e.remainder += e.remainderStep;
    if (e.remainder >= d) {
      e.remainder -= d;
      ++e.quotient;
    }
  }
  ++walkY_;
  if (lo <= hi) Row(static_cast<int>(y), static_cast<int>(lo), static_cast<int>(hi + 1));
}

void TriangleDrawer::Row(int y, int x0, int x1) {
  if (setup_.blend.perPixel) {
    BlendedRow(y, x0, x1);
    return;
  }
  DepthBuffer* depth = target_.depth;
  if (!setup_.depthTest || depth == nullptr) {
    ShadeRun(y, x0, x1);
    return;
  }
  const UINT uy = static_cast<UINT>(y);
  if (constantDepth_) {
    DepthBuffer::Run runs[3];
    int count = 0;
    if (depth->ConstantRuns(uy, static_cast<UINT>(x0), static_cast<UINT>(x1), runs, &count)) {
      for (int i = 0; i < count; ++i) {
        if (!ComparePasses(setup_.depthFunc, depthValue_, runs[i].depth)) continue;
        ShadeRun(y, static_cast<int>(runs[i].x0), static_cast<int>(runs[i].x1));
        if (setup_.depthWrite) depth->WriteConstant(uy, runs[i].x0, runs[i].x1, depthValue_);
      }
      return;
    }
  }
  std::uint32_t* stored = depth->MaterializedRow(uy);
  int x = x0;
  while (x < x1) {
    while (x < x1 && !ComparePasses(setup_.depthFunc, DepthAt(x, y), stored[x])) ++x;
    const int start = x;
    while (x < x1 && ComparePasses(setup_.depthFunc, DepthAt(x, y), stored[x])) {
      if (setup_.depthWrite) stored[x] = DepthAt(x, y);
      ++x;
    }
    if (start < x) ShadeRun(y, start, x);
  }
}

void TriangleDrawer::BlendedRow(int y, int x0, int x1) {
  // Alpha test, depth test, blending and the write mask, pixel by pixel: a pixel the alpha test
  // rejects writes neither colour nor depth.
  const BlendSetup& b = setup_.blend;
  if (shaded_.size() < static_cast<std::size_t>(x1)) shaded_.resize(target_.colour.width);
  std::uint32_t* colours = shaded_.data();
  ShadeInto(colours, y, x0, x1);
  if (target_.pendingClear != nullptr) target_.pendingClear->ResolveRow(target_.colour, static_cast<UINT>(y));
  std::uint32_t* dst = target_.colour.Row(static_cast<UINT>(y));
  const bool depth = setup_.depthTest && target_.depth != nullptr;
  std::uint32_t* stored = depth ? target_.depth->MaterializedRow(static_cast<UINT>(y)) : nullptr;
  for (int x = x0; x < x1; ++x) {
    const std::uint32_t src = colours[x];
    if (b.alphaTest && !ComparePasses(b.alphaFunc, src >> 24, b.alphaRef)) continue;
    if (depth) {
      const std::uint32_t z = DepthAt(x, y);
      if (!ComparePasses(setup_.depthFunc, z, stored[x])) continue;
      if (setup_.depthWrite) stored[x] = z;
    }
    const std::uint32_t out = b.enabled ? BlendPixel(b, src, dst[x]) : src;
    dst[x] = (out & b.writeMask) | (dst[x] & ~b.writeMask);
  }
}

std::uint32_t TriangleDrawer::DiffuseAt(int x, int y) const {
  if (flatColour_) return diffuse_;
  std::uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    const i64 value = (colour_[c].At(x, y) + (i64{1} << (kAttrFrac - 1))) >> kAttrFrac;
    out |= static_cast<std::uint32_t>(std::clamp<i64>(value, 0, 255)) << (8 * c);
  }
  return out;
}

void TriangleDrawer::ShadeRun(int y, int x0, int x1) {
  if (target_.pendingClear != nullptr)
    target_.pendingClear->BeforeWrite(target_.colour, static_cast<UINT>(y), static_cast<UINT>(x0), static_cast<UINT>(x1));
  ShadeInto(target_.colour.Row(static_cast<UINT>(y)), y, x0, x1);
}

void TriangleDrawer::ShadeInto(std::uint32_t* dst, int y, int x0, int x1) {
  if (!textured_) {
    // DrawTriangles has taken the texture out of the stage.
    for (int x = x0; x < x1; ++x) dst[x] = Shade(setup_.stage, 0, DiffuseAt(x, y));
    return;
  }
  sampler_.Run(dst, y, x0, x1);
  if (setup_.sampler->opaque)
    for (int x = x0; x < x1; ++x) dst[x] |= 0xFF000000u;
  if (passTexel_) return;
  for (int x = x0; x < x1; ++x) dst[x] = Shade(setup_.stage, dst[x], DiffuseAt(x, y));
}

void DrawRows(std::vector<TriangleDrawer>& drawers, i64 first, i64 last) {
  for (i64 y = first; y <= last; ++y)
    for (TriangleDrawer& drawer : drawers) drawer.DrawRow(y);
}

// How many bands the rows of a batch are drawn in: a few per thread, for threads that finish
// early to take another, and none under the workers' minimum height.
std::size_t BandCount(const RasterWorkers& workers, i64 rows, UINT width) {
  const RasterWorkers::Banding& banding = workers.Bands();
  if (workers.Threads() < 2 || static_cast<std::uint64_t>(rows) * width < banding.minPixels) return 1;
  const i64 most = rows / std::max<i64>(banding.minBandRows, 1);
  return static_cast<std::size_t>(std::clamp<i64>(most, 1, 4 * i64{workers.Threads()}));
}

}  // namespace

void DrawTriangles(const RasterTarget& target, const DrawSetup& given, const Triangle* triangles, std::size_t count) {
  DrawSetup setup = given;
  if (setup.sampler == nullptr || setup.sampler->levelCount == 0) setup.stage = WithoutTexture(given.stage);
  // Row by row across the whole batch: each pixel still sees the triangles in their order, and
  // the target and texture stream through the cache once.
  std::vector<TriangleDrawer> drawers;
  drawers.reserve(count);
  i64 minY = 0, maxY = -1;
  for (std::size_t i = 0; i < count; ++i) {
    const RasterVertex* v[3] = {triangles[i].a, triangles[i].b, triangles[i].c};
    drawers.emplace_back(target, setup);
    if (!drawers.back().Setup(v, triangles[i].reversed)) {
      drawers.pop_back();
      continue;
    }
    if (drawers.size() == 1) {
      minY = drawers.back().MinY();
      maxY = drawers.back().MaxY();
    } else {
      minY = std::min(minY, drawers.back().MinY());
      maxY = std::max(maxY, drawers.back().MaxY());
    }
  }
  if (drawers.empty()) return;
  const i64 rows = maxY - minY + 1;
  RasterWorkers* workers = target.workers;
  const std::size_t bands = workers == nullptr ? 1 : BandCount(*workers, rows, target.colour.width);
  if (bands <= 1) {
    DrawRows(drawers, minY, maxY);
    return;
  }
  // Each thread walks its bands with drawers of its own, copied before any starts so that the
  // workers neither allocate nor share state; the rows they write are theirs alone.
  std::vector<std::vector<TriangleDrawer>> copies(workers->Threads() - 1, drawers);
  for (auto& copy : copies)
    for (TriangleDrawer& drawer : copy) drawer.PrepareRows();
  for (TriangleDrawer& drawer : drawers) drawer.PrepareRows();
  workers->Run(bands, [&](unsigned thread, std::size_t band) {
    std::vector<TriangleDrawer>& mine = thread == 0 ? drawers : copies[thread - 1];
    const i64 first = minY + rows * static_cast<i64>(band) / static_cast<i64>(bands);
    const i64 last = minY + rows * static_cast<i64>(band + 1) / static_cast<i64>(bands) - 1;
    DrawRows(mine, first, last);
  });
}

}  // namespace d3d9
