#include "platform/d3d9/raster/sampler.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/d3d9/raster/span_ops.h"

namespace d3d9 {

namespace {

// Rounding of a plane can leave a coordinate that is exactly a whole texel a few units short of
// it, which would floor to the texel before; a bias far below any filter's precision puts such
// exact hits on the right side.
constexpr i64 kTexBias = i64{1} << (kTexFrac - 16);

const std::uint32_t* TexelRow(const TexelLevel& level, int y) {
  return reinterpret_cast<const std::uint32_t*>(level.base + level.pitch * y);
}

std::uint32_t Fetch(const TexelLevel& level, const SamplerSetup& s, i64 ix, i64 iy) {
  bool border = false;
  const int x = MapCoord(ix, static_cast<int>(level.width), s.addressU, &border);
  const int y = MapCoord(iy, static_cast<int>(level.height), s.addressV, &border);
  return border ? s.borderColor : TexelRow(level, y)[x];
}

inline std::uint32_t Bilinear(std::uint32_t c00, std::uint32_t c01, std::uint32_t c10, std::uint32_t c11,
                              std::uint32_t fx, std::uint32_t fy) {
  // Each channel is (sum of texel * weight + 1/2) >> 16 with 8-bit weights; the vertical sums fit
  // 16 bits because the two weights add up to 256.
  const std::uint32_t gx = 256 - fx, gy = 256 - fy;
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t top = ((c00 >> shift) & 0xFF) * gx + ((c01 >> shift) & 0xFF) * fx;
    const std::uint32_t bottom = ((c10 >> shift) & 0xFF) * gx + ((c11 >> shift) & 0xFF) * fx;
    out |= ((top * gy + bottom * fy + 0x8000) >> 16) << shift;
  }
  return out;
}

// The columns x of [a, b) whose index (S0 + (x - a) * dS) >> 32 lies in [lo, hi], as [*ia, *ib).
void IndexRange(i64 S0, i64 dS, int a, int b, i64 lo, i64 hi, int* ia, int* ib) {
  const i64 low = lo * kTexOne, high = (hi + 1) * kTexOne;  // lo*2^32 <= value < high
  i64 first = a, last = b;                                    // [first, last)
  if (dS == 0) {
    if (S0 < low || S0 >= high) last = first;
  } else if (dS > 0) {
    first = std::max<i64>(first, a + CeilDiv(low - S0, dS));
    last = std::min<i64>(last, a + CeilDiv(high - S0, dS));
  } else {
    first = std::max<i64>(first, a + CeilDiv(S0 - high + 1, -dS));
    last = std::min<i64>(last, a + FloorDiv(S0 - low, -dS) + 1);
  }
  if (last < first) last = first;
  *ia = static_cast<int>(std::clamp<i64>(first, a, b));
  *ib = static_cast<int>(std::clamp<i64>(last, *ia, b));
}

}  // namespace

int MapCoord(i64 i, int n, DWORD mode, bool* border) {
  // Inside the texture every mode is the identity; only the edges pay for a division.
  if (i >= 0 && i < n) return static_cast<int>(i);
  switch (mode) {
    case D3DTADDRESS_CLAMP:
      return static_cast<int>(std::clamp<i64>(i, 0, n - 1));
    case D3DTADDRESS_MIRROR: {
      if (i < 0 && i >= -n) return static_cast<int>(-1 - i);
      if (i >= n && i < 2 * i64{n}) return static_cast<int>(2 * i64{n} - 1 - i);
      i64 m = i % (2 * i64{n});
      if (m < 0) m += 2 * i64{n};
      return static_cast<int>(m < n ? m : 2 * i64{n} - 1 - m);
    }
    case D3DTADDRESS_BORDER:
      if (i < 0 || i >= n) {
        *border = true;
        return 0;
      }
      return static_cast<int>(i);
    case D3DTADDRESS_MIRRORONCE:
      return static_cast<int>(std::clamp<i64>(i < 0 ? -1 - i : i, 0, n - 1));
    default: {  // D3DTADDRESS_WRAP
      // A filter's neighbour one texel past an edge is the common case; only repeats pay for
      // the division.
      if (i < 0 && i >= -n) return static_cast<int>(i + n);
      if (i >= n && i < 2 * i64{n}) return static_cast<int>(i - n);
      i64 m = i % n;
      if (m < 0) m += n;
      return static_cast<int>(m);
    }
  }
}

