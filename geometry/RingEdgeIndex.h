// Vertical slabs over a long ring's edges, so that locating a point walks only
// the edges whose x interval can hold the point's x instead of the whole ring.
// The answers are exactly those of LocatePointInRing (RingGeometry.h): every
// edge that can count for the crossing test or hold the point lies in the
// point's slab. Free of VTK types.
#ifndef RingEdgeIndex_h
#define RingEdgeIndex_h

#include "RingGeometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kartovex::geometry
{
class RingEdgeIndex
{
public:
  /**
   * Indexes the ring's n points (x0,y0,x1,y1,...); the points are not copied
   * and must outlive the index. All coordinates must be finite.
   */
  RingEdgeIndex(const double* xy, std::size_t n);

  /** Same answer as LocatePointInRing on the indexed ring. */
  RingPointLocation Locate(double px, double py) const;

private:
  std::size_t SlabOf(double x) const;

  const double* XY;
  std::size_t Points;
  double XMin = 0.0;
  double Scale = 0.0;
  std::size_t Slabs = 1;
  // Edges of slab s: EdgeIds[SlabStart[s] .. SlabStart[s + 1]); edge k runs
  // from point k to point (k + 1) mod n.
  std::vector<std::size_t> SlabStart;
  std::vector<std::uint32_t> EdgeIds;
};
}

#endif
