#include "SegmentGeometry.h"

#include "RingGeometry.h"

#include <algorithm>
#include <cmath>

namespace kartovex::geometry
{
namespace
{
// Whether p, known to lie on the line through a and b, lies within their box.
// (Callers have ruled out NaN, so plain min and max do.)
inline bool WithinSpan(double ax, double ay, double bx, double by, double px, double py)
{
  return std::min(ax, bx) <= px && px <= std::max(ax, bx) && std::min(ay, by) <= py &&
    py <= std::max(ay, by);
}

inline bool IsNaN(double v)
{
  return v != v;
}
}

bool SegmentsIntersect(
  double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
  if (IsNaN(ax) || IsNaN(ay) || IsNaN(bx) || IsNaN(by) || IsNaN(cx) || IsNaN(cy) ||
    IsNaN(dx) || IsNaN(dy))
  {
    return false;
  }
  // Disjoint boxes settle most pairs without any orientation sign.
  if (std::max(ax, bx) < std::min(cx, dx) || std::max(cx, dx) < std::min(ax, bx) ||
    std::max(ay, by) < std::min(cy, dy) || std::max(cy, dy) < std::min(ay, by))
  {
    return false;
  }
  const int c1 = OrientationSign(ax, ay, bx, by, cx, cy);
  const int c2 = OrientationSign(ax, ay, bx, by, dx, dy);
  const int c3 = OrientationSign(cx, cy, dx, dy, ax, ay);
  const int c4 = OrientationSign(cx, cy, dx, dy, bx, by);
  if (c1 * c2 < 0 && c3 * c4 < 0)
  {
    return true; // a proper crossing
  }
  // Otherwise they meet only where an end point of one lies on the other.
  return (c1 == 0 && WithinSpan(ax, ay, bx, by, cx, cy)) ||
    (c2 == 0 && WithinSpan(ax, ay, bx, by, dx, dy)) ||
    (c3 == 0 && WithinSpan(cx, cy, dx, dy, ax, ay)) ||
    (c4 == 0 && WithinSpan(cx, cy, dx, dy, bx, by));
}

double PointSegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
  auto pointDistance = [px, py](double qx, double qy) {
    const double ex = px - qx;
    const double ey = py - qy;
    return std::sqrt(ex * ex + ey * ey);
  };
  if (ax == bx && ay == by)
  {
    return pointDistance(ax, ay);
  }
  const double len2 = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
  const double r = ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / len2;
  if (r <= 0.0)
  {
    return pointDistance(ax, ay);
  }
  if (r >= 1.0)
  {
    return pointDistance(bx, by);
  }
  const double s = ((ay - py) * (bx - ax) - (ax - px) * (by - ay)) / len2;
  return std::fabs(s) * std::sqrt(len2);
}
}