bool TriangleSampler::Setup(const SamplerSetup& sampler, const PlaneSetup& s, const float u[3], const float v[3],
                            i64 minX, i64 maxX) {
  sampler_ = &sampler;
  const TexelLevel& top = sampler.levels[0];
  double dudx, dudy, dvdx, dvdy;
  Derivatives(s, u[0], u[1], u[2], &dudx, &dudy);
  Derivatives(s, v[0], v[1], v[2], &dvdx, &dvdy);
  // Level of detail from the (constant) derivatives, in texels of the top level.
  const double rho = std::max(std::hypot(dudx * top.width, dvdx * top.height),
                              std::hypot(dudy * top.width, dvdy * top.height));
  const double lod = (rho > 0 ? std::log2(rho) : -64.0) + sampler.mipLodBias;
  const DWORD filter = lod > 0 ? sampler.minFilter : sampler.magFilter;
  linear_ = filter != D3DTEXF_NONE && filter != D3DTEXF_POINT;
  UINT levelIndex = 0;
  if (sampler.mipFilter != D3DTEXF_NONE && lod > 0) levelIndex = static_cast<UINT>(std::floor(lod + 0.5));
  levelIndex = std::max<UINT>(levelIndex, sampler.maxMipLevel);
  levelIndex = std::min<UINT>(levelIndex, sampler.levelCount - 1);
  level_ = &sampler.levels[levelIndex];
  const double w = level_->width, h = level_->height;
  const double slope = 1 << 12, value = 1 << 28;  // texels
  if (!MakePlane(s, u[0] * w, u[1] * w, u[2] * w, static_cast<double>(kTexOne), slope, value, &s_) ||
      !MakePlane(s, v[0] * h, v[1] * h, v[2] * h, static_cast<double>(kTexOne), slope, value, &t_))
    return false;
  s_.ref += kTexBias;
  t_.ref += kTexBias;
  if (t_.dx == 0 && s_.dy == 0 && maxX - minX < 65536) {
    columnX0_ = static_cast<int>(minX);
    const auto n = static_cast<std::size_t>(maxX - minX + 1);
    columnIndex_.resize(n);
    if (linear_) columnWeights_.resize(8 * n);
    for (std::size_t i = 0; i < n; ++i) {
      const i64 at = s_.At(columnX0_ + static_cast<int>(i), s_.yr);
      if (!linear_) {
        columnIndex_[i] = static_cast<std::int32_t>(std::clamp<i64>(at >> kTexFrac, INT32_MIN, INT32_MAX));
        continue;
      }
      const i64 sb = at - kTexHalf;
      const auto fx = static_cast<std::uint16_t>((sb >> (kTexFrac - 8)) & 0xFF);
      columnIndex_[i] = static_cast<std::int32_t>(std::clamp<i64>(sb >> kTexFrac, INT32_MIN, INT32_MAX));
      for (int c = 0; c < 4; ++c) {
        columnWeights_[8 * i + 2 * c] = static_cast<std::uint16_t>(256 - fx);
        columnWeights_[8 * i + 2 * c + 1] = fx;
      }
    }
    // The columns whose texels (and, for bilinear, the next ones) lie inside the texture are the
    // same on every row, and monotonic: one range, found once.
    const std::int32_t last = static_cast<std::int32_t>(level_->width) - (linear_ ? 2 : 1);
    const auto inside = [&](std::size_t i) { return columnIndex_[i] >= 0 && columnIndex_[i] <= last; };
    std::size_t first = 0;
    while (first < n && !inside(first)) ++first;
    std::size_t end = first;
    while (end < n && inside(end)) ++end;
    insideFirst_ = columnX0_ + static_cast<int>(first);
    insideEnd_ = columnX0_ + static_cast<int>(end);
    // Rows are worth keeping where a texel row covers more than one of them.
    if (!linear_ && std::abs(t_.dy) < kTexOne * 2 / 3) reuse_.resize(n);
  }
  return true;
}

