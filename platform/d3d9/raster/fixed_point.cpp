#include "platform/d3d9/raster/fixed_point.h"

#include <cmath>

namespace d3d9 {

void Derivatives(const PlaneSetup& s, double f0, double f1, double f2, double* dfdx, double* dfdy) {
  const double df1 = f1 - f0, df2 = f2 - f0;
  *dfdx = (df1 * s.y20 - df2 * s.y10) * s.invArea;
  *dfdy = (df2 * s.x10 - df1 * s.x20) * s.invArea;
}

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

}  // namespace d3d9
