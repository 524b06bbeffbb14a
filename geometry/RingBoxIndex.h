// A packed Hilbert R-tree over ring boxes, built once and then queried for the
// boxes that overlap a given one and whose weight (for rings: their area) lies
// in a range, so that a query for possible containers skips whole subtrees of
// smaller (or far larger) rings. Free of VTK types.
#ifndef RingBoxIndex_h
#define RingBoxIndex_h

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace kartovex::geometry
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
   * whose weight w satisfies minWeight < w <= maxWeight (infinities allowed).
   * Stops once found holds limit ids and returns false then (matches may be
   * missing); true when every match was appended.
   */
  bool Query(const RingBox& box, double minWeight, double maxWeight,
    std::vector<std::size_t>& found,
    std::size_t limit = std::numeric_limits<std::size_t>::max()) const;

  /** A pending entry of FindLightest (scratch space the caller keeps between calls). */
  struct SearchEntry
  {
    double Weight;     // the item's weight, or a lower bound for a node's items
    std::size_t Order; // an item's id; 0 for nodes, which thus come before items of equal weight
    std::size_t Level; // 0 for items
    std::size_t Index; // position in its level
  };

  /**
   * Offers accept(id) the items whose box overlaps box and whose weight
   * exceeds minWeight, lightest first (equal weights in increasing id), until
   * accept returns true; returns that item's id, or NotFound. Only the part of
   * the tree needed to reach it is visited.
   */
  template <class Accept>
  std::size_t FindLightest(const RingBox& box, double minWeight, Accept&& accept,
    std::vector<SearchEntry>& heap) const;

  static constexpr std::size_t NotFound = std::numeric_limits<std::size_t>::max();

  /** Items per leaf of the tree. */
  static constexpr std::size_t LeafSize = 16;

  /**
   * The ids of the indexed items in the tree's order: leaf k holds the items
   * at positions k * LeafSize up to (k + 1) * LeafSize, which lie close
   * together, so that one query for a leaf's box serves all its items.
   */
  const std::vector<std::size_t>& PackedIds() const { return this->ItemIds; }

private:
  // Entries of one level, as columns, padded to whole nodes with entries
  // that overlap nothing.
  struct Level
  {
    std::vector<double> XMin;
    std::vector<double> XMax;
    std::vector<double> YMin;
    std::vector<double> YMax;
    // The item's weight, or the least and greatest below a node.
    std::vector<double> MinWeight;
    std::vector<double> MaxWeight;
    void Resize(std::size_t n);
  };

  bool Visit(const RingBox& box, double minWeight, double maxWeight, std::size_t level,
    std::size_t begin, std::vector<std::size_t>& found, std::size_t limit) const;

  static constexpr std::size_t Fanout = LeafSize;
  static_assert(Fanout <= 32, "a node's hits must fit one 32-bit mask");
  // Levels[0] holds the items in packed order (ids in ItemIds); entry i of
  // level l + 1 bounds entries [i * Fanout, (i + 1) * Fanout) of level l.
  std::vector<Level> Levels;
  std::vector<std::size_t> ItemIds;
};

template <class Accept>
std::size_t RingBoxIndex::FindLightest(const RingBox& box, double minWeight, Accept&& accept,
  std::vector<SearchEntry>& heap) const
{
  heap.clear();
  if (this->Levels.empty())
  {
    return NotFound;
  }
  // A min-heap on (weight, order).
  auto after = [](const SearchEntry& a, const SearchEntry& b) {
    return a.Weight > b.Weight || (a.Weight == b.Weight && a.Order > b.Order);
  };
  auto pushNode = [&](std::size_t level, std::size_t begin) {
    const Level& entries = this->Levels[level];
    for (std::size_t i = begin; i < begin + Fanout; ++i)
    {
      if (entries.XMin[i] <= box.XMax && box.XMin <= entries.XMax[i] &&
        entries.YMin[i] <= box.YMax && box.YMin <= entries.YMax[i] &&
        entries.MaxWeight[i] > minWeight)
      {
        if (level == 0)
        {
          heap.push_back({ entries.MinWeight[i], this->ItemIds[i], 0, i });
        }
        else
        {
          heap.push_back({ std::max(entries.MinWeight[i], minWeight), 0, level, i });
        }
        std::push_heap(heap.begin(), heap.end(), after);
      }
    }
  };
  pushNode(this->Levels.size() - 1, 0);
  while (!heap.empty())
  {
    std::pop_heap(heap.begin(), heap.end(), after);
    const SearchEntry top = heap.back();
    heap.pop_back();
    if (top.Level == 0)
    {
      if (accept(top.Order))
      {
        return top.Order;
      }
    }
    else
    {
      pushNode(top.Level - 1, top.Index * Fanout);
    }
  }
  return NotFound;
}
}

#endif
