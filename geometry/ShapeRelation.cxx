/*
 * Answers whether a cell shape meets a mask shape or lies within it, for one mask tested against
 * many cells. Prepare decides once whether the mask gets an edge index; SearchEdges then hides
 * that choice, so the tests read the same either way. Intersection looks for an exact contact
 * first and falls back on containment of one point, while the within test checks the cell's points
 * first and its segments last. The shapes are views, so their coordinates must stay unchanged from
 * Prepare to the last test.
 */
#include "ShapeRelation.h"

#include "RingGeometry.h"
#include "SegmentGeometry.h"

#include <cmath>
#include <limits>
#include <vector>

namespace kartovex::geometry
{
namespace
{
// End points of edge k of a shape.
struct Edge
{
  double AX;
  double AY;
  double BX;
  double BY;
};

inline Edge EdgeOf(const ShapeView& s, std::size_t k)
{
  // The wrap serves the closing edge of a ring: with 4 points, edge 3 runs from point 3 back to
  // point 0. For a line k stops at n - 2, so it never wraps.
  const std::size_t j = k + 1 == s.N ? 0 : k + 1;
  return { s.XY[2 * k], s.XY[2 * k + 1], s.XY[2 * j], s.XY[2 * j + 1] };
}

inline RingBox EdgeBox(const Edge& e)
{
  // fmin and fmax pass over a single NaN, so an edge with one NaN end gets the box of its other
  // end.
  return { std::fmin(e.AX, e.BX), std::fmax(e.AX, e.BX), std::fmin(e.AY, e.BY),
    std::fmax(e.AY, e.BY) };
}

// Whether point q meets an unprepared shape (the same rules as for masks).
bool PointMeetsShape(const ShapeView& s, double qx, double qy)
{
  switch (s.Kind)
  {
    case ShapeKind::Polygon:
      return PointInRing(s.XY, s.N, qx, qy);
    case ShapeKind::Line:
      for (std::size_t k = 0; k + 1 < s.N; ++k)
      {
        const Edge e = EdgeOf(s, k);
        if (PointOnSegment(e.AX, e.AY, e.BX, e.BY, qx, qy))
        {
          return true;
        }
      }
      return false;
    case ShapeKind::Points:
      for (std::size_t k = 0; k < s.N; ++k)
      {
        // Equality is exact, without tolerance; a NaN coordinate matches nothing.
        if (s.XY[2 * k] == qx && s.XY[2 * k + 1] == qy)
        {
          return true;
        }
      }
      return false;
    default:
      return false;
  }
}

// Whether point q meets the mask.
bool PointMeetsMask(const PreparedShape& mask, double qx, double qy)
{
  const ShapeView& m = mask.GetShape();
  if (m.Kind == ShapeKind::Polygon)
  {
    return mask.ContainsPoint(qx, qy);
  }
  if (m.Kind == ShapeKind::Line)
  {
    // A box of zero size around q narrows the walk to edges whose box holds q.
    return mask.SearchEdges(RingBox{ qx, qx, qy, qy }, [&](std::size_t k) {
      const Edge e = EdgeOf(m, k);
      return PointOnSegment(e.AX, e.AY, e.BX, e.BY, qx, qy);
    });
  }
  return PointMeetsShape(m, qx, qy);
}

// Whether some segment of the cell touches some edge of the mask.
bool EdgesMeet(const PreparedShape& mask, const ShapeView& cell)
{
  const ShapeView& m = mask.GetShape();
  const std::size_t edges = EdgeCount(cell);
  for (std::size_t k = 0; k < edges; ++k)
  {
    const Edge e = EdgeOf(cell, k);
    // The cell is walked edge by edge and the mask is searched, because only the mask can carry an
    // index.
    if (mask.SearchEdges(EdgeBox(e), [&](std::size_t l) {
          const Edge f = EdgeOf(m, l);
          return SegmentsIntersect(e.AX, e.AY, e.BX, e.BY, f.AX, f.AY, f.BX, f.BY);
        }))
    {
      return true;
    }
  }
  return false;
}
}

RingBox ShapeBox(const ShapeView& s)
{
  const double inf = std::numeric_limits<double>::infinity();
  // Starts inverted so that the first point sets all four sides; a shape without points returns it
  // unchanged.
  RingBox box{ inf, -inf, inf, -inf };
  for (std::size_t k = 0; k < s.N; ++k)
  {
    const double x = s.XY[2 * k];
    const double y = s.XY[2 * k + 1];
    // Tested explicitly because std::min and std::max, called in this argument order, would
    // silently drop a NaN.
    if (x != x || y != y)
    {
      const double nan = std::numeric_limits<double>::quiet_NaN();
      return { nan, nan, nan, nan };
    }
    box.XMin = std::min(box.XMin, x);
    box.XMax = std::max(box.XMax, x);
    box.YMin = std::min(box.YMin, y);
    box.YMax = std::max(box.YMax, y);
  }
  return box;
}

void PreparedShape::Prepare(const ShapeView& shape, std::size_t minIndexedEdges)
{
  this->Shape = shape;
  // Reset first, so that every early return below leaves a usable mask that walks its edges in
  // order, with nothing left from an earlier shape.
  this->Indexed = false;
  this->EdgeTree.Clear();
  this->Ring.reset();
  const std::size_t edges = EdgeCount(shape);
  if (edges == 0 || edges < minIndexedEdges)
  {
    return;
  }
  for (std::size_t k = 0; k < 2 * shape.N; ++k)
  {
    if (!std::isfinite(shape.XY[k]))
    {
      return;
    }
  }
  std::vector<RingBox> boxes(edges);
  for (std::size_t k = 0; k < edges; ++k)
  {
    // Box k must belong to edge k, since visitors receive k and look the edge up again with
    // EdgeOf.
    boxes[k] = EdgeBox(EdgeOf(shape, k));
  }
  this->EdgeTree.Build(boxes);
  if (shape.Kind == ShapeKind::Polygon)
  {
    this->Ring.reset(new RingEdgeIndex(shape.XY, shape.N));
  }
  this->Indexed = true;
}

bool PreparedShape::ContainsPoint(double px, double py) const
{
  if (this->Shape.Kind != ShapeKind::Polygon)
  {
    return false;
  }
  if (this->Ring)
  {
    // The slab index answers exactly as the crossing count, except that it
    // reports points on the boundary as such; those take the full count.
    switch (this->Ring->Locate(px, py))
    {
      case RingPointLocation::Inside:
        return true;
      case RingPointLocation::Outside:
        return false;
      default:
        break;
    }
  }
  // A boundary point may count either way, so using this same count keeps indexed and plain masks
  // in agreement.
  return PointInRing(this->Shape.XY, this->Shape.N, px, py);
}

bool PreparedShape::IsNear(double px, double py, double d) const
{
  const ShapeView& s = this->Shape;
  if (s.Kind == ShapeKind::Points)
  {
    for (std::size_t k = 0; k < s.N; ++k)
    {
      // A segment with equal ends makes this the plain point distance.
      if (PointSegmentDistance(px, py, s.XY[2 * k], s.XY[2 * k + 1], s.XY[2 * k],
            s.XY[2 * k + 1]) <= d)
      {
        return true;
      }
    }
    return false;
  }
  // Edges within d of p have boxes within d of p; the small margin keeps
  // edges whose rounded distance comes out at exactly d.
  const double reach = d + d * 1e-9;
  const RingBox box{ px - reach, px + reach, py - reach, py + reach };
  return this->SearchEdges(box, [&](std::size_t k) {
    const Edge e = EdgeOf(s, k);
    return PointSegmentDistance(px, py, e.AX, e.AY, e.BX, e.BY) <= d;
  });
}

bool ShapesIntersect(const PreparedShape& mask, const ShapeView& cell)
{
  const ShapeView& m = mask.GetShape();
  if (m.Kind == ShapeKind::Empty || cell.Kind == ShapeKind::Empty)
  {
    return false;
  }
  if (cell.Kind == ShapeKind::Points)
  {
    for (std::size_t k = 0; k < cell.N; ++k)
    {
      if (PointMeetsMask(mask, cell.XY[2 * k], cell.XY[2 * k + 1]))
      {
        return true;
      }
    }
    return false;
  }
  if (m.Kind == ShapeKind::Points)
  {
    for (std::size_t k = 0; k < m.N; ++k)
    {
      if (PointMeetsShape(cell, m.XY[2 * k], m.XY[2 * k + 1]))
      {
        return true;
      }
    }
    return false;
  }
  // Both have segments. Without a touching pair, each lies wholly inside or
  // wholly outside the other's ring, which one point decides.
  if (EdgesMeet(mask, cell))
  {
    return true;
  }
  // With a mask square from 0 to 10 and a cell square from 2 to 4, no edges touch and the cell's
  // point (2,2) decides here; with the roles swapped, the last line decides. Both shapes need at
  // least one point, as point 0 is read unchecked.
  if (m.Kind == ShapeKind::Polygon && mask.ContainsPoint(cell.XY[0], cell.XY[1]))
  {
    return true;
  }
  return cell.Kind == ShapeKind::Polygon && PointInRing(cell.XY, cell.N, m.XY[0], m.XY[1]);
}

bool ShapeWithin(const PreparedShape& mask, const ShapeView& cell, double buffer)
{
  const ShapeView& m = mask.GetShape();
  // A zero, negative or NaN buffer means no buffer, and then only a polygon mask can hold
  // anything.
  const bool buffered = buffer > 0.0;
  if (m.Kind == ShapeKind::Empty || cell.Kind == ShapeKind::Empty ||
    (!buffered && m.Kind != ShapeKind::Polygon))
  {
    return false;
  }
  for (std::size_t k = 0; k < cell.N; ++k)
  {
    const double px = cell.XY[2 * k];
    const double py = cell.XY[2 * k + 1];
    if (!mask.ContainsPoint(px, py) && !(buffered && mask.IsNear(px, py, buffer)))
    {
      return false;
    }
  }
  // Points inside do not suffice: a segment may leave a concave mask between them. With a mask
  // from 0 to 10 and buffer 1, a cell spanning x 10.2 to 10.8 beside it passes, but one spanning
  // 9.5 to 10.5 fails because it crosses the edge.
  return !EdgesMeet(mask, cell);
}
}
