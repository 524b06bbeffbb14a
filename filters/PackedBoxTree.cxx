#include "PackedBoxTree.h"

#include <algorithm>
#include <limits>

namespace kartovex
{
namespace
{
// Position of cell (x, y) of a 65536 x 65536 grid along the Hilbert curve.
std::uint32_t HilbertKey(std::uint32_t x, std::uint32_t y)
{
  const std::uint32_t n = 1u << 16;
  std::uint32_t key = 0;
  for (std::uint32_t s = n / 2; s > 0; s /= 2)
  {
    const std::uint32_t rx = (x & s) ? 1 : 0;
    const std::uint32_t ry = (y & s) ? 1 : 0;
    key += s * s * ((3 * rx) ^ ry);
    if (ry == 0)
    {
      if (rx == 1)
      {
        x = n - 1 - x;
        y = n - 1 - y;
      }
      std::swap(x, y);
    }
  }
  return key;
}
}

void PackedBoxTree::Level::Resize(std::size_t n)
{
  // Padding entries: an inverted box, which no valid query box overlaps.
  const double inf = std::numeric_limits<double>::infinity();
  this->XMin.assign(n, inf);
  this->XMax.assign(n, -inf);
  this->YMin.assign(n, inf);
  this->YMax.assign(n, -inf);
}

void PackedBoxTree::Clear()
{
  this->Levels.clear();
  this->ItemIds.clear();
}

void PackedBoxTree::Build(const std::vector<RingBox>& boxes)
{
  this->Clear();
  std::vector<std::size_t> ids;
  ids.reserve(boxes.size());
  RingBox extent{ std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };
  for (std::size_t i = 0; i < boxes.size(); ++i)
  {
    const RingBox& box = boxes[i];
    if (!BoxIsValid(box))
    {
      continue;
    }
    ids.push_back(i);
    extent.XMin = std::min(extent.XMin, box.XMin);
    extent.XMax = std::max(extent.XMax, box.XMax);
    extent.YMin = std::min(extent.YMin, box.YMin);
    extent.YMax = std::max(extent.YMax, box.YMax);
  }
  const std::size_t n = ids.size();
  if (n == 0)
  {
    return;
  }

  // Hilbert order of the box centres keeps consecutive runs (leaves, and the
  // nodes above them) compact. Halves throughout, so that huge coordinates
  // cannot overflow; infinite extents give keys of 0 (still a valid tree).
  const double side = 65535.0;
  const double width = extent.XMax / 2 - extent.XMin / 2;
  const double height = extent.YMax / 2 - extent.YMin / 2;
  const double scaleX = width > 0 && width < std::numeric_limits<double>::infinity() ? side / width : 0.0;
  const double scaleY =
    height > 0 && height < std::numeric_limits<double>::infinity() ? side / height : 0.0;
  auto cell = [side](double v) {
    // NaN (from infinite boxes) goes to 0.
    return v > 0.0 ? static_cast<std::uint32_t>(std::min(side, v)) : 0u;
  };
  std::vector<std::uint64_t> keyed(n);
  for (std::size_t k = 0; k < n; ++k)
  {
    const RingBox& box = boxes[ids[k]];
    const double cx = ((box.XMin / 2 + box.XMax / 2) / 2 - extent.XMin / 2) * scaleX;
    const double cy = ((box.YMin / 2 + box.YMax / 2) / 2 - extent.YMin / 2) * scaleY;
    // Key in the high half, position in ids in the low half (below): one
    // sort of plain integers, ties in id order.
    keyed[k] = static_cast<std::uint64_t>(HilbertKey(cell(cx), cell(cy))) << 32;
  }
  if (n <= 0xffffffffu)
  {
    for (std::size_t k = 0; k < n; ++k)
    {
      keyed[k] |= static_cast<std::uint64_t>(k);
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::size_t> sortedIds(n);
    for (std::size_t k = 0; k < n; ++k)
    {
      sortedIds[k] = ids[static_cast<std::size_t>(keyed[k] & 0xffffffffu)];
    }
    ids.swap(sortedIds);
  }
  else
  {
    // More than 2^32 items: sort positions by key instead.
    std::vector<std::size_t> order(n);
    for (std::size_t k = 0; k < n; ++k)
    {
      order[k] = k;
    }
    std::stable_sort(order.begin(), order.end(),
      [&keyed](std::size_t a, std::size_t b) { return keyed[a] < keyed[b]; });
    std::vector<std::size_t> sortedIds(n);
    for (std::size_t k = 0; k < n; ++k)
    {
      sortedIds[k] = ids[order[k]];
    }
    ids.swap(sortedIds);
  }

  auto padded = [](std::size_t count) { return (count + Fanout - 1) / Fanout * Fanout; };
  Level leaves;
  leaves.Resize(padded(n));
  this->ItemIds.resize(n);
  for (std::size_t k = 0; k < n; ++k)
  {
    const std::size_t id = ids[k];
    this->ItemIds[k] = id;
    leaves.XMin[k] = boxes[id].XMin;
    leaves.XMax[k] = boxes[id].XMax;
    leaves.YMin[k] = boxes[id].YMin;
    leaves.YMax[k] = boxes[id].YMax;
  }
  this->Levels.push_back(std::move(leaves));
  while (this->Levels.back().XMin.size() > Fanout)
  {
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
      }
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
