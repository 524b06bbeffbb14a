// Plane geometry of polygon rings shared by the Shapefile writer (its ring
// orientation and grouping) and the filters: the signed area sum, the
// crossing-count point-in-ring test and an exact point-on-boundary test. Free
// of VTK types.
//
// A ring is n points stored as x0,y0,x1,y1,...; its edges run from point i to
// point (i + 1) mod n, so a ring whose last point repeats its first one has the
// same edges (plus one of zero length) as the open ring.
#ifndef RingGeometry_h
#define RingGeometry_h

#include <cstddef>

namespace kartovex::geometry
{
/**
 * S = sum over the edges of (x_i * y_(i+1) - x_(i+1) * y_i). Negative for a
 * clockwise ring, positive for a counter-clockwise one; the area is |S| / 2.
 * The sum is formed relative to the first point (the same value, with far less
 * cancellation for rings far from the origin).
 */
double RingSignedAreaSum(const double* xy, std::size_t n);

/**
 * The same sum, the same way, over n points in any layout: point(i) returns a
 * pointer to the x of point i, its y following (for points stored x,y,z or
 * reached through a list of ids).
 */
template <class PointAt>
double RingSignedAreaSumOf(std::size_t n, PointAt&& point)
{
  if (n < 3)
  {
    return 0.0;
  }
  const double* first = point(0);
  const double x0 = first[0];
  const double y0 = first[1];
  double sum = 0.0;
  // Relative to point 0 the terms of the edges touching it vanish.
  const double* second = point(1);
  double px = second[0] - x0;
  double py = second[1] - y0;
  for (std::size_t i = 2; i < n; ++i)
  {
    const double* q = point(i);
    const double qx = q[0] - x0;
    const double qy = q[1] - y0;
    sum += px * qy - qx * py;
    px = qx;
    py = qy;
  }
  return sum;
}

/**
 * Whether the edge (x0,y0)-(x1,y1) counts for the crossing test of point
 * (px,py): its x interval straddles px half-open (x0 <= px < x1 or
 * x1 <= px < x0) and its y at px lies strictly below py.
 */
inline bool EdgeCrossesBelow(double x0, double y0, double x1, double y1, double px, double py)
{
  if (!((x0 <= px && px < x1) || (x1 <= px && px < x0)))
  {
    return false;
  }
  return y0 + (px - x0) / (x1 - x0) * (y1 - y0) < py;
}

/**
 * Crossing count: the point is inside when an odd number of edges pass below
 * it (EdgeCrossesBelow). A point exactly on an edge may come out either way.
 */
bool PointInRing(const double* xy, std::size_t n, double px, double py);

/**
 * Exact sign of (bx - ax) * (py - ay) - (by - ay) * (px - ax): 1 when p lies to
 * the left of the line a->b, -1 to the right, 0 exactly on it. A floating-point
 * filter settles almost every call; the rest is evaluated without rounding.
 */
int OrientationSign(double ax, double ay, double bx, double by, double px, double py);

/** Whether p lies exactly on the closed segment a-b (end points included). */
inline bool PointOnSegment(double ax, double ay, double bx, double by, double px, double py)
{
  if ((px < ax && px < bx) || (px > ax && px > bx) || (py < ay && py < by) ||
    (py > ay && py > by))
  {
    return false;
  }
  return OrientationSign(ax, ay, bx, by, px, py) == 0;
}

/** Whether p lies exactly on one of the ring's edges (vertices included). */
bool PointOnRingBoundary(const double* xy, std::size_t n, double px, double py);

/** Where a point lies relative to a ring. */
enum class RingPointLocation
{
  Outside,
  Inside,
  Boundary
};

/**
 * One edge of a locating walk: true when (px,py) lies on the edge; else
 * inside flips when the edge passes below the point (EdgeCrossesBelow).
 */
inline bool EdgeHoldsPoint(
  double x0, double y0, double x1, double y1, double px, double py, bool& inside)
{
  if (PointOnSegment(x0, y0, x1, y1, px, py))
  {
    return true;
  }
  if (EdgeCrossesBelow(x0, y0, x1, y1, px, py))
  {
    inside = !inside;
  }
  return false;
}

/**
 * Boundary when PointOnRingBoundary holds, else Inside or Outside by
 * PointInRing; one walk over the edges.
 */
RingPointLocation LocatePointInRing(const double* xy, std::size_t n, double px, double py);
}

#endif
