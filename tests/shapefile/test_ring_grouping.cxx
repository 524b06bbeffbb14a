// Grouping of polygon rings into Shapefile records: fixed cases with known
// answers, and equality with a plain all-pairs version of the same rules on
// random nests, grids of neighbours and near-coincident boundaries.
#include "RingGeometry.h"
#include "ShapefileRingGrouping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace kartovex::geometry;
using namespace kartovex::shapefile;

namespace
{
using Ring = std::vector<double>;
using Rings = std::vector<Ring>;

// Counter-clockwise square (S > 0, a hole by the Shapefile convention).
Ring Ccw(double x0, double y0, double x1, double y1)
{
  return { x0, y0, x1, y0, x1, y1, x0, y1 };
}

Ring Reversed(const Ring& ring)
{
  Ring out;
  for (std::size_t i = ring.size() / 2; i-- > 0;)
  {
    out.push_back(ring[2 * i]);
    out.push_back(ring[2 * i + 1]);
  }
  return out;
}

// Clockwise square (S < 0, an outer boundary).
Ring Cw(double x0, double y0, double x1, double y1)
{
  return Reversed(Ccw(x0, y0, x1, y1));
}

Ring Closed(Ring ring)
{
  ring.push_back(ring[0]);
  ring.push_back(ring[1]);
  return ring;
}

// Records in a compact text form: "0:0,1r 2:2" = record of ring 0 with rings 0
// and 1 (1 reversed), record of ring 2 with ring 2.
std::string Describe(const std::vector<GroupedRecord>& records)
{
  std::ostringstream out;
  for (const GroupedRecord& record : records)
  {
    out << (out.tellp() > 0 ? " " : "") << record.OwnerRing << ":";
    for (std::size_t i = 0; i < record.Parts.size(); ++i)
    {
      out << (i ? "," : "") << record.Parts[i].Ring << (record.Parts[i].Reverse ? "r" : "");
    }
  }
  return out.str();
}

// Shape of every result: increasing owners, the owner first, then increasing
// ring indexes, every ring exactly once; boundaries written clockwise, holes
// counter-clockwise.
void ExpectWellFormed(const Rings& rings, const std::vector<GroupedRecord>& records)
{
  std::vector<int> seen(rings.size(), 0);
  for (std::size_t r = 0; r < records.size(); ++r)
  {
    const GroupedRecord& record = records[r];
    ASSERT_FALSE(record.Parts.empty());
    EXPECT_EQ(record.Parts[0].Ring, record.OwnerRing);
    if (r > 0)
    {
      EXPECT_LT(records[r - 1].OwnerRing, record.OwnerRing);
    }
    for (std::size_t i = 0; i < record.Parts.size(); ++i)
    {
      std::size_t ring = record.Parts[i].Ring;
      ASSERT_LT(ring, rings.size());
      ++seen[ring];
      if (i > 1)
      {
        EXPECT_LT(record.Parts[i - 1].Ring, ring);
      }
      if (i > 0)
      {
        EXPECT_NE(ring, record.OwnerRing);
      }
    }
  }
  for (std::size_t i = 0; i < rings.size(); ++i)
  {
    EXPECT_EQ(seen[i], 1) << "ring " << i;
  }
}

std::vector<GroupedRecord> Group(const Rings& rings)
{
  std::vector<GroupedRecord> records = GroupPolygonRings(rings);
  ExpectWellFormed(rings, records);
  return records;
}

// The same rules, all pairs, no index, no early exit.
class Reference
{
public:
  explicit Reference(const Rings& rings)
  {
    for (const Ring& ring : rings)
    {
      std::size_t n = ring.size() / 2;
      if (n > 1 && ring[0] == ring[2 * n - 2] && ring[1] == ring[2 * n - 1])
      {
        --n;
      }
      Ring open(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(2 * n));
      this->S.push_back(RingSignedAreaSum(open.data(), n));
      this->Area.push_back(std::fabs(this->S.back()) / 2);
      this->Open.push_back(std::move(open));
    }
  }

