#include "PlanarConvexHull.h"

#include "RingGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kartovex::filters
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
  return geometry::OrientationSign(a.X, a.Y, b.X, b.Y, c.X, c.Y);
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

// The bits of a double as an unsigned key in the double's order (-0 just
// before +0).
inline std::uint64_t OrderedBits(double value)
{
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return (bits >> 63) ? ~bits : bits | (std::uint64_t(1) << 63);
}

// Ascending slopes by a least-significant-digit radix sort of (key, index)
// pairs, four 16-bit digits, then one gather of the points.
void SortBySlope(std::vector<HullPoint>::iterator first, std::vector<HullPoint>::iterator last)
{
  const auto n = static_cast<std::size_t>(last - first);
  if (n < 4096)
  {
    std::sort(first, last, [](const HullPoint& a, const HullPoint& b) { return a.Slope < b.Slope; });
    return;
  }
  struct Entry
  {
    std::uint64_t Key;
    std::size_t Index;
  };
  std::vector<Entry> entries(n);
  std::vector<Entry> scratch(n);
  for (std::size_t i = 0; i < n; ++i)
  {
    entries[i] = { OrderedBits(first[static_cast<std::ptrdiff_t>(i)].Slope), i };
  }
  std::vector<std::size_t> counts(65536);
  for (int shift = 0; shift < 64; shift += 16)
  {
    std::fill(counts.begin(), counts.end(), 0);
    for (const Entry& e : entries)
    {
      ++counts[(e.Key >> shift) & 0xffff];
    }
    if (counts[(entries[0].Key >> shift) & 0xffff] == n)
    {
      continue; // one digit value throughout: nothing moves
    }
    std::size_t total = 0;
    for (std::size_t& c : counts)
    {
      const std::size_t here = c;
      c = total;
      total += here;
    }
    for (const Entry& e : entries)
    {
      scratch[counts[(e.Key >> shift) & 0xffff]++] = e;
    }
    entries.swap(scratch);
  }
  std::vector<HullPoint> sorted(n);
  for (std::size_t i = 0; i < n; ++i)
  {
    sorted[i] = first[static_cast<std::ptrdiff_t>(entries[i].Index)];
  }
  std::copy(sorted.begin(), sorted.end(), first);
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
  auto exactlyBefore = [&pivot](const HullPoint& a, const HullPoint& b) {
    const int turn = Orientation(pivot, a, b);
    if (turn != 0)
    {
      return turn > 0;
    }
    return a.X > b.X || (a.X == b.X && a.Y < b.Y);
  };
  if (!WithinExactRange(points))
  {
    // Products may overflow or underflow here, so the order may not be
    // strict; a merge sort stays within the range whatever the answers.
    std::stable_sort(points.begin() + 1, points.end(), exactlyBefore);
  }
  else
  {
    // Left of the pivot the angular order is the order of the slopes
    // dy / dx. The rounded slope is within 3 units in the last place of the
    // true one, so slopes further apart than the tolerance below decide the
    // order by themselves, and the exact test settles the rest. Points
    // straight above the pivot (and the pivot's duplicates) come first, with
    // slope minus infinity.
    constexpr double tolerance = 8 * 1.1102230246251565e-16;
    const double minusInfinity = -std::numeric_limits<double>::infinity();
    for (auto it = points.begin() + 1; it != points.end(); ++it)
    {
      it->Slope = it->X == pivot.X ? minusInfinity : (it->Y - pivot.Y) / (it->X - pivot.X);
    }
    SortBySlope(points.begin() + 1, points.end());
    // Neighbours whose slopes are too close to tell form runs; the slopes
    // order the runs, the exact test orders each run. (A point of one run
    // before a point of the next: their slopes differ by at least the
    // decisive gap between the runs.)
    auto run = points.begin() + 1;
    while (run != points.end())
    {
      auto last = run;
      while (last + 1 != points.end())
      {
        const double a = last->Slope;
        const double b = (last + 1)->Slope;
        const bool decisive = a == minusInfinity
          ? b != minusInfinity
          : b - a > tolerance * (std::fabs(a) + std::fabs(b));
        if (decisive)
        {
          break;
        }
        ++last;
      }
      if (last != run)
      {
        if (run->Slope == minusInfinity)
        {
          // The pivot's duplicates, then straight up from it, closer first.
          std::sort(run, last + 1, [](const HullPoint& a, const HullPoint& b) { return a.Y < b.Y; });
        }
        else
        {
          std::sort(run, last + 1, exactlyBefore);
        }
      }
      run = last + 1;
    }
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
    // Coincident points (a ring's closing point, repeated vertices) make one
    // hull vertex, not a zero-length edge.
    if (!stack.empty() && points[stack.back()].X == c.X && points[stack.back()].Y == c.Y)
    {
      continue;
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
