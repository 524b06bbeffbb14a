// Polygon faces rebuilt from boundary arcs, as GEOS's polygonizer finds
// them. Free of VTK types.
//
// Arcs are polylines over numbered points; they meet at their end points, and
// end points meet where their x and y are equal (z plays no part). A
// connected group of arcs whose nodes all join at most two arc ends is a
// chain: it is grown from its first arc outward at both ends, through the
// arcs met at each end in arc order, into one ring (written even when it never
// closes). Any other group is a planar network: its faces are traced with the
// face on the right (each arc bounds at most one face on each side), after
// arcs with a free end and arcs with the same face on both sides are set
// aside; each bounded face gives its outer boundary as one clockwise ring.
// Rings that cross or touch themselves are no faces (nor outlines).
// The outline of every part of a group (counter-clockwise) is a hole of the
// smallest face around it, so a face inside another face is cut out of it.
#ifndef ArcNetworkRings_h
#define ArcNetworkRings_h

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <vector>

namespace kartovex::filters
{
class ArcNetwork
{
public:
  /** The points the arcs refer to: x, y of point id i at xy[2i], xy[2i + 1]. */
  ArcNetwork(const double* xy, std::size_t pointCount);

  /**
   * Add the arc through the n point ids, reported as cellId. Consecutive
   * points at one place count once. An arc with a point id out of range, a
   * non-finite coordinate, or fewer than two places is left out; returns
   * whether the arc was added.
   */
  bool AddArc(std::int64_t cellId, const std::int64_t* ids, std::size_t n);

  std::size_t GetNumberOfArcs() const { return this->CellIds.size(); }

  /**
   * The faces, in the order of the first arc of each group: each face's outer
   * ring, clockwise (a chain that never closes: as grown), then its holes,
   * counter-clockwise. Rings are point ids (the closing point not repeated):
   * ring r runs from ringPoints[ringStarts[r]] to
   * ringPoints[ringStarts[r + 1] - 1], and face f has the rings
   * faceStarts[f] to faceStarts[f + 1] - 1, its outer ring first.
   *
   * Closed rings that cross or touch themselves (or enclose nothing) bound
   * no valid polygon and are left out, as GEOS leaves them out; returns how
   * many. Every arc end that meets no other arc end (a free end, where the
   * boundaries do not close) is reported to messages as "Abnormal adjacent
   * cells of cell id " A " at cell point = (" p ")". progress gets the
   * fraction of cellCount done.
   */
  std::size_t BuildRings(std::vector<std::int64_t>& ringPoints, std::vector<std::size_t>& ringStarts,
    std::vector<std::size_t>& faceStarts, std::ostream& messages,
    const std::function<void(double)>& progress, std::size_t cellCount) const;

private:
  const double* XY;
  std::size_t PointCount;
  std::vector<std::int64_t> PointIds;
  std::vector<std::size_t> Starts;
  std::vector<std::int64_t> CellIds;
};
}

#endif
