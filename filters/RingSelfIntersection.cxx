#include "RingSelfIntersection.h"

#include "RingGeometry.h"
#include "SegmentGeometry.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace kartovex::filters
{
namespace
{
struct Edge
{
  double XMin, XMax, YMin, YMax;
};
}

bool RingIsSimple(const double* xy, std::size_t n)
{
  if (n < 3)
  {
    return false;
  }
  auto x = [xy](std::size_t i) { return xy[2 * i]; };
  auto y = [xy](std::size_t i) { return xy[2 * i + 1]; };
  std::vector<Edge> edges(n);
  for (std::size_t k = 0; k < n; ++k)
  {
    const std::size_t j = (k + 1) % n;
    edges[k] = { std::min(x(k), x(j)), std::max(x(k), x(j)), std::min(y(k), y(j)),
      std::max(y(k), y(j)) };
  }
  // Neighbours k and k + 1 share point k + 1; they overlap when the far end
  // of one lies on the other.
  auto foldsBack = [&](std::size_t k) {
    const std::size_t s = (k + 1) % n;
    const std::size_t u = k;
    const std::size_t v = (k + 2) % n;
    return geometry::PointOnSegment(x(s), y(s), x(u), y(u), x(v), y(v)) ||
      geometry::PointOnSegment(x(s), y(s), x(v), y(v), x(u), y(u));
  };
  auto meet = [&](std::size_t a, std::size_t b) {
    const std::size_t a1 = (a + 1) % n;
    const std::size_t b1 = (b + 1) % n;
    if (a1 == b)
    {
      return foldsBack(a);
    }
    if (b1 == a)
    {
      return foldsBack(b);
    }
    return geometry::SegmentsIntersect(x(a), y(a), x(a1), y(a1), x(b), y(b), x(b1), y(b1));
  };

  // Sweep over x: each edge against the earlier ones still open at its xmin.
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
    [&](std::size_t a, std::size_t b) { return edges[a].XMin < edges[b].XMin; });
  std::vector<std::size_t> open;
  for (const std::size_t e : order)
  {
    const Edge& edge = edges[e];
    std::size_t kept = 0;
    for (const std::size_t a : open)
    {
      if (edges[a].XMax < edge.XMin)
      {
        continue; // closed for this and every later edge
      }
      open[kept++] = a;
      if (edges[a].YMin <= edge.YMax && edge.YMin <= edges[a].YMax && meet(a, e))
      {
        return false;
      }
    }
    open.resize(kept);
    open.push_back(e);
  }
  return true;
}
}
