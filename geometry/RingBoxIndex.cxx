/*
 * Sorts items along a Hilbert curve, writes them out as level 0, and stacks levels above it, each
 * entry summing up sixteen below, until one node holds the whole top level. A query starts at that
 * node and descends through Visit only into entries whose box and weight range can match. Queries
 * read only what Build left in Levels and ItemIds, so an index that was never built, or was built
 * from no ids, simply has no matches.
 */
#include "RingBoxIndex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kartovex::geometry
{
namespace
{
// Position of cell (x, y) of a 65536 x 65536 grid along the Hilbert curve.
std::uint64_t HilbertKey(std::uint32_t x, std::uint32_t y)
{
  const std::uint32_t n = 1u << 16;
  std::uint64_t key = 0;
  for (std::uint32_t s = n / 2; s > 0; s /= 2)
  {
    std::uint32_t rx = (x & s) ? 1 : 0;
    std::uint32_t ry = (y & s) ? 1 : 0;
    // The quadrant's rank along the curve times the s * s cells of each quadrant passed before it:
    // (rx, ry) = (0,0), (0,1), (1,1), (1,0) rank 0, 1, 2, 3.
    key += static_cast<std::uint64_t>(s) * s * ((3 * rx) ^ ry);
    // The curve runs mirrored or transposed inside the two ry == 0 quadrants, so the coordinates
    // are turned to match; otherwise consecutive keys could lie far apart.
    if (ry == 0)
    {
      if (rx == 1)
      {
        // This flips the bits already read as well, which does not matter because later rounds
        // test only bits below s.
        x = n - 1 - x;
        y = n - 1 - y;
      }
      std::swap(x, y);
    }
  }
  return key;
}
}

void RingBoxIndex::Level::Resize(std::size_t n)
{
  // Padding entries: an empty box (min above max) and an empty weight range.
  const double inf = std::numeric_limits<double>::infinity();
  // These values are also the neutral start for min and max, so Build can fold children straight
  // into a fresh entry.
  this->XMin.assign(n, inf);
  this->XMax.assign(n, -inf);
  this->YMin.assign(n, inf);
  this->YMax.assign(n, -inf);
  this->MinWeight.assign(n, inf);
  this->MaxWeight.assign(n, -inf);
}

void RingBoxIndex::Build(const std::vector<RingBox>& boxes, const std::vector<double>& weights,
  const std::vector<std::size_t>& ids)
{
  this->Levels.clear();
  this->ItemIds.clear();
  const std::size_t n = ids.size();
  if (n == 0)
  {
    return;
  }

  // Packed Hilbert R-tree: items in the Hilbert order of their box centres,
  // so that consecutive runs (leaves, and the nodes above them) stay compact.
  RingBox extent = boxes[ids[0]];
  for (std::size_t id : ids)
  {
    extent.XMin = std::min(extent.XMin, boxes[id].XMin);
    extent.XMax = std::max(extent.XMax, boxes[id].XMax);
    extent.YMin = std::min(extent.YMin, boxes[id].YMin);
    extent.YMax = std::max(extent.YMax, boxes[id].YMax);
  }
  const double side = 65535.0;
  // Halves throughout, so that huge coordinates cannot overflow.
  const double width = extent.XMax / 2 - extent.XMin / 2;
  const double height = extent.YMax / 2 - extent.YMin / 2;
  // An extent of 0 to 200 has half-width 100 and scale 655.35, so a centre at 100 (halved to 50)
  // falls in cell 32767. A flat axis gets scale 0 and puts every item in cell 0 instead of
  // dividing by zero.
  const double scaleX = width > 0 ? side / width : 0.0;
  const double scaleY = height > 0 ? side / height : 0.0;
  // Clamps before the cast, which is undefined out of range. The argument order matters:
  // std::max(0.0, v) yields 0.0 for a NaN, as from zero times an infinite scale.
  auto cell = [side](double v) {
    return static_cast<std::uint32_t>(std::min(side, std::max(0.0, v)));
  };
  struct Entry
  {
    std::uint64_t Key;
    std::size_t Id;
  };
  std::vector<Entry> entries(n);
  for (std::size_t i = 0; i < n; ++i)
  {
    const RingBox& box = boxes[ids[i]];
    double cx = ((box.XMin / 2 + box.XMax / 2) / 2 - extent.XMin / 2) * scaleX;
    double cy = ((box.YMin / 2 + box.YMax / 2) / 2 - extent.YMin / 2) * scaleY;
    entries[i] = { HilbertKey(cell(cx), cell(cy)), ids[i] };
  }
  // Ties go to the smaller id, so the packed order does not depend on the order of ids.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.Key < b.Key || (a.Key == b.Key && a.Id < b.Id);
  });

  auto padded = [](std::size_t count) { return (count + Fanout - 1) / Fanout * Fanout; };
  Level leaves;
  leaves.Resize(padded(n));
  this->ItemIds.resize(n);
  for (std::size_t i = 0; i < n; ++i)
  {
    const std::size_t id = entries[i].Id;
    this->ItemIds[i] = id;
    leaves.XMin[i] = boxes[id].XMin;
    leaves.XMax[i] = boxes[id].XMax;
    leaves.YMin[i] = boxes[id].YMin;
    leaves.YMax[i] = boxes[id].YMax;
    leaves.MinWeight[i] = weights.empty() ? 0.0 : weights[id];
    leaves.MaxWeight[i] = leaves.MinWeight[i];
  }
  this->Levels.push_back(std::move(leaves));
  // For example, 300 items pad to 304 entries, whose 19 nodes pad to 32 entries, whose 2 nodes pad
  // to 16, which ends the loop with three levels.
  while (this->Levels.back().XMin.size() > Fanout)
  {
    // This reference is good only until the push_back at the end of the round, which may
    // reallocate Levels.
    const Level& below = this->Levels.back();
    const std::size_t nodes = below.XMin.size() / Fanout;
    Level above;
    above.Resize(padded(nodes));
    for (std::size_t node = 0; node < nodes; ++node)
    {
      for (std::size_t i = node * Fanout; i < (node + 1) * Fanout; ++i)
      {
        above.XMin[node] = std::min(above.XMin[node], below.XMin[i]);
        above.XMax[node] = std::max(above.XMax[node], below.XMax[i]);
        above.YMin[node] = std::min(above.YMin[node], below.YMin[i]);
        above.YMax[node] = std::max(above.YMax[node], below.YMax[i]);
        above.MinWeight[node] = std::min(above.MinWeight[node], below.MinWeight[i]);
        above.MaxWeight[node] = std::max(above.MaxWeight[node], below.MaxWeight[i]);
      }
    }
    this->Levels.push_back(std::move(above));
  }
}