  bool Inside(std::size_t q, std::size_t v) const
  {
    if (!(this->Area[q] < this->Area[v]))
    {
      return false;
    }
    const Ring& inner = this->Open[q];
    const Ring& outer = this->Open[v];
    int in = 0;
    int out = 0;
    for (std::size_t i = 0; i < inner.size() / 2; ++i)
    {
      double x = inner[2 * i];
      double y = inner[2 * i + 1];
      if (PointOnRingBoundary(outer.data(), outer.size() / 2, x, y))
      {
        continue;
      }
      (PointInRing(outer.data(), outer.size() / 2, x, y) ? in : out) += 1;
    }
    return in > out;
  }

  // Smallest ring among those accepted containing q (lowest index on ties).
  template <class Accept>
  std::size_t SmallestContainer(std::size_t q, Accept accept) const
  {
    std::size_t best = None;
    for (std::size_t v = 0; v < this->Open.size(); ++v)
    {
      if (v != q && accept(v) && this->Inside(q, v) &&
        (best == None || this->Area[v] < this->Area[best]))
      {
        best = v;
      }
    }
    return best;
  }

  std::vector<GroupedRecord> Group() const
  {
    const std::size_t n = this->Open.size();
    std::vector<std::size_t> owner(n);
    std::vector<bool> boundary(n, true);
    bool anyClockwise = std::any_of(this->S.begin(), this->S.end(), [](double s) { return s < 0; });
    if (anyClockwise)
    {
      for (std::size_t i = 0; i < n; ++i)
      {
        owner[i] = i;
        if (this->S[i] > 0)
        {
          std::size_t v = this->SmallestContainer(i, [this](std::size_t c) { return !(this->S[c] > 0); });
          if (v != None)
          {
            owner[i] = v;
            boundary[i] = false;
          }
        }
      }
    }
    else
    {
      std::vector<std::size_t> parent(n);
      for (std::size_t i = 0; i < n; ++i)
      {
        parent[i] = this->SmallestContainer(i, [](std::size_t) { return true; });
      }
      for (std::size_t i = 0; i < n; ++i)
      {
        std::size_t depth = 0;
        std::size_t root = i;
        for (; parent[root] != None; root = parent[root])
        {
          ++depth;
        }
        owner[i] = root;
        boundary[i] = depth % 2 == 0;
      }
    }
    std::vector<GroupedRecord> records;
    for (std::size_t i = 0; i < n; ++i)
    {
      if (owner[i] == i)
      {
        GroupedRecord record{ i, {} };
        for (std::size_t j = 0; j < n; ++j)
        {
          if (owner[j] == i)
          {
            bool reverse = boundary[j] ? this->S[j] > 0 : this->S[j] < 0;
            record.Parts.push_back({ j, reverse });
          }
        }
        // Parts[0] is the owner, which has the lowest index only by chance.
        std::stable_partition(record.Parts.begin(), record.Parts.end(),
          [i](const RingPlacement& p) { return p.Ring == i; });
        records.push_back(record);
      }
    }
    return records;
  }

private:
  static constexpr std::size_t None = std::numeric_limits<std::size_t>::max();
  Rings Open;
  std::vector<double> S;
  std::vector<double> Area;
};

void ExpectSameAsReference(const Rings& rings, const std::string& what)
{
  std::vector<GroupedRecord> records = Group(rings);
  EXPECT_EQ(Describe(records), Describe(Reference(rings).Group())) << what;
}

// A star-shaped ring around (cx, cy): k vertices at radii within [0.6 r, r].
Ring Star(std::mt19937_64& random, double cx, double cy, double r, int k, bool clockwise)
{
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Ring ring;
  for (int i = 0; i < k; ++i)
  {
    double angle = 2.0 * M_PI * (i + 0.4 * unit(random)) / k;
    double radius = r * (0.6 + 0.4 * unit(random));
    ring.push_back(cx + radius * std::cos(angle));
    ring.push_back(cy + radius * std::sin(angle));
  }
  return clockwise ? Reversed(ring) : ring;
}

enum class Orientation
{
  Random,         // any mix
  Counter,        // all counter-clockwise: data without the convention
  ShapefileStyle, // clockwise at even nesting depth, counter-clockwise at odd
};
}