std::uint32_t TriangleSampler::PointAt(i64 S, i64 T) const {
  return Fetch(*level_, *sampler_, S >> kTexFrac, T >> kTexFrac);
}

std::uint32_t TriangleSampler::LinearAt(i64 S, i64 T) const {
  S -= kTexHalf;
  T -= kTexHalf;
  const i64 ix = S >> kTexFrac, iy = T >> kTexFrac;
  const auto fx = static_cast<std::uint32_t>((S >> (kTexFrac - 8)) & 0xFF);
  const auto fy = static_cast<std::uint32_t>((T >> (kTexFrac - 8)) & 0xFF);
  const TexelLevel& level = *level_;
  const SamplerSetup& s = *sampler_;
  return Bilinear(Fetch(level, s, ix, iy), Fetch(level, s, ix + 1, iy), Fetch(level, s, ix, iy + 1),
                  Fetch(level, s, ix + 1, iy + 1), fx, fy);
}

void TriangleSampler::Run(std::uint32_t* dst, int y, int x0, int x1) {
  const i64 S = s_.At(x0, y), T = t_.At(x0, y);
  if (t_.dx == 0) {
    if (linear_)
      LinearRow(dst, S, T, x0, x1);
    else
      PointRow(dst, S, T, x0, x1);
    return;
  }
  const i64 dS = s_.dx, dT = t_.dx;
  i64 s = S, t = T;
  for (int x = x0; x < x1; ++x, s += dS, t += dT) dst[x] = linear_ ? LinearAt(s, t) : PointAt(s, t);
}

void TriangleSampler::InsideRange(i64 S, i64 dS, int x0, int x1, int* ia, int* ib) const {
  if (!columnIndex_.empty()) {
    *ia = std::clamp(insideFirst_, x0, x1);
    *ib = std::clamp(insideEnd_, *ia, x1);
    return;
  }
  const i64 last = static_cast<i64>(level_->width) - (linear_ ? 2 : 1);
  IndexRange(S, dS, x0, x1, 0, last, ia, ib);
}

// Screen-aligned rows read one or two texel rows throughout; only the columns at the ends of
// the span may need the address mode, and those take the per-pixel path.
void TriangleSampler::PointRow(std::uint32_t* dst, i64 S, i64 T, int x0, int x1) {
  // Enlarged rows: every row of one texel row is the same, whatever part of it is drawn, so the
  // texels of the whole width are taken once and copied to each.
  if (!reuse_.empty()) {
    const i64 iy = T >> kTexFrac;
    const int n = static_cast<int>(reuse_.size());
    if (!reuseValid_ || reuseRow_ != iy) {
      PointTexels(reuse_.data() - columnX0_, s_.At(columnX0_, 0), T, columnX0_, columnX0_ + n);
      reuseRow_ = iy;
      reuseValid_ = true;
    }
    std::memcpy(dst + x0, reuse_.data() + (x0 - columnX0_), static_cast<std::size_t>(x1 - x0) * 4);
    return;
  }
  PointTexels(dst, S, T, x0, x1);
}

