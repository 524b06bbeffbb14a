// A packed (bulk-loaded) R-tree over x-y boxes: items are laid out once,
// sixteen to a node, in sort-tile-recursive order of their box centres, and
// queried for the items whose boxes overlap a given box. Built in one pass, never
// updated. Free of VTK types.
#ifndef PackedBoxTree_h
#define PackedBoxTree_h

#include "RingBoxIndex.h" // RingBox, BoxesOverlap

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace kartovex::geometry
{
/** Whether the box can overlap anything: no NaN, min <= max on both axes. */
inline bool BoxIsValid(const RingBox& box)
{
  return box.XMin <= box.XMax && box.YMin <= box.YMax;
}

class PackedBoxTree
{
public:
  /**
   * Indexes boxes[i] as item i. Items whose box holds a NaN or has min > max
   * are left out: no query ever returns them. Replaces any earlier content.
   */
  void Build(const std::vector<RingBox>& boxes);

  /** Drops the content; every query then finds nothing. */
  void Clear();

  /** Number of indexed items (boxes left out not counted). */
  std::size_t Size() const { return this->ItemIds.size(); }

  /**
   * Calls visit(id) (or visit(id, itemBox)) for every item whose box
   * overlaps box (closed: touching boxes overlap), in tree order, until
   * visit returns true. Returns whether
   * some call returned true. A query box with a NaN or min > max finds
   * nothing. Safe to call from several threads at once.
   */
  template <class Visit>
  bool Search(const RingBox& box, Visit&& visit) const;

  /** Appends the ids of all items overlapping box to found (tree order). */
  void Query(const RingBox& box, std::vector<std::size_t>& found) const;

private:
  static constexpr std::size_t Fanout = 16;
  // Entries of one level, padded to whole nodes with entries that overlap
  // nothing; entry i of level l + 1 bounds entries [i * Fanout,
  // (i + 1) * Fanout) of level l. Levels[0] holds the items, in packed order,
  // with their ids in ItemIds. Each node's entries are one block of columns
  // (Fanout xmin, then xmax, ymin, ymax), so that a node visit reads
  // adjacent cache lines.
  struct Level
  {
    std::vector<double> Data;
    std::size_t Entries = 0;
    void Resize(std::size_t n);
    double* Node(std::size_t node) { return this->Data.data() + node * 4 * Fanout; }
    const double* Node(std::size_t node) const { return this->Data.data() + node * 4 * Fanout; }
    void Set(std::size_t i, const RingBox& box)
    {
      double* node = this->Node(i / Fanout);
      const std::size_t slot = i % Fanout;
      node[slot] = box.XMin;
      node[Fanout + slot] = box.XMax;
      node[2 * Fanout + slot] = box.YMin;
      node[3 * Fanout + slot] = box.YMax;
    }
    RingBox Get(std::size_t i) const
    {
      const double* node = this->Node(i / Fanout);
      const std::size_t slot = i % Fanout;
      return { node[slot], node[Fanout + slot], node[2 * Fanout + slot], node[3 * Fanout + slot] };
    }
  };
  std::vector<Level> Levels;
  std::vector<std::size_t> ItemIds;
};

template <class Visit>
bool PackedBoxTree::Search(const RingBox& box, Visit&& visit) const
{
  if (this->Levels.empty() || !BoxIsValid(box))
  {
    return false;
  }
  // Depth-first over node starts; a tree of 16-way nodes over any size_t
  // count is at most 16 levels deep, so the stack stays small.
  struct Pending
  {
    std::size_t Level;
    std::size_t Begin;
  };
  Pending stack[16 * Fanout];
  std::size_t top = 0;
  stack[top++] = { this->Levels.size() - 1, 0 };
  while (top > 0)
  {
    const Pending node = stack[--top];
    const double* xmin = this->Levels[node.Level].Node(node.Begin / Fanout);
    const double* xmax = xmin + Fanout;
    const double* ymin = xmin + 2 * Fanout;
    const double* ymax = xmin + 3 * Fanout;
    // All entries of the node without branches (the compiler vectorises
    // this), then the hits one by one.
    std::uint32_t hits = 0;
    for (std::size_t i = 0; i < Fanout; ++i)
    {
      const bool hit = (xmin[i] <= box.XMax) & (box.XMin <= xmax[i]) & (ymin[i] <= box.YMax) &
        (box.YMin <= ymax[i]);
      hits |= static_cast<std::uint32_t>(hit) << i;
    }
    if (node.Level == 0)
    {
      while (hits)
      {
        const std::size_t i = static_cast<std::size_t>(__builtin_ctz(hits));
        hits &= hits - 1;
        bool stop;
        if constexpr (std::is_invocable_v<Visit, std::size_t, const RingBox&>)
        {
          stop = visit(this->ItemIds[node.Begin + i],
            RingBox{ xmin[i], xmax[i], ymin[i], ymax[i] });
        }
        else
        {
          stop = visit(this->ItemIds[node.Begin + i]);
        }
        if (stop)
        {
          return true;
        }
      }
    }
    else
    {
      // Pushed in reverse so that children are searched in order.
      while (hits)
      {
        const std::size_t i = static_cast<std::size_t>(31 - __builtin_clz(hits));
        hits &= ~(std::uint32_t(1) << i);
        stack[top++] = { node.Level - 1, (node.Begin + i) * Fanout };
      }
    }
  }
  return false;
}
}

#endif
