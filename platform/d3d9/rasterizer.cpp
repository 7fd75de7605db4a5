#include "platform/d3d9/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d3d9/span_ops.h"

namespace d3d9 {

namespace {

using i64 = std::int64_t;

constexpr i64 kSubpixel = 256;         // vertex positions snap to 1/256 pixel
constexpr double kGuardBand = 1 << 20;  // pixels; farther vertices are not drawn
constexpr int kTexFrac = 32;           // fraction bits of texel coordinates
constexpr i64 kTexOne = i64{1} << kTexFrac;
constexpr i64 kTexHalf = kTexOne / 2;
constexpr i64 kTexBias = i64{1} << (kTexFrac - 16);
constexpr int kAttrFrac = 16;  // fraction bits of depth and colour planes

i64 FloorDiv(i64 a, i64 b) {  // b > 0
  i64 q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return q;
}
i64 CeilDiv(i64 a, i64 b) { return -FloorDiv(-a, b); }

// A value c + dx*(x - xr) + dy*(y - yr) at integer pixel (x, y), all in fixed point, so that
// stepping along a row and evaluating afresh agree to the last bit.
struct Plane {
  i64 ref = 0, dx = 0, dy = 0;
  int xr = 0, yr = 0;
  i64 At(int x, int y) const { return ref + dx * (x - xr) + dy * (y - yr); }
};

struct PlaneSetup {
  double x0, y0;  // vertex 0, in pixels
  double x10, y10, x20, y20;
  double invArea;
  int xr, yr;
};

void Derivatives(const PlaneSetup& s, double f0, double f1, double f2, double* dfdx, double* dfdy) {
  const double df1 = f1 - f0, df2 = f2 - f0;
  *dfdx = (df1 * s.y20 - df2 * s.y10) * s.invArea;
  *dfdy = (df2 * s.x10 - df1 * s.x20) * s.invArea;
}

// False where the plane's values would not fit: a slope beyond `slopeLimit` per pixel or a value
// at the reference pixel beyond `valueLimit` (the reference lies inside the drawn box, so
// every value and every step stays well inside 64 bits).
bool MakePlane(const PlaneSetup& s, double f0, double f1, double f2, double scale, double slopeLimit,
               double valueLimit, Plane* plane) {
  double dfdx, dfdy;
  Derivatives(s, f0, f1, f2, &dfdx, &dfdy);
  const double ref = f0 + dfdx * (s.xr - s.x0) + dfdy * (s.yr - s.y0);
  if (!(std::fabs(dfdx) <= slopeLimit && std::fabs(dfdy) <= slopeLimit && std::fabs(ref) <= valueLimit)) return false;
  plane->ref = std::llround(ref * scale);
  plane->dx = std::llround(dfdx * scale);
  plane->dy = std::llround(dfdy * scale);
  plane->xr = s.xr;
  plane->yr = s.yr;
  return true;
}

int MapCoord(i64 i, int n, DWORD mode, bool* border) {
  switch (mode) {
    case D3DTADDRESS_CLAMP:
      return static_cast<int>(std::clamp<i64>(i, 0, n - 1));
    case D3DTADDRESS_MIRROR: {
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
      i64 m = i % n;
      if (m < 0) m += n;
      return static_cast<int>(m);
    }
  }
}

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

std::uint32_t SamplePoint(const TexelLevel& level, const SamplerSetup& s, i64 S, i64 T) {
  return Fetch(level, s, S >> kTexFrac, T >> kTexFrac);
}

std::uint32_t SampleLinear(const TexelLevel& level, const SamplerSetup& s, i64 S, i64 T) {
  S -= kTexHalf;
  T -= kTexHalf;
  const i64 ix = S >> kTexFrac, iy = T >> kTexFrac;
  const auto fx = static_cast<std::uint32_t>((S >> (kTexFrac - 8)) & 0xFF);
  const auto fy = static_cast<std::uint32_t>((T >> (kTexFrac - 8)) & 0xFF);
  return Bilinear(Fetch(level, s, ix, iy), Fetch(level, s, ix + 1, iy), Fetch(level, s, ix, iy + 1),
                  Fetch(level, s, ix + 1, iy + 1), fx, fy);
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

bool DepthPasses(DWORD func, std::uint32_t z, std::uint32_t stored) {
  switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return z < stored;
    case D3DCMP_EQUAL: return z == stored;
    case D3DCMP_LESSEQUAL: return z <= stored;
    case D3DCMP_GREATER: return z > stored;
    case D3DCMP_NOTEQUAL: return z != stored;
    case D3DCMP_GREATEREQUAL: return z >= stored;
    default: return true;
  }
}

std::uint32_t Channel(std::uint32_t c, int shift) { return (c >> shift) & 0xFF; }

std::uint32_t Argument(DWORD arg, std::uint32_t texel, std::uint32_t diffuse, std::uint32_t factor) {
  std::uint32_t value;
  switch (arg & 0x0F) {
    case D3DTA_TEXTURE: value = texel; break;
    case D3DTA_TFACTOR: value = factor; break;
    case D3DTA_SPECULAR: value = 0; break;  // the specular colour is not interpolated
    default: value = diffuse; break;  // D3DTA_DIFFUSE, and D3DTA_CURRENT on stage 0
  }
  if (arg & D3DTA_COMPLEMENT) value = ~value;
  if (arg & D3DTA_ALPHAREPLICATE) {
    const std::uint32_t a = value >> 24;
    value = (a << 24) | (a << 16) | (a << 8) | a;
  }
  return value;
}

std::uint32_t Combine(DWORD op, std::uint32_t a1, std::uint32_t a2, std::uint32_t current, int shift) {
  const std::uint32_t x = Channel(a1, shift), y = Channel(a2, shift);
  switch (op) {
    case D3DTOP_DISABLE: return Channel(current, shift);
    case D3DTOP_SELECTARG1: return x;
    case D3DTOP_SELECTARG2: return y;
    case D3DTOP_MODULATE: return (x * y + 127) / 255;
    case D3DTOP_MODULATE2X: return std::min<std::uint32_t>(2 * ((x * y + 127) / 255), 255);
    case D3DTOP_MODULATE4X: return std::min<std::uint32_t>(4 * ((x * y + 127) / 255), 255);
    case D3DTOP_ADD: return std::min<std::uint32_t>(x + y, 255);
    case D3DTOP_ADDSIGNED: return static_cast<std::uint32_t>(std::clamp<int>(static_cast<int>(x + y) - 128, 0, 255));
    case D3DTOP_SUBTRACT: return x > y ? x - y : 0;
    default: return x;
  }
}

std::uint32_t Shade(const StageSetup& stage, std::uint32_t texel, std::uint32_t diffuse) {
  const std::uint32_t c1 = Argument(stage.colorArg1, texel, diffuse, stage.textureFactor);
  const std::uint32_t c2 = Argument(stage.colorArg2, texel, diffuse, stage.textureFactor);
  // A disabled colour operation disables the alpha one too.
  const DWORD alphaOp = stage.colorOp == D3DTOP_DISABLE ? D3DTOP_DISABLE : stage.alphaOp;
  const std::uint32_t a1 = Argument(stage.alphaArg1, texel, diffuse, stage.textureFactor);
  const std::uint32_t a2 = Argument(stage.alphaArg2, texel, diffuse, stage.textureFactor);
  return Combine(stage.colorOp, c1, c2, diffuse, 0) | (Combine(stage.colorOp, c1, c2, diffuse, 8) << 8) |
         (Combine(stage.colorOp, c1, c2, diffuse, 16) << 16) | (Combine(alphaOp, a1, a2, diffuse, 24) << 24);
}

bool IsTexelArg(DWORD arg) { return arg == D3DTA_TEXTURE; }
bool IsWhiteArg(DWORD arg, bool hasDiffuse, std::uint32_t factor) {
  if (arg == D3DTA_DIFFUSE || arg == D3DTA_CURRENT) return !hasDiffuse;
  if (arg == D3DTA_TFACTOR) return factor == 0xFFFFFFFFu;
  return false;
}

// True when stage 0 hands the texel on unchanged: MODULATE by opaque white, or a plain select.
bool PassesTexel(const DrawSetup& d) {
  const StageSetup& s = d.stage;
  auto passes = [&](DWORD op, DWORD arg1, DWORD arg2) {
    if (op == D3DTOP_SELECTARG1) return IsTexelArg(arg1);
    if (op == D3DTOP_SELECTARG2) return IsTexelArg(arg2);
    if (op == D3DTOP_MODULATE)
      return (IsTexelArg(arg1) && IsWhiteArg(arg2, d.hasDiffuse, s.textureFactor)) ||
             (IsTexelArg(arg2) && IsWhiteArg(arg1, d.hasDiffuse, s.textureFactor));
    return false;
  };
  return passes(s.colorOp, s.colorArg1, s.colorArg2) && passes(s.alphaOp, s.alphaArg1, s.alphaArg2);
}

std::uint32_t BlendFactor(DWORD factor, std::uint32_t src, std::uint32_t dst, std::uint32_t constant, int shift) {
  const std::uint32_t sa = src >> 24, da = dst >> 24;
  switch (factor) {
    case 1: return 0;                                 // D3DBLEND_ZERO
    case 2: return 255;                               // D3DBLEND_ONE
    case 3: return Channel(src, shift);               // D3DBLEND_SRCCOLOR
    case 4: return 255 - Channel(src, shift);         // D3DBLEND_INVSRCCOLOR
    case 5: return sa;                                // D3DBLEND_SRCALPHA
    case 6: return 255 - sa;                          // D3DBLEND_INVSRCALPHA
    case 7: return da;                                // D3DBLEND_DESTALPHA
    case 8: return 255 - da;                          // D3DBLEND_INVDESTALPHA
    case 9: return Channel(dst, shift);               // D3DBLEND_DESTCOLOR
    case 10: return 255 - Channel(dst, shift);        // D3DBLEND_INVDESTCOLOR
    case 11: return shift == 24 ? 255 : std::min(sa, 255 - da);  // D3DBLEND_SRCALPHASAT
    case 14: return Channel(constant, shift);         // D3DBLEND_BLENDFACTOR
    case 15: return 255 - Channel(constant, shift);   // D3DBLEND_INVBLENDFACTOR
    default: return 255;
  }
}

std::uint32_t BlendPixel(const BlendSetup& b, std::uint32_t src, std::uint32_t dst) {
  DWORD srcFactor = b.srcBlend, dstFactor = b.destBlend;
  if (srcFactor == 12) {  // D3DBLEND_BOTHSRCALPHA: source alpha and its inverse
    srcFactor = 5;
    dstFactor = 6;
  } else if (srcFactor == 13) {  // D3DBLEND_BOTHINVSRCALPHA
    srcFactor = 6;
    dstFactor = 5;
  }
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int s = static_cast<int>((Channel(src, shift) * BlendFactor(srcFactor, src, dst, b.factor, shift) + 127) / 255);
    const int d = static_cast<int>((Channel(dst, shift) * BlendFactor(dstFactor, src, dst, b.factor, shift) + 127) / 255);
    int value;
    switch (b.op) {
      case 2: value = s - d; break;            // D3DBLENDOP_SUBTRACT
      case 3: value = d - s; break;            // D3DBLENDOP_REVSUBTRACT
      case 4: value = std::min(Channel(src, shift), Channel(dst, shift)); break;  // D3DBLENDOP_MIN
      case 5: value = std::max(Channel(src, shift), Channel(dst, shift)); break;  // D3DBLENDOP_MAX
      default: value = s + d; break;           // D3DBLENDOP_ADD
    }
    out |= static_cast<std::uint32_t>(std::clamp(value, 0, 255)) << shift;
  }
  return out;
}

class TriangleDrawer {
 public:
  TriangleDrawer(const RasterTarget& target, const DrawSetup& setup) : target_(target), setup_(setup) {}