void TriangleSampler::PointTexels(std::uint32_t* dst, i64 S, i64 T, int x0, int x1) {
  const TexelLevel& level = *level_;
  const i64 dS = s_.dx;
  bool border = false;
  const int row = MapCoord(T >> kTexFrac, static_cast<int>(level.height), sampler_->addressV, &border);
  int ia = x0, ib = x0;
  if (!border) InsideRange(S, dS, x0, x1, &ia, &ib);
  for (int x = x0; x < ia; ++x) dst[x] = PointAt(S + dS * (x - x0), T);
  if (ia < ib) {
    if (!columnIndex_.empty())
      PointSpanTable(dst + ia, static_cast<std::size_t>(ib - ia), TexelRow(level, row),
                     static_cast<std::int32_t>(level.width), columnIndex_.data() + (ia - columnX0_));
    else
      PointSpan(dst + ia, static_cast<std::size_t>(ib - ia), TexelRow(level, row), S + dS * (ia - x0), dS);
  }
  for (int x = std::max(ib, ia); x < x1; ++x) dst[x] = PointAt(S + dS * (x - x0), T);
}

void TriangleSampler::LinearRow(std::uint32_t* dst, i64 S, i64 T, int x0, int x1) {
  const TexelLevel& level = *level_;
  const i64 dS = s_.dx;
  const int h = static_cast<int>(level.height);
  const i64 Tb = T - kTexHalf;
  const i64 iy = Tb >> kTexFrac;
  const auto fy = static_cast<std::uint32_t>((Tb >> (kTexFrac - 8)) & 0xFF);
  bool border = false;
  const int row0 = MapCoord(iy, h, sampler_->addressV, &border);
  const int row1 = MapCoord(iy + 1, h, sampler_->addressV, &border);
  int ia = x0, ib = x0;
  const i64 Sb = S - kTexHalf;
  if (!border) InsideRange(Sb, dS, x0, x1, &ia, &ib);
  for (int x = x0; x < ia; ++x) dst[x] = LinearAt(S + dS * (x - x0), T);
  if (ia < ib) {
    const std::uint32_t* r0 = TexelRow(level, row0);
    const std::uint32_t* r1 = TexelRow(level, row1);
    const i64 s0 = Sb + dS * (ia - x0), s1 = Sb + dS * (ib - 1 - x0);
    const i64 first = std::min(s0, s1) >> kTexFrac, last = (std::max(s0, s1) >> kTexFrac) + 1;
    const auto pixels = static_cast<std::size_t>(ib - ia);
    const auto columns = static_cast<std::size_t>(last - first + 1);
    const bool reduction = columns > 2 * pixels || (columns > pixels && DirectBilinearForMildReductions());
    if (!columnIndex_.empty() && reduction) {
      // A reduction reads few of the columns: each pixel from its own four texels.
      const auto at = static_cast<std::size_t>(ia - columnX0_);
      BilinearSpanTable(dst + ia, pixels, r0, r1, fy, columnIndex_.data() + at, columnWeights_.data() + 8 * at);
    } else if (columns <= 4 * pixels) {
      // Separable: blend the two texel rows once per column, then each pixel from two columns.
      blended_.resize(4 * columns);
      BlendRows(blended_.data(), r0 + first, r1 + first, columns, fy);
      if (!columnIndex_.empty()) {
        const auto at = static_cast<std::size_t>(ia - columnX0_);
        BlendColumnTable(dst + ia, pixels, blended_.data(), first, columnIndex_.data() + at,
                         columnWeights_.data() + 8 * at);
      } else {
        BlendColumns(dst + ia, pixels, blended_.data(), first, s0, dS);
      }
    } else {
      i64 s = s0;
      for (int x = ia; x < ib; ++x, s += dS) {
        const i64 ix = s >> kTexFrac;
        const auto fx = static_cast<std::uint32_t>((s >> (kTexFrac - 8)) & 0xFF);
        dst[x] = Bilinear(r0[ix], r0[ix + 1], r1[ix], r1[ix + 1], fx, fy);
      }
    }
  }
  for (int x = std::max(ib, ia); x < x1; ++x) dst[x] = LinearAt(S + dS * (x - x0), T);
}

}  // namespace d3d9