TEST(RingGrouping, FixedCases)
{
  struct Case
  {
    const char* Name;
    Rings Input;
    const char* Expected;
  } cases[] = {
    // Counter-clockwise input only: nesting decides, boundaries are turned clockwise.
    { "two disjoint squares", { Ccw(0, 0, 1, 1), Ccw(2, 0, 3, 1) }, "0:0r 1:1r" },
    { "square with a square inside", { Ccw(0, 0, 10, 10), Ccw(2, 2, 4, 4) }, "0:0r,1" },
    { "ids swapped", { Ccw(2, 2, 4, 4), Ccw(0, 0, 10, 10) }, "1:1r,0" },
    { "outer, hole, island", { Ccw(0, 0, 10, 10), Ccw(1, 1, 9, 9), Ccw(2, 2, 8, 8) }, "0:0r,1,2r" },
    { "a ring inside the island is written too",
      { Ccw(0, 0, 10, 10), Ccw(1, 1, 9, 9), Ccw(2, 2, 8, 8), Ccw(3, 3, 7, 7) }, "0:0r,1,2r,3" },
    { "nest listed inside out",
      { Ccw(3, 3, 7, 7), Ccw(2, 2, 8, 8), Ccw(0, 0, 10, 10), Ccw(1, 1, 9, 9) }, "2:2r,0,1r,3" },
    { "single ring", { Ccw(0, 0, 1, 1) }, "0:0r" },
    { "single clockwise ring", { Cw(0, 0, 1, 1) }, "0:0" },
    { "no rings", {}, "" },
    // A smaller ring crossing a larger one with its first point inside: the
    // majority of its vertices is outside, so it is not contained.
    { "crossing ring, first point inside",
      { Ccw(0, 0, 10, 10), { 9, 5, 12, 4, 14, 5, 14, 7, 12, 8 } }, "0:0r 1:1r" },
    // Mirror image: first point outside, most vertices inside.
    { "crossing ring, first point outside",
      { Ccw(0, 0, 10, 10), { 11, 5, 8, 8, 6, 7, 6, 5, 8, 4 } }, "0:0r,1" },
    { "equal areas, one exactly over the other", { Ccw(0, 0, 2, 2), Ccw(0, 0, 2, 2) }, "0:0r 1:1r" },
    { "triangle inside a quad", { { 0, 0, 10, 0, 10, 10, 0, 10 }, { 2, 2, 6, 2, 4, 6 } }, "0:0r,1" },
    // Closed input: the repeated first point is no extra vertex. Two of the
    // four vertices inside, two outside: a tie, so not inside.
    { "tie open", { Ccw(0, 0, 10, 10), { 5, 5, 12, 4, 12, 6, 8, 5 } }, "0:0r 1:1r" },
    { "tie closed", { Closed(Ccw(0, 0, 10, 10)), Closed({ 5, 5, 12, 4, 12, 6, 8, 5 }) }, "0:0r 1:1r" },
    { "zero-area ring inside a ring", { Ccw(0, 0, 10, 10), { 2, 2, 3, 3, 4, 4 } }, "0:0r,1" },

    // Shapefile convention (clockwise boundaries, counter-clockwise holes).
    { "boundary with hole", { Cw(0, 0, 10, 10), Ccw(2, 2, 4, 4) }, "0:0,1" },
    { "hole listed first", { Ccw(2, 2, 4, 4), Cw(0, 0, 10, 10) }, "1:1,0" },
    { "island in a hole keeps its record",
      { Cw(0, 0, 10, 10), Ccw(1, 1, 9, 9), Cw(2, 2, 8, 8), Ccw(3, 3, 7, 7) }, "0:0,1 2:2,3" },
    { "hole goes to the smallest boundary",
      { Cw(0, 0, 10, 10), Cw(1, 1, 9, 9), Ccw(2, 2, 3, 3) }, "0:0 1:1,2" },
    { "hole outside every boundary is turned clockwise",
      { Cw(0, 0, 1, 1), Ccw(5, 5, 6, 6) }, "0:0 1:1r" },
    { "hole larger than the boundary inside it",
      { Ccw(0, 0, 10, 10), Cw(2, 2, 4, 4) }, "0:0r 1:1" },
    { "clockwise rings never merge", { Cw(0, 0, 10, 10), Cw(2, 2, 4, 4) }, "0:0 1:1" },
    { "zero-area ring beside clockwise rings", { Cw(0, 0, 10, 10), { 2, 2, 3, 3, 4, 4 } }, "0:0 1:1" },
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(Describe(Group(c.Input)), c.Expected) << c.Name;
    ExpectSameAsReference(c.Input, c.Name);
  }
}