  // False when nothing of the triangle is to be drawn.
  bool Setup(const RasterVertex* v[3], bool reversed);
  void DrawRow(i64 y);
  i64 MinY() const { return minY_; }
  i64 MaxY() const { return maxY_; }

 private:
  void Row(int y, int x0, int x1);
  void ShadeRun(int y, int x0, int x1);
  // The colours of [x0, x1) into dst[x0] .. dst[x1 - 1].
  void ShadeInto(std::uint32_t* dst, int y, int x0, int x1);
  void BlendedRow(int y, int x0, int x1);
  void TexelRun(std::uint32_t* dst, int y, int x0, int x1);
  std::uint32_t DiffuseAt(int x, int y) const;
  std::uint32_t DepthAt(int x, int y) const {
    if (constantDepth_) return depthValue_;
    return static_cast<std::uint32_t>(std::clamp<i64>((z_.At(x, y) + (i64{1} << (kAttrFrac - 1))) >> kAttrFrac, 0, kMaxDepth24));
  }

  struct Edge {
    i64 a, b, c;  // E(x, y) = a*x + b*y + c, in pixels, bias included: inside iff E >= 0
  };

  const RasterTarget& target_;
  const DrawSetup& setup_;
  Edge edges_[3] = {};
  i64 minX_ = 0, maxX_ = -1, minY_ = 0, maxY_ = -1;
  bool textured_ = false;
  bool linear_ = false;
  bool passTexel_ = false;
  const TexelLevel* level_ = nullptr;
  Plane s_, t_, z_;
  Plane colour_[4];
  bool flatColour_ = true;
  std::uint32_t diffuse_ = 0xFFFFFFFFu;
  bool constantDepth_ = true;
  std::uint32_t depthValue_ = 0;
  std::vector<std::uint16_t> blended_;
  std::vector<std::uint32_t> shaded_;
  // For screen-aligned drawing, the texel column (and bilinear weights) of each pixel column,
  // the same on every row.
  int columnX0_ = 0;
  std::vector<std::int32_t> columnIndex_;
  std::vector<std::uint16_t> columnWeights_;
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
  const i64 minX = minX_, maxX = maxX_;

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
  if (textured_) {
    const TexelLevel& top = sampler->levels[0];
    double dudx, dudy, dvdx, dvdy;
    Derivatives(s, v[0]->u, v[1]->u, v[2]->u, &dudx, &dudy);
    Derivatives(s, v[0]->v, v[1]->v, v[2]->v, &dvdx, &dvdy);
    // Level of detail from the (constant) derivatives, in texels of the top level.
    const double rho = std::max(std::hypot(dudx * top.width, dvdx * top.height),
                                std::hypot(dudy * top.width, dvdy * top.height));
    const double lod = (rho > 0 ? std::log2(rho) : -64.0) + sampler->mipLodBias;
    const DWORD filter = lod > 0 ? sampler->minFilter : sampler->magFilter;
    linear_ = filter != D3DTEXF_NONE && filter != D3DTEXF_POINT;
    UINT levelIndex = 0;
    if (sampler->mipFilter != D3DTEXF_NONE && lod > 0) levelIndex = static_cast<UINT>(std::floor(lod + 0.5));
    levelIndex = std::max<UINT>(levelIndex, sampler->maxMipLevel);
    levelIndex = std::min<UINT>(levelIndex, sampler->levelCount - 1);
    level_ = &sampler->levels[levelIndex];
    const double w = level_->width, h = level_->height;
    const double slope = 1 << 12, value = 1 << 28;  // texels
    if (!MakePlane(s, v[0]->u * w, v[1]->u * w, v[2]->u * w, static_cast<double>(kTexOne), slope, value, &s_) ||
        !MakePlane(s, v[0]->v * h, v[1]->v * h, v[2]->v * h, static_cast<double>(kTexOne), slope, value, &t_))
      return false;
    // Rounding of the plane can leave a coordinate that is exactly a whole texel a few units
    // short of it, which would floor to the texel before; a bias far below any filter's
    // precision puts such exact hits on the right side.
    s_.ref += kTexBias;
    t_.ref += kTexBias;
    passTexel_ = PassesTexel(setup_);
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
          columnWeights_[8 * i + c] = static_cast<std::uint16_t>(256 - fx);
          columnWeights_[8 * i + 4 + c] = fx;
        }
      }
    }
  } else {
    passTexel_ = false;
  }

  return true;
}

