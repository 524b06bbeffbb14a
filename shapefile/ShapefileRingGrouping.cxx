#include "ShapefileRingGrouping.h"

#include "RingBoxIndex.h"
#include "RingEdgeIndex.h"
#include "RingGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace kartovex
{
namespace
{
constexpr std::size_t NoRing = RingBoxIndex::NotFound;

// Rings with more edges than this get a slab index when first tested as a container.
constexpr std::size_t EdgeIndexThreshold = 48;

struct RingInfo
{
  const double* XY = nullptr;
  std::size_t Vertices = 0; // without a closing repeat of the first point
  double S = 0.0;
  double Area = 0.0;
  RingBox Box{ 0.0, 0.0, 0.0, 0.0 };
  // Below YLow or above YHigh no edge's y at any x can reach a point: the
  // box's y range widened by a bound on the rounding of that y.
  double YLow = 0.0;
  double YHigh = 0.0;
  bool Usable = false; // finite, with at least one vertex: takes part in containment
};

RingInfo Describe(const RingView& ring)
{
  RingInfo info;
  info.XY = ring.XY;
  std::size_t n = ring.XY ? ring.Points : 0;
  if (n > 1 && ring.XY[0] == ring.XY[2 * (n - 1)] && ring.XY[1] == ring.XY[2 * (n - 1) + 1])
  {
    --n;
  }
  info.Vertices = n;
  info.S = RingSignedAreaSum(ring.XY, n);
  info.Area = std::fabs(info.S) / 2.0;
  if (n == 0)
  {
    return info;
  }
  bool finite = true;
  RingBox box{ ring.XY[0], ring.XY[0], ring.XY[1], ring.XY[1] };
  for (std::size_t i = 0; i < n; ++i)
  {
    double x = ring.XY[2 * i];
    double y = ring.XY[2 * i + 1];
    finite = finite && std::isfinite(x) && std::isfinite(y);
    box.XMin = std::min(box.XMin, x);
    box.XMax = std::max(box.XMax, x);
    box.YMin = std::min(box.YMin, y);
    box.YMax = std::max(box.YMax, y);
  }
  info.Box = box;
  info.Usable = finite && std::isfinite(info.S);
  // The y of an edge at x, as the crossing test computes it, is off the exact
  // one by at most about 7 units of rounding of the largest |y|.
  const double roundoff = std::numeric_limits<double>::epsilon() / 2;
  const double margin = 16.0 * roundoff * std::max(std::fabs(box.YMin), std::fabs(box.YMax)) + 1e-300;
  info.YLow = box.YMin - margin;
  info.YHigh = box.YMax + margin;
  return info;
}

class Grouper
{
public:
  explicit Grouper(const std::vector<RingView>& rings)
  {
    this->Rings.reserve(rings.size());
    for (const RingView& ring : rings)
    {
      this->Rings.push_back(Describe(ring));
    }
    this->EdgeIndexes.resize(rings.size());
  }

  std::vector<GroupedRecord> Group();

private:
  bool Inside(std::size_t q, std::size_t v);
  std::size_t SmallestContainer(std::size_t q, const RingBoxIndex& index);
  const RingEdgeIndex* EdgeIndexOf(std::size_t v);

  std::vector<RingInfo> Rings;
  std::vector<std::unique_ptr<RingEdgeIndex>> EdgeIndexes;
  std::vector<std::size_t> Candidates;
  std::vector<RingBoxIndex::SearchEntry> Search;
  std::vector<std::size_t> Pending;
};

const RingEdgeIndex* Grouper::EdgeIndexOf(std::size_t v)
{
  const RingInfo& ring = this->Rings[v];
  if (ring.Vertices <= EdgeIndexThreshold ||
    ring.Vertices > std::numeric_limits<std::uint32_t>::max())
  {
    return nullptr;
  }
  if (!this->EdgeIndexes[v])
  {
    this->EdgeIndexes[v] = std::make_unique<RingEdgeIndex>(ring.XY, ring.Vertices);
  }
  return this->EdgeIndexes[v].get();
}

// q inside v: smaller, and a strict majority of q's vertices off v's boundary
// lie inside v. Stops as soon as the remaining vertices cannot change the outcome.
bool Grouper::Inside(std::size_t q, std::size_t v)
{
  const RingInfo& inner = this->Rings[q];
  const RingInfo& outer = this->Rings[v];
  if (!(inner.Area < outer.Area))
  {
    return false;
  }
  // Vertices off the box (in x exactly, in y beyond the rounding margin) are
  // outside by the crossing count and on no edge; count them first.
  std::size_t out = 0;
  this->Pending.clear();
  for (std::size_t i = 0; i < inner.Vertices; ++i)
  {
    double px = inner.XY[2 * i];
    double py = inner.XY[2 * i + 1];
    if (px < outer.Box.XMin || px > outer.Box.XMax || py < outer.YLow || py > outer.YHigh)
    {
      ++out;
    }
    else
    {
      this->Pending.push_back(i);
    }
  }
  if (out >= this->Pending.size())
  {
    return false;
  }
  const RingEdgeIndex* index = this->EdgeIndexOf(v);
  std::size_t in = 0;
  std::size_t left = this->Pending.size();
  for (std::size_t i : this->Pending)
  {
    --left;
    double px = inner.XY[2 * i];
    double py = inner.XY[2 * i + 1];
    RingPointLocation where = index ? index->Locate(px, py)
                                    : LocatePointInRing(outer.XY, outer.Vertices, px, py);
    if (where == RingPointLocation::Inside)
    {
      ++in;
    }
    else if (where == RingPointLocation::Outside)
    {
      ++out;
    }
    if (in > out + left)
    {
      return true;
    }
    if (out >= in + left)
    {
      return false;
    }
  }
  return in > out;
}

// The least-area ring of the index containing q (lowest index among equal
// areas), or NoRing. Usually few larger rings overlap q: collect them and try
// them smallest first. When many do (deep nests, or q over a crowd of
// rings), let the index offer them smallest first instead, which stops at
// the first container without visiting the rings beyond it.
std::size_t Grouper::SmallestContainer(std::size_t q, const RingBoxIndex& index)
{
  constexpr std::size_t FewCandidates = 64;
  const RingInfo& inner = this->Rings[q];
  auto inside = [&](std::size_t v) { return this->Inside(q, v); };
  this->Candidates.clear();
  if (!index.Query(inner.Box, inner.Area, std::numeric_limits<double>::infinity(),
        this->Candidates, FewCandidates))
  {
    return index.FindLightest(inner.Box, inner.Area, inside, this->Search);
  }
  std::sort(this->Candidates.begin(), this->Candidates.end(), [&](std::size_t a, std::size_t b) {
    double areaA = this->Rings[a].Area;
    double areaB = this->Rings[b].Area;
    return areaA < areaB || (areaA == areaB && a < b);
  });
  for (std::size_t v : this->Candidates)
  {
    if (inside(v))
    {
      return v;
    }
  }
  return NoRing;
}

std::vector<GroupedRecord> Grouper::Group()
{
  const std::size_t n = this->Rings.size();
  std::vector<RingBox> boxes(n);
  std::vector<double> areas(n);
  bool anyClockwise = false;
  for (std::size_t i = 0; i < n; ++i)
  {
    boxes[i] = this->Rings[i].Box;
    areas[i] = this->Rings[i].Area;
    anyClockwise = anyClockwise || (this->Rings[i].Usable && this->Rings[i].S < 0.0);
  }

  // owner[i]: the ring whose record holds ring i (i itself for a record's own ring);
  // boundary[i]: whether ring i is written as an outer boundary (clockwise).
  std::vector<std::size_t> owner(n);
  std::vector<char> boundary(n, 1);
  if (anyClockwise)
  {
    std::vector<std::size_t> ids;
    for (std::size_t i = 0; i < n; ++i)
    {
      if (this->Rings[i].Usable && !(this->Rings[i].S > 0.0))
      {
        ids.push_back(i);
      }
    }
    RingBoxIndex index;
    index.Build(boxes, areas, ids);
    for (std::size_t i = 0; i < n; ++i)
    {
      owner[i] = i;
      if (this->Rings[i].S > 0.0 && this->Rings[i].Usable)
      {
        std::size_t container = this->SmallestContainer(i, index);
        if (container != NoRing)
        {
          owner[i] = container;
          boundary[i] = 0;
        }
      }
    }
  }
  else
  {
    std::vector<std::size_t> ids;
    for (std::size_t i = 0; i < n; ++i)
    {
      if (this->Rings[i].Usable)
      {
        ids.push_back(i);
      }
    }
    RingBoxIndex index;
    index.Build(boxes, areas, ids);
    std::vector<std::size_t> parent(n, NoRing);
    for (std::size_t i : ids)
    {
      parent[i] = this->SmallestContainer(i, index);
    }
    // A parent has a strictly larger area, so in decreasing area order every
    // parent is settled before its children.
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
    {
      order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      double areaA = this->Rings[a].Area;
      double areaB = this->Rings[b].Area;
      return areaA > areaB || (areaA == areaB && a < b);
    });
    for (std::size_t i : order)
    {
      if (parent[i] == NoRing)
      {
        owner[i] = i;
        boundary[i] = 1;
      }
      else
      {
        owner[i] = owner[parent[i]];
        boundary[i] = !boundary[parent[i]];
      }
    }
  }

  std::vector<GroupedRecord> records;
  std::vector<std::size_t> recordOf(n, NoRing);
  auto placement = [&](std::size_t i) {
    const double s = this->Rings[i].S;
    return RingPlacement{ i, boundary[i] ? s > 0.0 : s < 0.0 };
  };
  for (std::size_t i = 0; i < n; ++i)
  {
    if (owner[i] == i)
    {
      recordOf[i] = records.size();
      records.push_back(GroupedRecord{ i, { placement(i) } });
    }
  }
  for (std::size_t i = 0; i < n; ++i)
  {
    if (owner[i] != i)
    {
      records[recordOf[owner[i]]].Parts.push_back(placement(i));
    }
  }
  return records;
}
}

std::vector<GroupedRecord> GroupPolygonRings(const std::vector<RingView>& rings)
{
  return Grouper(rings).Group();
}

std::vector<GroupedRecord> GroupPolygonRings(const std::vector<std::vector<double>>& rings)
{
  std::vector<RingView> views;
  views.reserve(rings.size());
  for (const std::vector<double>& ring : rings)
  {
    views.push_back(RingView{ ring.data(), ring.size() / 2 });
  }
  return GroupPolygonRings(views);
}
}
