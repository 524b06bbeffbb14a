// A packed R-tree (sort-tile-recursive) over ring boxes, built once and then
// queried for the boxes that overlap a given one. Free of VTK types.
#ifndef RingBoxIndex_h
#define RingBoxIndex_h

#include <cstddef>
#include <vector>

namespace kartovex
{
/** An x-y box in VTK bounds order. */
struct RingBox
{
  double XMin;
  double XMax;
  double YMin;
  double YMax;
};

/** Closed overlap: boxes that only touch overlap. */
inline bool BoxesOverlap(const RingBox& a, const RingBox& b)
{
  return a.XMin <= b.XMax && b.XMin <= a.XMax && a.YMin <= b.YMax && b.YMin <= a.YMax;
}

class RingBoxIndex
{
public:
  /**
   * Indexes the items given by their ids; boxes[id] is the box of item id.
   * Boxes must be finite.
   */
  void Build(const std::vector<RingBox>& boxes, const std::vector<std::size_t>& ids);

  /** Appends to found the id of every indexed item whose box overlaps box. */
  void Query(const RingBox& box, std::vector<std::size_t>& found) const;

private:
  static constexpr std::size_t Fanout = 16;
  // Levels[0] holds the items' boxes in packed order (ids in ItemIds);
  // entry i of level l + 1 bounds entries [i * Fanout, (i + 1) * Fanout) of level l.
  std::vector<std::vector<RingBox>> Levels;
  std::vector<std::size_t> ItemIds;
};
}

#endif
