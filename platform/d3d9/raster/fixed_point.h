// The fixed-point arithmetic of the rasterizer: attribute planes evaluated exactly at integer
// pixels, so that stepping along a row and evaluating afresh agree to the last bit.
#pragma once

#include <cstdint>

namespace d3d9 {

using i64 = std::int64_t;

constexpr i64 kSubpixel = 256;  // vertex positions snap to 1/256 pixel
constexpr int kTexFrac = 32;    // fraction bits of texel coordinates
constexpr i64 kTexOne = i64{1} << kTexFrac;
constexpr i64 kTexHalf = kTexOne / 2;
constexpr int kAttrFrac = 16;  // fraction bits of depth and colour planes

inline i64 FloorDiv(i64 a, i64 b) {  // b > 0
  i64 q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return q;
}
inline i64 CeilDiv(i64 a, i64 b) { return -FloorDiv(-a, b); }

// A value ref + dx*(x - xr) + dy*(y - yr) at integer pixel (x, y).
struct Plane {
  i64 ref = 0, dx = 0, dy = 0;
  int xr = 0, yr = 0;
  i64 At(int x, int y) const { return ref + dx * (x - xr) + dy * (y - yr); }
};

// A triangle's geometry for planes: vertex 0 and the edges from it, in pixels, and the
// reference pixel the planes are anchored at.
struct PlaneSetup {
  double x0, y0;
  double x10, y10, x20, y20;
  double invArea;
  int xr, yr;
};

// The screen-space derivatives of a value given at the three vertices.
void Derivatives(const PlaneSetup& s, double f0, double f1, double f2, double* dfdx, double* dfdy);

// False where the plane's values would not fit: a slope beyond `slopeLimit` per pixel or a value
// at the reference pixel beyond `valueLimit` (the reference lies inside the drawn box, so
// every value and every step stays well inside 64 bits).
bool MakePlane(const PlaneSetup& s, double f0, double f1, double f2, double scale, double slopeLimit,
               double valueLimit, Plane* plane);

}  // namespace d3d9