TEST(RingGrouping, RealWorldLikeBoundaries)
{
  struct Case
  {
    const char* Name;
    Rings Input;
    const char* Expected;
  } cases[] = {
    // A country whose neighbour sits exactly in its hole: same points, the
    // hole counter-clockwise, the island clockwise. Orientation tells them apart.
    { "island exactly filling a hole", { Cw(0, 0, 10, 10), Ccw(3, 3, 7, 7), Cw(3, 3, 7, 7) },
      "0:0,1 2:2" },
    { "island filling a hole, listed first", { Cw(3, 3, 7, 7), Cw(0, 0, 10, 10), Ccw(3, 3, 7, 7) },
      "0:0 1:1,2" },
    // A hole touching its outer ring at one vertex, and along a whole edge.
    { "hole touching at a vertex", { Cw(0, 0, 10, 10), Reversed({ 0, 5, 5, 8, 5, 2 }) }, "0:0,1" },
    { "hole sharing an edge", { Cw(0, 0, 10, 10), Ccw(0, 2, 4, 6) }, "0:0,1" },
    { "hole sharing a corner and two edges", { Cw(0, 0, 10, 10), Ccw(0, 0, 4, 4) }, "0:0,1" },
    { "hole touching, no orientation", { Ccw(0, 0, 10, 10), Ccw(0, 2, 4, 6) }, "0:0r,1" },
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(Describe(Group(c.Input)), c.Expected) << c.Name;
    ExpectSameAsReference(c.Input, c.Name);
  }

  // Neighbours whose shared edge x = 10 was digitised twice: the right-hand
  // ring's copy of the inner vertices is shifted by +-1e-11 (its first vertex
  // into the left ring), and its width differs a little, so either may be the
  // larger. Neither is swallowed, with or without orientation.
  const double shifts[][3] = {
    { -1e-11, -1e-11, 1e-11 },
    { -1e-11, 1e-11, -1e-11 },
    { -1e-11, -1e-11, -1e-11 },
    { 1e-11, 1e-11, 1e-11 },
  };
  for (double widthChange : { -1e-9, 1e-9 })
  {
    for (const auto& shift : shifts)
    {
      for (bool counter : { false, true })
      {
        const double w = 20 + widthChange;
        Ring left = { 0, 0, 2.5, 0, 5, 0, 7.5, 0, 10, 0, 10, 2.5, 10, 5, 10, 7.5, 10, 10, 7.5, 10,
          5, 10, 2.5, 10, 0, 10, 0, 5 };
        Ring right = { 10 + shift[0], 2.5, 10, 0, 12.5, 0, 15, 0, 17.5, 0, w, 0, w, 5, w, 10, 17.5,
          10, 15, 10, 12.5, 10, 10, 10, 10 + shift[2], 7.5, 10 + shift[1], 5 };
        if (!counter)
        {
          left = Reversed(left);
          right = Reversed(right);
        }
        Rings rings = { left, right };
        std::vector<GroupedRecord> records = Group(rings);
        EXPECT_EQ(records.size(), 2u) << Describe(records);
        ExpectSameAsReference(rings, "shifted shared edge");
        // The same with the neighbour holding a hole with an island.
        rings.push_back(Closed(Ccw(12, 2, 18, 8)));
        rings.push_back(Closed(counter ? Ccw(13, 3, 17, 7) : Cw(13, 3, 17, 7)));
        records = Group(rings);
        EXPECT_EQ(Describe(records), counter ? "0:0r 1:1r,2,3r" : "0:0 1:1,2 3:3") << counter;
        ExpectSameAsReference(rings, "shifted shared edge with hole");
      }
    }
  }
}

