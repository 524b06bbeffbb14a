// The x-y relations of the spatial filter between a mask shape and a cell
// shape: intersects, and within (optionally with a distance tolerance).
// Shapes are point sets, open lines or closed polygon rings; a mask shape with
// many edges carries an edge index so that a test walks only the edges near
// the place it looks at. Free of VTK types.
#ifndef ShapeRelation_h
#define ShapeRelation_h

#include "PackedBoxTree.h"
#include "RingBoxIndex.h"
#include "RingEdgeIndex.h"

#include <cstddef>
#include <memory>

namespace kartovex::geometry
{
/** How a cell's points are read. */
enum class ShapeKind
{
  Empty,   // no points: meets nothing
  Points,  // separate points, no segments between them
  Line,    // open: segments (p[k], p[k+1]), k = 0 .. n-2
  Polygon, // closed ring: edges (p[k], p[(k+1) mod n]), and the area inside
};

/** A shape over n points stored as x0,y0,x1,y1,... (not owned). */
struct ShapeView
{
  ShapeKind Kind = ShapeKind::Empty;
  const double* XY = nullptr;
  std::size_t N = 0;
};

/** Number of segments (lines) or edges (polygons) of a shape. */
inline std::size_t EdgeCount(const ShapeView& s)
{
  switch (s.Kind)
  {
    case ShapeKind::Line:
      return s.N > 0 ? s.N - 1 : 0;
    case ShapeKind::Polygon:
      return s.N;
    default:
      return 0;
  }
}

/** The x-y box of a shape's points; NaN in every field when a point has a NaN. */
RingBox ShapeBox(const ShapeView& s);

/** A mask shape ready for repeated tests. */
class PreparedShape
{
public:
  /**
   * Takes the shape (its points must outlive this object); when it has at
   * least minIndexedEdges edges and finite coordinates, indexes its edges.
   */
  void Prepare(const ShapeView& shape, std::size_t minIndexedEdges);

  const ShapeView& GetShape() const { return this->Shape; }
  bool IsIndexed() const { return this->Indexed; }

  /**
   * Calls visit(k) for the edges k whose box may overlap box (all edges when
   * not indexed) until visit returns true; returns whether one did.
   */
  template <class Visit>
  bool SearchEdges(const RingBox& box, Visit&& visit) const;

  /** Crossing count (half-open rule) of a polygon shape; false for others. */
  bool ContainsPoint(double px, double py) const;

  /** Whether some point of the shape's segments (or points) lies at most d from p. */
  bool IsNear(double px, double py, double d) const;

private:
  ShapeView Shape;
  bool Indexed = false;
  PackedBoxTree EdgeTree;
  std::unique_ptr<RingEdgeIndex> Ring;
};

/**
 * Whether the cell shape meets the mask shape. Points meet a polygon when
 * the crossing count puts them inside, a line or point when they lie exactly
 * on it; lines and rings meet when a segment of one touches a segment of the
 * other (exactly) or one lies inside the other's ring.
 */
bool ShapesIntersect(const PreparedShape& mask, const ShapeView& cell);

/**
 * Whether every point of the cell lies inside the mask polygon (crossing
 * count), or, when buffer > 0, inside or at most buffer away from the mask's
 * edges or points, and no segment of the cell touches a mask edge.
 */
bool ShapeWithin(const PreparedShape& mask, const ShapeView& cell, double buffer);

template <class Visit>
bool PreparedShape::SearchEdges(const RingBox& box, Visit&& visit) const
{
  if (this->Indexed)
  {
    return this->EdgeTree.Search(box, visit);
  }
  const std::size_t edges = EdgeCount(this->Shape);
  const double* xy = this->Shape.XY;
  const std::size_t n = this->Shape.N;
  for (std::size_t k = 0; k < edges; ++k)
  {
    const std::size_t j = k + 1 == n ? 0 : k + 1;
    const double ax = xy[2 * k];
    const double bx = xy[2 * j];
    if ((ax < box.XMin && bx < box.XMin) || (ax > box.XMax && bx > box.XMax))
    {
      continue;
    }
    const double ay = xy[2 * k + 1];
    const double by = xy[2 * j + 1];
    if ((ay < box.YMin && by < box.YMin) || (ay > box.YMax && by > box.YMax))
    {
      continue;
    }
    if (visit(k))
    {
      return true;
    }
  }
  return false;
}
}

#endif