void TriangleDrawer::DrawRow(i64 y) {
  if (y < minY_ || y > maxY_) return;
  i64 lo = minX_, hi = maxX_;  // inclusive
  for (const Edge& e : edges_) {
    const i64 m = e.b * y + e.c;
    if (e.a > 0) {
      lo = std::max(lo, CeilDiv(-m, e.a));
    } else if (e.a < 0) {
      hi = std::min(hi, FloorDiv(m, -e.a));
    } else if (m < 0) {
      hi = lo - 1;
    }
  }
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
        if (!DepthPasses(setup_.depthFunc, depthValue_, runs[i].depth)) continue;
        ShadeRun(y, static_cast<int>(runs[i].x0), static_cast<int>(runs[i].x1));
        if (setup_.depthWrite) depth->WriteConstant(uy, runs[i].x0, runs[i].x1, depthValue_);
      }
      return;
    }
  }
  std::uint32_t* stored = depth->MaterializedRow(uy);
  int x = x0;
  while (x < x1) {
    while (x < x1 && !DepthPasses(setup_.depthFunc, DepthAt(x, y), stored[x])) ++x;
    const int start = x;
    while (x < x1 && DepthPasses(setup_.depthFunc, DepthAt(x, y), stored[x])) {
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
    if (b.alphaTest && !DepthPasses(b.alphaFunc, src >> 24, b.alphaRef)) continue;
    if (depth) {
      const std::uint32_t z = DepthAt(x, y);
      if (!DepthPasses(setup_.depthFunc, z, stored[x])) continue;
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
    for (int x = x0; x < x1; ++x) dst[x] = Shade(setup_.stage, 0xFFFFFFFFu, DiffuseAt(x, y));
    return;
  }
  TexelRun(dst, y, x0, x1);
  if (setup_.sampler->opaque)
    for (int x = x0; x < x1; ++x) dst[x] |= 0xFF000000u;
  if (passTexel_) return;
  for (int x = x0; x < x1; ++x) dst[x] = Shade(setup_.stage, dst[x], DiffuseAt(x, y));
}

void TriangleDrawer::TexelRun(std::uint32_t* dst, int y, int x0, int x1) {
  const TexelLevel& level = *level_;
  const SamplerSetup& sampler = *setup_.sampler;
  i64 S = s_.At(x0, y), T = t_.At(x0, y);
  const i64 dS = s_.dx, dT = t_.dx;
  const int w = static_cast<int>(level.width), h = static_cast<int>(level.height);

  // Screen-aligned rows read one or two texel rows throughout; only the columns at the ends of
  // the span may need the address mode, and those take the per-pixel path.
  bool border = false;
  if (dT == 0 && !linear_) {
    const i64 iy = T >> kTexFrac;
    const int row = MapCoord(iy, h, sampler.addressV, &border);
    int ia = x0, ib = x0;
    if (!border) IndexRange(S, dS, x0, x1, 0, w - 1, &ia, &ib);
    for (int x = x0; x < ia; ++x) dst[x] = SamplePoint(level, sampler, S + dS * (x - x0), T);
    if (ia < ib) {
      if (!columnIndex_.empty())
        PointSpanTable(dst + ia, static_cast<std::size_t>(ib - ia), TexelRow(level, row),
                       columnIndex_.data() + (ia - columnX0_));
      else
        PointSpan(dst + ia, static_cast<std::size_t>(ib - ia), TexelRow(level, row), S + dS * (ia - x0), dS);
    }
    for (int x = std::max(ib, ia); x < x1; ++x) dst[x] = SamplePoint(level, sampler, S + dS * (x - x0), T);
    return;
  }
  if (dT == 0 && linear_) {
    const i64 Tb = T - kTexHalf;
    const i64 iy = Tb >> kTexFrac;
    const auto fy = static_cast<std::uint32_t>((Tb >> (kTexFrac - 8)) & 0xFF);
    const int row0 = MapCoord(iy, h, sampler.addressV, &border);
    const int row1 = MapCoord(iy + 1, h, sampler.addressV, &border);
    int ia = x0, ib = x0;
    const i64 Sb = S - kTexHalf;
    if (!border) IndexRange(Sb, dS, x0, x1, 0, w - 2, &ia, &ib);
    for (int x = x0; x < ia; ++x) dst[x] = SampleLinear(level, sampler, S + dS * (x - x0), T);
    if (ia < ib) {
      const std::uint32_t* r0 = TexelRow(level, row0);
      const std::uint32_t* r1 = TexelRow(level, row1);
      const i64 s0 = Sb + dS * (ia - x0), s1 = Sb + dS * (ib - 1 - x0);
      const i64 first = std::min(s0, s1) >> kTexFrac, last = (std::max(s0, s1) >> kTexFrac) + 1;
      const auto pixels = static_cast<std::size_t>(ib - ia);
      const auto columns = static_cast<std::size_t>(last - first + 1);
      if (columns <= 4 * pixels) {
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
    for (int x = std::max(ib, ia); x < x1; ++x) dst[x] = SampleLinear(level, sampler, S + dS * (x - x0), T);
    return;
  }
  for (int x = x0; x < x1; ++x, S += dS, T += dT)
    dst[x] = linear_ ? SampleLinear(level, sampler, S, T) : SamplePoint(level, sampler, S, T);
}

}  // namespace

void DrawTriangles(const RasterTarget& target, const DrawSetup& setup, const Triangle* triangles, std::size_t count) {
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
  for (i64 y = minY; y <= maxY; ++y)
    for (TriangleDrawer& drawer : drawers) drawer.DrawRow(y);
}

}  // namespace d3d9