TEST(RingGrouping, GridOfNeighboursSwallowsNothing)
{
  // Cells of a jittered grid sharing their edges (with the shared vertices
  // along them), some cells merged with their right-hand neighbour so that the
  // small cells meet a long edge in T-junctions; some cells carry a hole with
  // an island in it.
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int columns = 24;
  const int rows = 18;
  std::vector<double> xs(columns + 1);
  std::vector<double> ys(rows + 1);
  for (int i = 0; i <= columns; ++i)
  {
    xs[i] = 1000.0 * i + (i % columns ? 300.0 * unit(random) : 0.0) + 0.1;
  }
  for (int j = 0; j <= rows; ++j)
  {
    ys[j] = 1000.0 * j + (j % rows ? 300.0 * unit(random) : 0.0) + 0.3;
  }
  for (Orientation orientation : { Orientation::Counter, Orientation::ShapefileStyle, Orientation::Random })
  {
    Rings rings;
    std::vector<int> cellOf; // ring -> cell record expected (-1 for holes and islands)
    for (int j = 0; j < rows; ++j)
    {
      for (int i = 0; i < columns; ++i)
      {
        bool merged = (i + 3 * j) % 5 == 0 && i + 1 < columns;
        int i1 = merged ? i + 2 : i + 1;
        // Counter-clockwise walk: bottom edge (with the midpoints of every
        // cell below), right edge, top edge, left edge.
        Ring ring;
        for (int k = i; k < i1; ++k)
        {
          ring.insert(ring.end(), { xs[k], ys[j], (xs[k] + xs[k + 1]) / 2, ys[j] });
        }
        ring.insert(ring.end(), { xs[i1], ys[j], xs[i1], (ys[j] + ys[j + 1]) / 2 });
        for (int k = i1; k > i; --k)
        {
          ring.insert(ring.end(), { xs[k], ys[j + 1], (xs[k] + xs[k - 1]) / 2, ys[j + 1] });
        }
        ring.insert(ring.end(), { xs[i], ys[j + 1], xs[i], (ys[j] + ys[j + 1]) / 2 });
        bool boundaryClockwise = orientation == Orientation::ShapefileStyle ||
          (orientation == Orientation::Random && unit(random) < 0.5);
        rings.push_back(boundaryClockwise ? Reversed(ring) : ring);
        cellOf.push_back(static_cast<int>(rings.size() - 1));
        if ((i * 7 + j) % 4 == 0)
        {
          double cx = (xs[i] + xs[i + 1]) / 2;
          double cy = (ys[j] + ys[j + 1]) / 2;
          bool cw = orientation == Orientation::Random && unit(random) < 0.5;
          rings.push_back(Star(random, cx, cy, 300, 12, cw)); // hole
          cellOf.push_back(-1);
          cw = orientation == Orientation::ShapefileStyle ||
            (orientation == Orientation::Random && unit(random) < 0.5);
          rings.push_back(Star(random, cx, cy, 150, 60, cw)); // island
          cellOf.push_back(-1);
        }
        i = i1 - 1;
      }
    }
    std::vector<GroupedRecord> records = Group(rings);
    // No cell ever lands inside another cell's record.
    for (const GroupedRecord& record : records)
    {
      for (std::size_t p = 1; p < record.Parts.size(); ++p)
      {
        EXPECT_EQ(cellOf[record.Parts[p].Ring], -1) << record.Parts[p].Ring;
      }
    }
    std::size_t cells = static_cast<std::size_t>(std::count_if(cellOf.begin(), cellOf.end(), [](int c) { return c >= 0; }));
    if (orientation == Orientation::Counter)
    {
      EXPECT_EQ(records.size(), cells); // holes and islands in their cell's record
    }
    if (orientation == Orientation::ShapefileStyle)
    {
      EXPECT_EQ(records.size(), rings.size() - (rings.size() - cells) / 2); // islands keep theirs
    }
    ExpectSameAsReference(rings, "grid");
  }
}

