#include "PackedBoxTree.h"

#include <algorithm>
#include <limits>

namespace kartovex::geometry
{
namespace
{
struct Item
{
  double X; // box centre
  double Y;
  std::size_t Id;
};

// Orders items[begin, end) so that every run of `block` consecutive items
// (the subtree of one child) is compact: sort-tile-recursive from the top
// down. The run of items is cut into about sqrt(c) vertical slices of whole
// blocks by x, each slice into blocks by y, and each block likewise for the
// level below. Only the last block of all may be short, which matches the
// padded layout of the levels.
void TileOrder(std::vector<Item>& items, std::size_t begin, std::size_t end, std::size_t block,
  std::size_t fanout)
{
  const std::size_t n = end - begin;
  if (block <= 1 || n <= block)
  {
    if (block > 1)
    {
      TileOrder(items, begin, end, block / fanout, fanout);
    }
    return;
  }
  const std::size_t children = (n + block - 1) / block;
  std::size_t slices = 1;
  while (slices * slices < children)
  {
    ++slices;
  }
  const std::size_t sliceItems = slices * block;
  auto byX = [](const Item& a, const Item& b) { return a.X < b.X || (a.X == b.X && a.Id < b.Id); };
  auto byY = [](const Item& a, const Item& b) { return a.Y < b.Y || (a.Y == b.Y && a.Id < b.Id); };
  auto data = items.begin();
  for (std::size_t cut = begin + sliceItems; cut < end; cut += sliceItems)
  {
    std::nth_element(data + static_cast<std::ptrdiff_t>(cut - sliceItems),
      data + static_cast<std::ptrdiff_t>(cut), data + static_cast<std::ptrdiff_t>(end), byX);
  }
  for (std::size_t slice = begin; slice < end; slice += sliceItems)
  {
    const std::size_t sliceEnd = std::min(end, slice + sliceItems);
    for (std::size_t cut = slice + block; cut < sliceEnd; cut += block)
    {
      std::nth_element(data + static_cast<std::ptrdiff_t>(cut - block),
        data + static_cast<std::ptrdiff_t>(cut), data + static_cast<std::ptrdiff_t>(sliceEnd), byY);
    }
    for (std::size_t b = slice; b < sliceEnd; b += block)
    {
      TileOrder(items, b, std::min(sliceEnd, b + block), block / fanout, fanout);
    }
  }
}
}

void PackedBoxTree::Level::Resize(std::size_t n)
{
  // Padding entries: an inverted box, which no valid query box overlaps.
  const double inf = std::numeric_limits<double>::infinity();
  this->Entries = n;
  this->Data.resize(4 * n);
  for (std::size_t node = 0; node < n / Fanout; ++node)
  {
    double* block = this->Node(node);
    std::fill(block, block + Fanout, inf);
    std::fill(block + Fanout, block + 2 * Fanout, -inf);
    std::fill(block + 2 * Fanout, block + 3 * Fanout, inf);
    std::fill(block + 3 * Fanout, block + 4 * Fanout, -inf);
  }
}

void PackedBoxTree::Clear()
{
  this->Levels.clear();
  this->ItemIds.clear();
}

void PackedBoxTree::Build(const std::vector<RingBox>& boxes)
{
  this->Clear();
  std::vector<Item> items;
  items.reserve(boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i)
  {
    const RingBox& box = boxes[i];
    if (BoxIsValid(box))
    {
      // Halves, so that huge coordinates cannot overflow; an infinite box
      // has a NaN or infinite centre, which the ordering tolerates (NaN
      // compares false both ways and only costs packing quality).
      double x = box.XMin / 2 + box.XMax / 2;
      double y = box.YMin / 2 + box.YMax / 2;
      items.push_back({ x == x ? x : 0.0, y == y ? y : 0.0, i });
    }
  }
  const std::size_t n = items.size();
  if (n == 0)
  {
    return;
  }
  // Items per child of the root: the largest power of the fanout below n.
  std::size_t block = 1;
  while (block * Fanout < n)
  {
    block *= Fanout;
  }
  TileOrder(items, 0, n, block, Fanout);

  auto padded = [](std::size_t count) { return (count + Fanout - 1) / Fanout * Fanout; };
  Level leaves;
  leaves.Resize(padded(n));
  this->ItemIds.resize(n);
  for (std::size_t k = 0; k < n; ++k)
  {
    const std::size_t id = items[k].Id;
    this->ItemIds[k] = id;
    leaves.Set(k, boxes[id]);
  }
  this->Levels.push_back(std::move(leaves));
  while (this->Levels.back().Entries > Fanout)
  {
    const Level& below = this->Levels.back();
    const std::size_t nodes = below.Entries / Fanout;
    Level above;
    above.Resize(padded(nodes));
    for (std::size_t node = 0; node < nodes; ++node)
    {
      RingBox box = below.Get(node * Fanout);
      for (std::size_t i = node * Fanout + 1; i < (node + 1) * Fanout; ++i)
      {
        const RingBox child = below.Get(i);
        box.XMin = std::min(box.XMin, child.XMin);
        box.XMax = std::max(box.XMax, child.XMax);
        box.YMin = std::min(box.YMin, child.YMin);
        box.YMax = std::max(box.YMax, child.YMax);
      }
      above.Set(node, box);
    }
    this->Levels.push_back(std::move(above));
  }
}

void PackedBoxTree::Query(const RingBox& box, std::vector<std::size_t>& found) const
{
  this->Search(box, [&found](std::size_t id) {
    found.push_back(id);
    return false;
  });
}
}
