#include "RingGeometry.h"

#include <cmath>

namespace kartovex::geometry
{
namespace
{
// Error-free transformations: a op b == hi + lo exactly (barring overflow and
// underflow).
inline void TwoSum(double a, double b, double& hi, double& lo)
{
  hi = a + b;
  double bv = hi - a;
  double av = hi - bv;
  lo = (a - av) + (b - bv);
}

inline void TwoDiff(double a, double b, double& hi, double& lo)
{
  TwoSum(a, -b, hi, lo);
}

inline void TwoProduct(double a, double b, double& hi, double& lo)
{
  hi = a * b;
  lo = std::fma(a, b, -hi);
}

// Calls edge(x0, y0, x1, y1) for each edge of the closed ring of n points
// (the last point to the first, then in order) until it returns true; says
// whether it did.
template <class Edge>
bool AnyRingEdge(const double* xy, std::size_t n, Edge edge)
{
  if (n == 0)
  {
    return false;
  }
  double x0 = xy[2 * (n - 1)];
  double y0 = xy[2 * (n - 1) + 1];
  for (std::size_t i = 0; i < n; ++i)
  {
    const double x1 = xy[2 * i];
    const double y1 = xy[2 * i + 1];
    if (edge(x0, y0, x1, y1))
    {
      return true;
    }
    x0 = x1;
    y0 = y1;
  }
  return false;
}

// A sum of doubles held exactly as a non-overlapping expansion (components in
// increasing magnitude, zeros dropped); its sign is that of its largest part.
class ExactSum
{
public:
  void Add(double b)
  {
    std::size_t kept = 0;
    double q = b;
    for (std::size_t i = 0; i < this->Count; ++i)
    {
      double hi;
      double lo;
      TwoSum(q, this->Parts[i], hi, lo);
      q = hi;
      if (lo != 0.0)
      {
        this->Parts[kept++] = lo;
      }
    }
    if (q != 0.0)
    {
      this->Parts[kept++] = q;
    }
    this->Count = kept;
  }

  int Sign() const
  {
    if (this->Count == 0)
    {
      return 0;
    }
    double top = this->Parts[this->Count - 1];
    return top > 0.0 ? 1 : (top < 0.0 ? -1 : 0);
  }

private:
  // 16 product terms, each adding at most one component.
  double Parts[17] = {};
  std::size_t Count = 0;
};

int ExactOrientationSign(double ax, double ay, double bx, double by, double px, double py)
{
  double u[2];
  double v[2];
  double w[2];
  double z[2];
  TwoDiff(bx, ax, u[0], u[1]);
  TwoDiff(py, ay, v[0], v[1]);
  TwoDiff(by, ay, w[0], w[1]);
  TwoDiff(px, ax, z[0], z[1]);
  ExactSum sum;
  for (int i = 0; i < 2; ++i)
  {
    for (int j = 0; j < 2; ++j)
    {
      double hi;
      double lo;
      TwoProduct(u[i], v[j], hi, lo);
      sum.Add(hi);
      sum.Add(lo);
      TwoProduct(w[i], z[j], hi, lo);
      sum.Add(-hi);
      sum.Add(-lo);
    }
  }
  return sum.Sign();
}
}

double RingSignedAreaSum(const double* xy, std::size_t n)
{
  return RingSignedAreaSumOf(n, [xy](std::size_t i) { return xy + 2 * i; });
}

bool PointInRing(const double* xy, std::size_t n, double px, double py)
{
  bool inside = false;
  AnyRingEdge(xy, n, [&](double x0, double y0, double x1, double y1) {
    if (EdgeCrossesBelow(x0, y0, x1, y1, px, py))
    {
      inside = !inside;
    }
    return false;
  });
  return inside;
}

int OrientationSign(double ax, double ay, double bx, double by, double px, double py)
{
  // Shewchuk's orient2d filter: the rounded determinant has the right sign
  // whenever it exceeds this bound relative to its two products.
  constexpr double epsilon = 1.1102230246251565e-16; // 2^-53
  constexpr double bound = (3.0 + 16.0 * epsilon) * epsilon;
  double left = (bx - ax) * (py - ay);
  double right = (by - ay) * (px - ax);
  double det = left - right;
  double limit = bound * (std::fabs(left) + std::fabs(right));
  if (det > limit)
  {
    return 1;
  }
  if (-det > limit)
  {
    return -1;
  }
  if (std::isnan(det) || std::isinf(limit))
  {
    // Non-finite input or overflowing products: no exact answer to give.
    return 0;
  }
  return ExactOrientationSign(ax, ay, bx, by, px, py);
}

bool PointOnRingBoundary(const double* xy, std::size_t n, double px, double py)
{
  return AnyRingEdge(xy, n, [&](double x0, double y0, double x1, double y1) {
    return PointOnSegment(x0, y0, x1, y1, px, py);
  });
}

RingPointLocation LocatePointInRing(const double* xy, std::size_t n, double px, double py)
{
  bool inside = false;
  if (AnyRingEdge(xy, n, [&](double x0, double y0, double x1, double y1) {
        return EdgeHoldsPoint(x0, y0, x1, y1, px, py, inside);
      }))
  {
    return RingPointLocation::Boundary;
  }
  return inside ? RingPointLocation::Inside : RingPointLocation::Outside;
}
}