TEST(RingGrouping, RandomNestsMatchTheReference)
{
  for (int seed = 1; seed <= 60; ++seed)
  {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const Orientation orientation = static_cast<Orientation>(seed % 3);
    const bool snapped = seed % 4 == 0; // coarse coordinates: shared vertices and edges
    struct Placed
    {
      double X, Y, R;
      int Depth;
    };
    std::vector<Placed> placed;
    Rings rings;
    const int count = 40 + seed * 3;
    for (int i = 0; i < count; ++i)
    {
      Placed p{ 1000 * unit(random), 1000 * unit(random), 20 + 150 * unit(random), 0 };
      double pick = unit(random);
      if (!placed.empty() && pick < 0.6)
      {
        // Inside an earlier ring, sometimes barely (crossing its boundary).
        const Placed& parent = placed[static_cast<std::size_t>(unit(random) * placed.size())];
        double spread = pick < 0.5 ? 0.3 : 0.9;
        p.X = parent.X + spread * parent.R * (unit(random) - 0.5);
        p.Y = parent.Y + spread * parent.R * (unit(random) - 0.5);
        p.R = parent.R * (0.1 + 0.4 * unit(random));
        p.Depth = parent.Depth + 1;
      }
      else if (!placed.empty() && pick < 0.7)
      {
        // Same centre and size as an earlier ring: equal or near-equal areas.
        p = placed[static_cast<std::size_t>(unit(random) * placed.size())];
      }
      placed.push_back(p);
      bool clockwise = orientation == Orientation::ShapefileStyle ? p.Depth % 2 == 0
        : orientation == Orientation::Random                      ? unit(random) < 0.5
                                                                  : false;
      int vertices = unit(random) < 0.2 ? 100 + static_cast<int>(200 * unit(random)) : 4 + static_cast<int>(12 * unit(random));
      Ring ring = Star(random, p.X, p.Y, p.R, vertices, clockwise);
      if (snapped)
      {
        for (double& c : ring)
        {
          c = std::round(c / 8) * 8;
        }
      }
      if (unit(random) < 0.3)
      {
        ring = Closed(ring);
      }
      rings.push_back(ring);
    }
    ExpectSameAsReference(rings, "seed " + std::to_string(seed));
  }
}

