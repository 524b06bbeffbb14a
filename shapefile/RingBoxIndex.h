// A packed Hilbert R-tree over ring boxes, built once and then queried for the
// boxes that overlap a given one and whose weight (for rings: their area)
// exceeds a bound, so that a query for possible containers skips whole
// subtrees of smaller rings. Free of VTK types.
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
   * Indexes the items given by their ids; boxes[id] is the box of item id and
   * weights[id] its weight (weights may be empty: all weights 0). Boxes must
   * be finite.
   */
  void Build(const std::vector<RingBox>& boxes, const std::vector<double>& weights,
    const std::vector<std::size_t>& ids);

  /**
   * Appends to found the id of every indexed item whose box overlaps box and
   * whose weight is greater than minWeight (any weight for -infinity).
   */
  void Query(const RingBox& box, double minWeight, std::vector<std::size_t>& found) const;

private:
  // Entries of one level, as columns, padded to whole nodes with entries
  // that overlap nothing.
  struct Level
  {
    std::vector<double> XMin;
    std::vector<double> XMax;
    std::vector<double> YMin;
    std::vector<double> YMax;
    std::vector<double> Weight; // the item's, or the greatest below a node
    void Resize(std::size_t n);
  };

  void Visit(const RingBox& box, double minWeight, std::size_t level, std::size_t begin,
    std::vector<std::size_t>& found) const;

  static constexpr std::size_t Fanout = 16;
  static_assert(Fanout <= 32, "a node's hits must fit one 32-bit mask");
  // Levels[0] holds the items in packed order (ids in ItemIds); entry i of
  // level l + 1 bounds entries [i * Fanout, (i + 1) * Fanout) of level l.
  std::vector<Level> Levels;
  std::vector<std::size_t> ItemIds;
};
}

#endif
