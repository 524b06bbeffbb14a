// Grouping of polygon rings into Shapefile polygon records (the writer's
// RemoveHoles mode). Free of VTK types.
//
// Orientation decides first, as the Shapefile format defines it: a ring whose
// signed area sum S (RingSignedAreaSum) is negative runs clockwise and is an
// outer boundary, S > 0 marks a hole, S = 0 counts as a boundary.
//
// Ring q lies inside ring v when area(q) < area(v) and, among q's vertices that
// are not exactly on v's boundary, more lie inside v (crossing count) than
// outside; a ring all of whose vertices lie on v's boundary is not inside v.
// A majority of vertices rather than one, so that neighbours sharing edges, or
// digitised a hair apart, never swallow each other.
//
// - With at least one clockwise ring: every boundary ring makes a record; a
//   hole joins the record of the smallest boundary ring containing it; a hole
//   no boundary contains makes a record of its own, written clockwise.
// - With no clockwise ring (data without the convention): nesting decides. A
//   ring inside no other makes a record; every other ring joins the record of
//   its nesting tree's root (its parent being its smallest container); odd
//   depth makes a hole, even depth a boundary.
// "Smallest" picks the lowest ring index among equal areas. A ring of zero
// area is no clockwise ring: it never switches data without the convention
// over to the orientation rules.
// Records are written with boundaries clockwise and holes counter-clockwise.
//
// Only rings whose boxes overlap are compared (a packed R-tree over the
// boxes), and long rings get a slab index over their edges.
#ifndef ShapefileRingGrouping_h
#define ShapefileRingGrouping_h

#include <cstddef>
#include <functional>
#include <vector>

namespace kartovex::shapefile
{
/** One ring of a record: its index in the input, and whether to write its points in reverse. */
struct RingPlacement
{
  std::size_t Ring;
  bool Reverse;
};

/** One polygon record. */
struct GroupedRecord
{
  /** The ring whose cell gives the record its attribute row. */
  std::size_t OwnerRing;
  /** Parts[0] is the owner ring itself, then the others in increasing ring index. */
  std::vector<RingPlacement> Parts;
};

/** A ring's points, x0,y0,x1,y1,..., held by the caller. */
struct RingView
{
  const double* XY;
  std::size_t Points;
};

/**
 * Groups the rings (ring i's points as x0,y0,x1,y1,..., closed or not, in input
 * cell order). Returns the records in increasing OwnerRing; every ring appears
 * in exactly one record. A trailing odd coordinate is ignored; a ring with a
 * non-finite coordinate takes part in no containment (it makes a record of its
 * own).
 */
std::vector<GroupedRecord> GroupPolygonRings(const std::vector<std::vector<double>>& rings);

/** The same for rings the caller holds elsewhere (for example in one flat buffer). */
std::vector<GroupedRecord> GroupPolygonRings(const std::vector<RingView>& rings);

/**
 * Runs body(begin, end) over parts that cover [0, count) once, possibly on
 * several threads at once.
 */
using ParallelFor = std::function<void(
  std::size_t count, const std::function<void(std::size_t begin, std::size_t end)>& body)>;

/**
 * The same, with the search for each ring's container run through parallel
 * (an empty one runs everything on the calling thread). The records are the
 * same whatever parallel does.
 */
std::vector<GroupedRecord> GroupPolygonRings(const std::vector<RingView>& rings, const ParallelFor& parallel);
}

#endif