TEST(RingGrouping, DeepNestsMatchTheReference)
{
  // Up to 150 rings around one centre (each overlapping all the others'
  // boxes), some of them crossing their neighbours, with small rings strewn
  // among them.
  for (int seed = 1; seed <= 6; ++seed)
  {
    std::mt19937_64 random(100 + seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const Orientation orientation = static_cast<Orientation>(seed % 3);
    Rings rings;
    const int depth = 100 + 10 * seed;
    for (int d = 0; d < depth; ++d)
    {
      double r = 1000.0 * (depth - d) / depth * (unit(random) < 0.1 ? 1.02 : 1.0);
      bool clockwise = orientation == Orientation::ShapefileStyle ? d % 2 == 0
        : orientation == Orientation::Random                      ? unit(random) < 0.5
                                                                  : false;
      rings.push_back(Star(random, 0, 0, r, 8 + static_cast<int>(60 * unit(random)), clockwise));
    }
    for (int k = 0; k < 100; ++k)
    {
      double angle = 2 * M_PI * unit(random);
      double r = 900 * unit(random);
      rings.push_back(Star(random, r * std::cos(angle), r * std::sin(angle), 3, 6,
        orientation == Orientation::Random && unit(random) < 0.5));
    }
    std::shuffle(rings.begin(), rings.end(), random);
    ExpectSameAsReference(rings, "deep nest " + std::to_string(seed));
  }
}

TEST(RingGrouping, CrowdsUnderOneRingMatchTheReference)
{
  // One large ring over a crowd of small ones (lakes, some with an island),
  // beside a grid of neighbours: the rings near the large one have a crowd
  // of possible containers, the others a few. Nesting decides without the
  // orientation rule, which finds containers for holes only.
  for (int seed = 1; seed <= 3; ++seed)
  {
    std::mt19937_64 random(200 + seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const Orientation orientation = seed == 3 ? Orientation::ShapefileStyle : Orientation::Counter;
    auto clockwise = [&](int depth) {
      return orientation == Orientation::ShapefileStyle ? depth % 2 == 0
        : orientation == Orientation::Random            ? unit(random) < 0.5
                                                        : false;
    };
    Rings rings;
    rings.push_back(Star(random, 0, 0, 1000, 80, clockwise(0)));
    for (int k = 0; k < 2000; ++k)
    {
      const double angle = 2 * M_PI * unit(random);
      const double r = 900 * std::sqrt(unit(random));
      const double x = r * std::cos(angle);
      const double y = r * std::sin(angle);
      rings.push_back(Star(random, x, y, 8, 7, clockwise(1)));
      if (k % 3 == 0)
      {
        rings.push_back(Star(random, x, y, 3, 5, clockwise(2)));
      }
    }
    for (int i = 0; i < 12; ++i)
    {
      for (int j = 0; j < 12; ++j)
      {
        const double x = 1200 + 100 * i;
        const double y = 100 * j;
        rings.push_back(clockwise(0) ? Cw(x, y, x + 100, y + 100) : Ccw(x, y, x + 100, y + 100));
      }
    }
    std::shuffle(rings.begin(), rings.end(), random);
    ExpectSameAsReference(rings, "crowd " + std::to_string(seed));
  }
}

TEST(RingGrouping, ThreadsGiveTheSameRecords)
{
  // Rings of both kinds of data (with and without clockwise boundaries):
  // searched on several threads at once, in parts of any size and order,
  // the records are those of the search on one thread.
  const std::vector<std::pair<const char*, kartovex::shapefile::ParallelFor>> ways = {
    { "threads", [](std::size_t count, const std::function<void(std::size_t, std::size_t)>& body) {
        std::vector<std::thread> threads;
        const std::size_t part = count / 7 + 1;
        for (std::size_t begin = 0; begin < count; begin += part)
        {
          threads.emplace_back(body, begin, std::min(count, begin + part));
        }
        for (std::thread& thread : threads)
        {
          thread.join();
        }
      } },
    { "one at a time, backwards", [](std::size_t count,
                                    const std::function<void(std::size_t, std::size_t)>& body) {
        for (std::size_t k = count; k-- > 0;)
        {
          body(k, k + 1);
        }
      } },
  };
  for (const bool clockwise : { true, false })
  {
    std::mt19937_64 random(clockwise ? 11 : 12);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Rings rings;
    // A large ring over lakes with islands, long rings with edge indexes,
    // and a grid of neighbours.
    rings.push_back(Star(random, 0, 0, 1000, 400, clockwise));
    for (int k = 0; k < 600; ++k)
    {
      const double x = 1800 * (unit(random) - 0.5);
      const double y = 1800 * (unit(random) - 0.5);
      rings.push_back(Star(random, x, y, 20, k % 4 == 0 ? 120 : 9, false));
      rings.push_back(Star(random, x, y, 8, 6, clockwise));
    }
    for (int i = 0; i < 20; ++i)
    {
      for (int j = 0; j < 20; ++j)
      {
        const double x = 1200 + 50 * i;
        const double y = 50 * j;
        rings.push_back(clockwise ? Cw(x, y, x + 50, y + 50) : Ccw(x, y, x + 50, y + 50));
      }
    }
    std::vector<kartovex::shapefile::RingView> views;
    for (const Ring& ring : rings)
    {
      views.push_back({ ring.data(), ring.size() / 2 });
    }
    const std::string serial = Describe(kartovex::shapefile::GroupPolygonRings(views));
    for (const auto& [name, parallel] : ways)
    {
      EXPECT_EQ(Describe(kartovex::shapefile::GroupPolygonRings(views, parallel)), serial)
        << name << (clockwise ? ", clockwise boundaries" : ", nesting");
    }
  }
}

TEST(RingGrouping, DamagedRingsAreKept)
{
  // Empty, one- and two-point rings, a stray odd coordinate, non-finite
  // coordinates: each makes a record of its own and disturbs nothing else.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Rings rings = {
    Ccw(0, 0, 10, 10),
    {},
    { 5, 5 },
    { 4, 4, 6, 6 },
    { 2, 2, 3, 2, 3, 3, 2, 3, 7 },
    { nan, 1, 2, 2, 3, 1 },
    { 1, 1, inf, 1, 2, 2 },
    { -1e308, -1e308, 1e308, -1e308, 1e308, 1e308, -1e308, 1e308 },
  };
  std::vector<GroupedRecord> records = Group(rings);
  // The giant ring is finite but its area overflows: it takes part in nothing.
  EXPECT_EQ(Describe(records), "0:0r,2,3,4 1:1 5:5 6:6r 7:7");
  rings.push_back(Cw(20, 20, 30, 30));
  records = Group(rings);
  EXPECT_EQ(Describe(records), "0:0r 1:1 2:2 3:3 4:4r 5:5 6:6r 7:7 8:8");
}
