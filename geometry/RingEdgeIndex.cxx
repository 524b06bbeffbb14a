/*
 * Cuts the ring's x range into equal slabs and lists in each the edges that reach into it,
 * counting first and filling second so that all lists share one array. Locate then runs the edge
 * test over a single slab's list. Building and locating both go through SlabOf, so rounding at a
 * slab border affects edges and points alike.
 */
#include "RingEdgeIndex.h"

#include <algorithm>
#include <utility>

namespace kartovex::geometry
{
RingEdgeIndex::RingEdgeIndex(const double* xy, std::size_t n)
  : XY(xy)
  , Points(n)
{
  if (n == 0)
  {
    this->SlabStart.assign(2, 0);
    return;
  }
  double xmin = xy[0];
  double xmax = xy[0];
  for (std::size_t i = 1; i < n; ++i)
  {
    xmin = std::min(xmin, xy[2 * i]);
    xmax = std::max(xmax, xy[2 * i]);
  }
  // SlabOf reads XMin, Scale and Slabs, so all three must be set before slabsOf is called.
  this->XMin = xmin;
  const double width = xmax - xmin;

  // About four edges per slab; fewer slabs when long edges would repeat in too
  // many of them (the entries stay within a few times the edge count).
  std::size_t slabs = std::max<std::size_t>(1, std::min<std::size_t>(n / 4, 1u << 20));
  // The first and last slab edge k (from point k to the next) spans.
  const auto slabsOf = [this, xy, n](std::size_t k) {
    const std::size_t next = k + 1 == n ? 0 : k + 1;
    const std::size_t a = this->SlabOf(xy[2 * k]);
    const std::size_t b = this->SlabOf(xy[2 * next]);
    return a <= b ? std::make_pair(a, b) : std::make_pair(b, a);
  };
  std::vector<std::size_t> counts;
  for (;;)
  {
    // A ring without width has one slab, which holds every edge.
    this->Slabs = width > 0.0 ? slabs : 1;
    this->Scale = width > 0.0 ? static_cast<double>(this->Slabs) / width : 0.0;
    counts.assign(this->Slabs + 1, 0);
    std::size_t entries = 0;
    for (std::size_t k = 0; k < n; ++k)
    {
      const auto [a, b] = slabsOf(k);
      entries += b - a + 1;
      for (std::size_t s = a; s <= b; ++s)
      {
        // Stored one place up, so that the running sum below turns counts into start offsets.
        ++counts[s + 1];
      }
      // Over budget, so the partial counts are dropped and a coarser cut is tried. With 400 points
      // that zigzag across the full width, 100 slabs need 40000 entries and 25 need 10000, but 6
      // need 2400, within the limit of 3200.
      if (entries > 8 * n && this->Slabs > 1)
      {
        break;
      }
    }
    if (entries <= 8 * n || this->Slabs == 1)
    {
      break;
    }
    slabs = std::max<std::size_t>(1, this->Slabs / 4);
  }

  this->SlabStart.assign(this->Slabs + 1, 0);
  for (std::size_t s = 0; s < this->Slabs; ++s)
  {
    this->SlabStart[s + 1] = this->SlabStart[s] + counts[s + 1];
  }
  this->EdgeIds.resize(this->SlabStart[this->Slabs]);
  // Write positions that advance per slab, leaving SlabStart itself intact for Locate.
  std::vector<std::size_t> fill(this->SlabStart.begin(), this->SlabStart.end() - 1);
  for (std::size_t k = 0; k < n; ++k)
  {
    const auto [a, b] = slabsOf(k);
    for (std::size_t s = a; s <= b; ++s)
    {
      this->EdgeIds[fill[s]++] = static_cast<std::uint32_t>(k);
    }
  }
}

// Monotone in x: an edge whose x interval holds x has x's slab among its own.
std::size_t RingEdgeIndex::SlabOf(double x) const
{
  double offset = (x - this->XMin) * this->Scale;
  // Written as a negation so that a NaN also lands here rather than reaching the cast; points left
  // of the ring share slab 0.
  if (!(offset > 0.0))
  {
    return 0;
  }
  // The ring's greatest x scales to about Slabs, one past the end, and belongs to the last slab.
  if (offset >= static_cast<double>(this->Slabs))
  {
    return this->Slabs - 1;
  }
  return static_cast<std::size_t>(offset);
}

RingPointLocation RingEdgeIndex::Locate(double px, double py) const
{
  if (this->Points == 0)
  {
    return RingPointLocation::Outside;
  }
  const std::size_t slab = this->SlabOf(px);
  const double* xy = this->XY;
  const std::size_t n = this->Points;
  bool inside = false;
  // An edge appears at most once per slab, so none can flip inside twice.
  for (std::size_t e = this->SlabStart[slab]; e < this->SlabStart[slab + 1]; ++e)
  {
    std::size_t k = this->EdgeIds[e];
    std::size_t next = k + 1 == n ? 0 : k + 1;
    double x0 = xy[2 * k];
    double y0 = xy[2 * k + 1];
    double x1 = xy[2 * next];
    double y1 = xy[2 * next + 1];
    if (EdgeHoldsPoint(x0, y0, x1, y1, px, py, inside))
    {
      return RingPointLocation::Boundary;
    }
  }
  return inside ? RingPointLocation::Inside : RingPointLocation::Outside;
}
}
