#include "PlanarConvexHull.h"

#include "RingGeometry.h"

#include <algorithm>
#include <cmath>

namespace kartovex
{
namespace
{
// Sign of (b - a) x (c - a). The rounded determinant settles almost every
// call (the error bound of Shewchuk's orient2d filter); the rest goes to the
// exact OrientationSign.
inline int Orientation(const HullPoint& a, const HullPoint& b, const HullPoint& c)
{
  constexpr double epsilon = 1.1102230246251565e-16; // 2^-53
  constexpr double bound = (3.0 + 16.0 * epsilon) * epsilon;
  const double left = (b.X - a.X) * (c.Y - a.Y);
  const double right = (b.Y - a.Y) * (c.X - a.X);
  const double det = left - right;
  const double limit = bound * (std::fabs(left) + std::fabs(right));
  if (det > limit)
  {
    return 1;
  }
  if (-det > limit)
  {
    return -1;
  }
  return OrientationSign(a.X, a.Y, b.X, b.Y, c.X, c.Y);
}

// a - b as the rounded difference plus its exact rounding error.
inline void TwoDiff(double a, double b, double& difference, double& error)
{
  difference = a - b;
  const double bVirtual = a - difference;
  const double aVirtual = difference + bVirtual;
  error = (a - aVirtual) + (bVirtual - b);
}

// Whether c lies strictly farther from h than f does, all three on one axis.
// Same side: a plain comparison. Opposite sides: c - h against h - f; rounding
// keeps their order or makes them equal, and then the rounding errors decide.
bool FartherOnAxis(double h, double c, double f)
{
  if (c >= h && f >= h)
  {
    return c > f;
  }
  if (c <= h && f <= h)
  {
    return c < f;
  }
  double dc;
  double ec;
  double df;
  double ef;
  if (c > h)
  {
    TwoDiff(c, h, dc, ec);
    TwoDiff(h, f, df, ef);
  }
  else
  {
    TwoDiff(h, c, dc, ec);
    TwoDiff(f, h, df, ef);
  }
  return dc != df ? dc > df : ec > ef;
}

// Whether |C - H| > |F - H| for collinear F, H, C: along the common line the
// distances compare as their x differences, or y differences when it is
// vertical.
bool FartherFromTop(const HullPoint& h, const HullPoint& c, const HullPoint& f)
{
  if (f.X == h.X && f.Y == h.Y)
  {
    return c.X != h.X || c.Y != h.Y;
  }
  if (f.X != h.X)
  {
    return FartherOnAxis(h.X, c.X, f.X);
  }
  return FartherOnAxis(h.Y, c.Y, f.Y);
}

// Within these magnitudes every product of coordinate differences and its
// rounding error are normal doubles, so the orientation tests are exact and
// the angular order is a strict weak order.
bool WithinExactRange(const std::vector<HullPoint>& points)
{
  const double high = std::ldexp(1.0, 400);
  const double low = std::ldexp(1.0, -400);
  for (const HullPoint& p : points)
  {
    const double ax = std::fabs(p.X);
    const double ay = std::fabs(p.Y);
    if (ax > high || ay > high || (ax != 0 && ax < low) || (ay != 0 && ay < low))
    {
      return false;
    }
  }
  return true;
}
}

std::vector<std::int64_t> ConvexHullIds(std::vector<HullPoint>& points)
{
  points.erase(std::remove_if(points.begin(), points.end(),
                 [](const HullPoint& p) { return !std::isfinite(p.X) || !std::isfinite(p.Y); }),
    points.end());
  std::vector<std::int64_t> hull;
  if (points.empty())
  {
    return hull;
  }

  // The pivot: rightmost, then lowest, the first of exact duplicates.
  std::size_t pivotIndex = 0;
  for (std::size_t i = 1; i < points.size(); ++i)
  {
    const HullPoint& p = points[i];
    const HullPoint& q = points[pivotIndex];
    if (p.X > q.X || (p.X == q.X && p.Y < q.Y))
    {
      pivotIndex = i;
    }
  }
  std::swap(points[0], points[pivotIndex]);
  const HullPoint pivot = points[0];

  // Counter-clockwise from straight up; along one direction the closer point
  // first. Every point lies left of the pivot or straight above it, so on a
  // common ray the closer one has the larger x, or on the vertical ray the
  // smaller y.
  auto before = [&pivot](const HullPoint& a, const HullPoint& b) {
    const int turn = Orientation(pivot, a, b);
    if (turn != 0)
    {
      return turn > 0;
    }
    return a.X > b.X || (a.X == b.X && a.Y < b.Y);
  };
  if (WithinExactRange(points))
  {
    std::sort(points.begin() + 1, points.end(), before);
  }
  else
  {
    // Products may overflow or underflow here, so the order may not be
    // strict; a merge sort stays within the range whatever the answers.
    std::stable_sort(points.begin() + 1, points.end(), before);
  }

  std::vector<std::size_t> stack;
  stack.reserve(64);
  for (std::size_t k = 0; k < points.size(); ++k)
  {
    const HullPoint& c = points[k];
    while (stack.size() >= 2)
    {
      const HullPoint& h = points[stack[stack.size() - 1]];
      const HullPoint& f = points[stack[stack.size() - 2]];
      // E = (F - H) x (C - H): positive when F, H, C turn clockwise.
      const int turn = Orientation(h, f, c);
      if (turn > 0 || (turn == 0 && FartherFromTop(h, c, f)))
      {
        stack.pop_back();
      }
      else
      {
        break;
      }
    }
    stack.push_back(k);
  }
  while (stack.size() > 1 && points[stack.back()].X == pivot.X &&
    points[stack.back()].Y == pivot.Y)
  {
    stack.pop_back();
  }

  hull.reserve(stack.size());
  for (std::size_t index : stack)
  {
    hull.push_back(points[index].Id);
  }
  return hull;
}
}