bool RingBoxIndex::Query(const RingBox& box, double minWeight, double maxWeight,
  std::vector<std::size_t>& found, std::size_t limit) const
{
  return this->Levels.empty() ||
    this->Visit(box, minWeight, maxWeight, this->Levels.size() - 1, 0, found, limit);
}

bool RingBoxIndex::Visit(const RingBox& box, double minWeight, double maxWeight,
  std::size_t level, std::size_t begin, std::vector<std::size_t>& found, std::size_t limit) const
{
  // The flags of a whole node first (a loop the compiler can vectorise), then the hits.
  const Level& entries = this->Levels[level];
  const double* xmin = entries.XMin.data() + begin;
  const double* xmax = entries.XMax.data() + begin;
  const double* ymin = entries.YMin.data() + begin;
  const double* ymax = entries.YMax.data() + begin;
  const double* low = entries.MinWeight.data() + begin;
  const double* high = entries.MaxWeight.data() + begin;
  std::uint32_t hits = 0;
  for (std::size_t i = 0; i < Fanout; ++i)
  {
    // For a node the weight test is necessary but not sufficient: children weighing 1 and 9 let a
    // search for (3, 5] in, and both then fail below. Padding always fails it, since -inf exceeds
    // nothing, so ItemIds, which is not padded, is not read past its end.
    bool hit = (xmin[i] <= box.XMax) & (box.XMin <= xmax[i]) & (ymin[i] <= box.YMax) &
      (box.YMin <= ymax[i]) & (high[i] > minWeight) & (low[i] <= maxWeight);
    hits |= static_cast<std::uint32_t>(hit) << i;
  }
  while (hits)
  {
    const std::size_t i = begin + static_cast<std::size_t>(__builtin_ctz(hits));
    hits &= hits - 1;
    // Checked before the hit is used, so ids already in found on entry count too, and a full list
    // returns false even if the remaining subtree would have added nothing.
    if (found.size() >= limit)
    {
      return false;
    }
    if (level == 0)
    {
      found.push_back(this->ItemIds[i]);
    }
    else if (!this->Visit(box, minWeight, maxWeight, level - 1, i * Fanout, found, limit))
    {
      return false;
    }
  }
  return true;
}
}
