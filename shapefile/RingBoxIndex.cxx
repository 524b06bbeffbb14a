/*
 * Packs boxes into a static tree and answers overlap queries on it. Build sorts the item ids so
 * that neighbours lie together, copies their boxes into level 0 in that order, and stacks levels
 * of enclosing boxes until one holds at most Fanout entries. Query starts at that top level and
 * descends only through entries that overlap the given box. Both rely on entry i of a level
 * covering entries i * Fanout up to (i + 1) * Fanout of the level below.
 */
#include "RingBoxIndex.h"

#include <algorithm>
#include <cmath>

namespace kartovex
{
namespace
{
// The range must hold at least one box, since begin is read before the loop.
RingBox Enclose(const RingBox* begin, const RingBox* end)
{
  RingBox box = *begin;
  for (const RingBox* b = begin + 1; b < end; ++b)
  {
    box.XMin = std::min(box.XMin, b->XMin);
    box.XMax = std::max(box.XMax, b->XMax);
    box.YMin = std::min(box.YMin, b->YMin);
    box.YMax = std::max(box.YMax, b->YMax);
  }
  return box;
}
}

void RingBoxIndex::Build(const std::vector<RingBox>& boxes, const std::vector<std::size_t>& ids)
{
  this->Levels.clear();
  this->ItemIds = ids;
  const std::size_t n = ids.size();
  // Levels stays empty here, which Query takes as nothing to find.
  if (n == 0)
  {
    return;
  }

  // Sort-tile-recursive packing: vertical slices by centre x, each slice
  // sorted by centre y and cut into leaves of Fanout items.
  auto centreX = [&boxes](std::size_t id) { return boxes[id].XMin + boxes[id].XMax; };
  // The sum is twice the centre; halving it would not change the order.
  auto centreY = [&boxes](std::size_t id) { return boxes[id].YMin + boxes[id].YMax; };
  std::sort(this->ItemIds.begin(), this->ItemIds.end(),
    [&](std::size_t a, std::size_t b) { return centreX(a) < centreX(b); });
  // With Fanout 16, 1000 items make 63 leaves, 8 slices and 128 items per slice; the last slice
  // gets the remaining 104.
  const std::size_t leaves = (n + Fanout - 1) / Fanout;
  const auto slices = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(leaves))));
  const std::size_t sliceItems = slices * Fanout;
  for (std::size_t start = 0; start < n; start += sliceItems)
  {
    auto first = this->ItemIds.begin() + static_cast<std::ptrdiff_t>(start);
    auto last = this->ItemIds.begin() + static_cast<std::ptrdiff_t>(std::min(n, start + sliceItems));
    std::sort(first, last, [&](std::size_t a, std::size_t b) { return centreY(a) < centreY(b); });
  }

  std::vector<RingBox> level(n);
  for (std::size_t i = 0; i < n; ++i)
  {
    level[i] = boxes[this->ItemIds[i]];
  }
  this->Levels.push_back(std::move(level));
  // 1000 items give levels of 1000, 63 and 4 entries.
  while (this->Levels.back().size() > Fanout)
  {
    const std::vector<RingBox>& below = this->Levels.back();
    std::vector<RingBox> above;
    above.reserve((below.size() + Fanout - 1) / Fanout);
    for (std::size_t start = 0; start < below.size(); start += Fanout)
    {
      std::size_t end = std::min(below.size(), start + Fanout);
      above.push_back(Enclose(below.data() + start, below.data() + end));
    }
    // This may reallocate Levels and so invalidate below, which must not be read afterwards.
    this->Levels.push_back(std::move(above));
  }
}

void RingBoxIndex::Query(const RingBox& box, std::vector<std::size_t>& found) const
{
  if (this->Levels.empty())
  {
    return;
  }
  struct Visit
  {
    std::size_t Level;
    std::size_t Begin;
    std::size_t End;
  };
  std::vector<Visit> stack;
  const std::size_t top = this->Levels.size() - 1;
  stack.push_back({ top, 0, this->Levels[top].size() });
  while (!stack.empty())
  {
    Visit visit = stack.back();
    stack.pop_back();
    const std::vector<RingBox>& entries = this->Levels[visit.Level];
    for (std::size_t i = visit.Begin; i < visit.End; ++i)
    {
      if (!BoxesOverlap(entries[i], box))
      {
        continue;
      }
      if (visit.Level == 0)
      {
        found.push_back(this->ItemIds[i]);
      }
      else
      {
        const std::size_t below = this->Levels[visit.Level - 1].size();
        // The last node of a level may be short, hence the clamp to the level's size.
        stack.push_back({ visit.Level - 1, i * Fanout, std::min(below, (i + 1) * Fanout) });
      }
    }
  }
}
}
