#include "ShapefileRingGrouping.h"

#include "RingBoxIndex.h"
#include "RingEdgeIndex.h"
#include "RingGeometry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace kartovex::shapefile
{
namespace
{
constexpr std::size_t NoRing = geometry::RingBoxIndex::NotFound;

// Rings with more edges than this get a slab index when first tested as a container.
constexpr std::size_t EdgeIndexThreshold = 48;

struct RingInfo
{
  const double* XY = nullptr;
  std::size_t Vertices = 0; // without a closing repeat of the first point
  double S = 0.0;
  double Area = 0.0;
  geometry::RingBox Box{ 0.0, 0.0, 0.0, 0.0 };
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
  info.S = geometry::RingSignedAreaSum(ring.XY, n);
  info.Area = std::fabs(info.S) / 2.0;
  if (n == 0)
  {
    return info;
  }
  bool finite = true;
  geometry::RingBox box{ ring.XY[0], ring.XY[0], ring.XY[1], ring.XY[1] };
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

// The boxes and areas of possible containers as columns, padded to whole
// blocks of 32 with entries that match nothing.
struct SharedColumns
{
  std::vector<double> XMin, XMax, YMin, YMax, Area;
  void Resize(std::size_t n)
  {
    const double inf = std::numeric_limits<double>::infinity();
    const std::size_t padded = (n + 31) / 32 * 32;
    this->XMin.assign(padded, inf);
    this->XMax.assign(padded, -inf);
    this->YMin.assign(padded, inf);
    this->YMax.assign(padded, -inf);
    this->Area.assign(padded, -inf);
  }
};

// Working space of one thread's search for containers.
struct Scratch
{
  std::vector<std::size_t> Candidates;
  std::vector<std::size_t> Shared; // the possible containers of a leaf's rings
  SharedColumns Columns;           // their boxes and areas
  std::vector<geometry::RingBoxIndex::SearchEntry> Search;
  std::vector<std::size_t> Pending;
};

// Runs body over [0, count) in one part.
void InOnePart(std::size_t count, const std::function<void(std::size_t, std::size_t)>& body)
{
  body(0, count);
}

class Grouper
{
public:
  Grouper(const std::vector<RingView>& rings, const ParallelFor& parallel)
    : Parallel(parallel ? parallel : ParallelFor(&InOnePart))
    , EdgeIndexes(new std::atomic<const geometry::RingEdgeIndex*>[rings.size()])
  {
    this->Rings.reserve(rings.size());
    for (std::size_t i = 0; i < rings.size(); ++i)
    {
      this->Rings.push_back(Describe(rings[i]));
      this->EdgeIndexes[i].store(nullptr, std::memory_order_relaxed);
    }
  }
  ~Grouper()
  {
    for (std::size_t i = 0; i < this->Rings.size(); ++i)
    {
      delete this->EdgeIndexes[i].load(std::memory_order_relaxed);
    }
  }
  Grouper(const Grouper&) = delete;
  Grouper& operator=(const Grouper&) = delete;

  std::vector<GroupedRecord> Group();

private:
  // The searches below read the rings and the index only (the edge indexes
  // are made once, by whichever thread needs one first), so that rings can
  // be searched for on several threads at once, each with its scratch.
  bool Inside(std::size_t q, std::size_t v, Scratch& scratch);
  std::size_t SmallestContainer(std::size_t q, const geometry::RingBoxIndex& index, Scratch& scratch);
  std::size_t SmallestAmong(std::size_t q, const geometry::RingBoxIndex& index, Scratch& scratch);
  void ParentsOfLeaf(std::size_t leaf, const geometry::RingBoxIndex& index, std::vector<std::size_t>& parent,
    Scratch& scratch);
  void FindParents(const geometry::RingBoxIndex& index, std::vector<std::size_t>& parent);
  const geometry::RingEdgeIndex* EdgeIndexOf(std::size_t v);

  ParallelFor Parallel;
  std::vector<RingInfo> Rings;
  std::unique_ptr<std::atomic<const geometry::RingEdgeIndex*>[]> EdgeIndexes;
};

const geometry::RingEdgeIndex* Grouper::EdgeIndexOf(std::size_t v)
{
  const RingInfo& ring = this->Rings[v];
  if (ring.Vertices <= EdgeIndexThreshold ||
    ring.Vertices > std::numeric_limits<std::uint32_t>::max())
  {
    return nullptr;
  }
  std::atomic<const geometry::RingEdgeIndex*>& slot = this->EdgeIndexes[v];
  const geometry::RingEdgeIndex* index = slot.load(std::memory_order_acquire);
  if (!index)
  {
    // Two threads may make one at once: the first stored is kept.
    const geometry::RingEdgeIndex* made = new geometry::RingEdgeIndex(ring.XY, ring.Vertices);
    if (slot.compare_exchange_strong(index, made, std::memory_order_acq_rel))
    {
      index = made;
    }
    else
    {
      delete made;
    }
  }
  return index;
}

// q inside v: smaller, and a strict majority of q's vertices off v's boundary
// lie inside v. Stops as soon as the remaining vertices cannot change the outcome.
bool Grouper::Inside(std::size_t q, std::size_t v, Scratch& scratch)
{
  const RingInfo& inner = this->Rings[q];
  const RingInfo& outer = this->Rings[v];
  if (!(inner.Area < outer.Area))
  {
    return false;
  }
  // Vertices off the box (in x exactly, in y beyond the rounding margin) are
  // outside by the crossing count and on no edge; count them first.
  // Once half the vertices are outside, the others cannot make a majority.
  std::size_t out = 0;
  scratch.Pending.clear();
  for (std::size_t i = 0; i < inner.Vertices; ++i)
  {
    double px = inner.XY[2 * i];
    double py = inner.XY[2 * i + 1];
    if (px < outer.Box.XMin || px > outer.Box.XMax || py < outer.YLow || py > outer.YHigh)
    {
      if (2 * ++out >= inner.Vertices)
      {
        return false;
      }
    }
    else
    {
      scratch.Pending.push_back(i);
    }
  }
  if (out >= scratch.Pending.size())
  {
    return false;
  }
  const geometry::RingEdgeIndex* index = this->EdgeIndexOf(v);
  std::size_t in = 0;
  std::size_t left = scratch.Pending.size();
  for (std::size_t i : scratch.Pending)
  {
    --left;
    double px = inner.XY[2 * i];
    double py = inner.XY[2 * i + 1];
    geometry::RingPointLocation where = index ? index->Locate(px, py)
                                    : geometry::LocatePointInRing(outer.XY, outer.Vertices, px, py);
    if (where == geometry::RingPointLocation::Inside)
    {
      ++in;
    }
    else if (where == geometry::RingPointLocation::Outside)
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

// Candidates (larger rings whose boxes overlap) beyond this many are offered
// by the index smallest first instead of being collected and sorted.
constexpr std::size_t FewCandidates = 64;

// The least-area ring of the index containing q (lowest index among equal
// areas), or NoRing. Usually few larger rings overlap q: collect them and try
// them smallest first. When many do (deep nests, or q over a crowd of
// rings), let the index offer them smallest first instead, which stops at
// the first container without visiting the rings beyond it.
std::size_t Grouper::SmallestContainer(std::size_t q, const geometry::RingBoxIndex& index, Scratch& scratch)
{
  const RingInfo& inner = this->Rings[q];
  scratch.Candidates.clear();
  if (!index.Query(inner.Box, inner.Area, std::numeric_limits<double>::infinity(),
        scratch.Candidates, FewCandidates))
  {
    auto inside = [&](std::size_t v) { return this->Inside(q, v, scratch); };
    return index.FindLightest(inner.Box, inner.Area, inside, scratch.Search);
  }
  return this->SmallestAmong(q, index, scratch);
}

// As SmallestContainer, for the candidates in scratch.Candidates; with more
// than FewCandidates of them, asks the index as SmallestContainer does.
std::size_t Grouper::SmallestAmong(std::size_t q, const geometry::RingBoxIndex& index, Scratch& scratch)
{
  if (scratch.Candidates.size() > FewCandidates)
  {
    const RingInfo& inner = this->Rings[q];
    auto inside = [&](std::size_t v) { return this->Inside(q, v, scratch); };
    return index.FindLightest(inner.Box, inner.Area, inside, scratch.Search);
  }
  std::sort(scratch.Candidates.begin(), scratch.Candidates.end(), [&](std::size_t a, std::size_t b) {
    double areaA = this->Rings[a].Area;
    double areaB = this->Rings[b].Area;
    return areaA < areaB || (areaA == areaB && a < b);
  });
  for (std::size_t v : scratch.Candidates)
  {
    if (this->Inside(q, v, scratch))
    {
      return v;
    }
  }
  return NoRing;
}

// parent[q], the smallest container of every ring of the index, itself
// indexed. The rings of one leaf of the index lie close together: one query
// for the leaf's box and its least area finds every candidate of each of
// them, which are then picked out ring by ring, instead of one walk down the
// tree per ring. A leaf whose box reaches over a crowd of rings (one large
// ring among small ones) is left to the walk per ring. Leaves are searched
// for on several threads at once when the caller's ParallelFor runs them so.
void Grouper::FindParents(const geometry::RingBoxIndex& index, std::vector<std::size_t>& parent)
{
  const std::size_t leaves =
    (index.PackedIds().size() + geometry::RingBoxIndex::LeafSize - 1) / geometry::RingBoxIndex::LeafSize;
  this->Parallel(leaves, [&](std::size_t begin, std::size_t end) {
    Scratch scratch;
    for (std::size_t leaf = begin; leaf < end; ++leaf)
    {
      this->ParentsOfLeaf(leaf, index, parent, scratch);
    }
  });
}

void Grouper::ParentsOfLeaf(
  std::size_t leaf, const geometry::RingBoxIndex& index, std::vector<std::size_t>& parent, Scratch& scratch)
{
  constexpr std::size_t FewShared = 16 * FewCandidates;
  const std::vector<std::size_t>& packed = index.PackedIds();
  const std::size_t begin = leaf * geometry::RingBoxIndex::LeafSize;
  const std::size_t end = std::min(packed.size(), begin + geometry::RingBoxIndex::LeafSize);
  geometry::RingBox box = this->Rings[packed[begin]].Box;
  double least = this->Rings[packed[begin]].Area;
  for (std::size_t k = begin + 1; k < end; ++k)
  {
    const RingInfo& ring = this->Rings[packed[k]];
    box.XMin = std::min(box.XMin, ring.Box.XMin);
    box.XMax = std::max(box.XMax, ring.Box.XMax);
    box.YMin = std::min(box.YMin, ring.Box.YMin);
    box.YMax = std::max(box.YMax, ring.Box.YMax);
    least = std::min(least, ring.Area);
  }
  scratch.Shared.clear();
  if (!index.Query(box, least, std::numeric_limits<double>::infinity(), scratch.Shared, FewShared))
  {
    for (std::size_t k = begin; k < end; ++k)
    {
      parent[packed[k]] = this->SmallestContainer(packed[k], index, scratch);
    }
    return;
  }
  // The candidates' boxes and areas as columns, tested for each ring 32
  // at a time into a mask of hits.
  const std::size_t count = scratch.Shared.size();
  SharedColumns& columns = scratch.Columns;
  columns.Resize(count);
  const std::size_t blocks = (count + 31) / 32;
  for (std::size_t c = 0; c < count; ++c)
  {
    const RingInfo& outer = this->Rings[scratch.Shared[c]];
    columns.XMin[c] = outer.Box.XMin;
    columns.XMax[c] = outer.Box.XMax;
    columns.YMin[c] = outer.Box.YMin;
    columns.YMax[c] = outer.Box.YMax;
    columns.Area[c] = outer.Area;
  }
  for (std::size_t k = begin; k < end; ++k)
  {
    // Exactly the rings a query for q's own box and area finds.
    const std::size_t q = packed[k];
    const RingInfo& inner = this->Rings[q];
    const geometry::RingBox qb = inner.Box;
    const double area = inner.Area;
    scratch.Candidates.clear();
    for (std::size_t b = 0; b < blocks; ++b)
    {
      const double* xmin = columns.XMin.data() + 32 * b;
      const double* xmax = columns.XMax.data() + 32 * b;
      const double* ymin = columns.YMin.data() + 32 * b;
      const double* ymax = columns.YMax.data() + 32 * b;
      const double* areas = columns.Area.data() + 32 * b;
      std::uint32_t hits = 0;
      for (std::size_t c = 0; c < 32; ++c)
      {
        const bool hit = (areas[c] > area) & (xmin[c] <= qb.XMax) & (qb.XMin <= xmax[c]) &
          (ymin[c] <= qb.YMax) & (qb.YMin <= ymax[c]);
        hits |= static_cast<std::uint32_t>(hit) << c;
      }
      while (hits)
      {
        scratch.Candidates.push_back(
          scratch.Shared[32 * b + static_cast<std::size_t>(__builtin_ctz(hits))]);
        hits &= hits - 1;
      }
    }
    parent[q] = this->SmallestAmong(q, index, scratch);
  }
}

std::vector<GroupedRecord> Grouper::Group()
{
  const std::size_t n = this->Rings.size();
  std::vector<geometry::RingBox> boxes(n);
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
    geometry::RingBoxIndex index;
    index.Build(boxes, areas, ids);
    // Each hole's container on its own, on several threads at once when
    // the caller's ParallelFor runs them so.
    this->Parallel(n, [&](std::size_t begin, std::size_t end) {
      Scratch scratch;
      for (std::size_t i = begin; i < end; ++i)
      {
        owner[i] = i;
        if (this->Rings[i].S > 0.0 && this->Rings[i].Usable)
        {
          const std::size_t container = this->SmallestContainer(i, index, scratch);
          if (container != NoRing)
          {
            owner[i] = container;
            boundary[i] = 0;
          }
        }
      }
    });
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
    geometry::RingBoxIndex index;
    index.Build(boxes, areas, ids);
    std::vector<std::size_t> parent(n, NoRing);
    this->FindParents(index, parent);
    // Each ring's root and depth from its chain of parents (a parent has a
    // strictly larger area, so the chains end): walk up to a settled ring or
    // a root, then settle the rings passed on the way down.
    std::vector<char> settled(n, 0);
    std::vector<std::size_t> chain;
    for (std::size_t i = 0; i < n; ++i)
    {
      chain.clear();
      std::size_t at = i;
      while (!settled[at] && parent[at] != NoRing)
      {
        chain.push_back(at);
        at = parent[at];
      }
      if (!settled[at])
      {
        owner[at] = at;
        boundary[at] = 1;
        settled[at] = 1;
      }
      for (std::size_t k = chain.size(); k-- > 0;)
      {
        const std::size_t ring = chain[k];
        owner[ring] = owner[parent[ring]];
        boundary[ring] = !boundary[parent[ring]];
        settled[ring] = 1;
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

std::vector<GroupedRecord> GroupPolygonRings(const std::vector<RingView>& rings, const ParallelFor& parallel)
{
  return Grouper(rings, parallel).Group();
}

std::vector<GroupedRecord> GroupPolygonRings(const std::vector<RingView>& rings)
{
  return GroupPolygonRings(rings, ParallelFor());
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
