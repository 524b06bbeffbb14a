// Graham scan of a planar point set with exact orientation tests. Free of VTK
// types: the caller copies the points in once, the scan returns hull ids.
#ifndef PlanarConvexHull_h
#define PlanarConvexHull_h

#include <cstdint>
#include <vector>

namespace kartovex::filters
{
/**
 * One input point: its coordinates and the id it is reported by; Slope is
 * the scan's own (it need not be set).
 */
struct HullPoint
{
  double X;
  double Y;
  std::int64_t Id;
  double Slope;
};

/**
 * The convex hull of the points, as ids, starting at the pivot (the rightmost
 * point, the lowest of those, the first given among duplicates) and going
 * counter-clockwise. Points with a non-finite coordinate are left out.
 *
 * The points are sorted by angle around the pivot, closer first along one
 * direction, then walked once with a stack: the top H under F is popped for
 * the next point C when F, H, C turn clockwise, or when they are collinear and
 * C lies farther from H than F does. A trailing vertex at the pivot's place is
 * dropped. Every test is exact, so the order holds for any finite input.
 *
 * The vector is reordered and may shrink; fewer than three finite points give
 * what the scan leaves of them.
 */
std::vector<std::int64_t> ConvexHullIds(std::vector<HullPoint>& points);
}

#endif
