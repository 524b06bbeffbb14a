// Test maps for the ring grouping benchmarks: a jittered map of neighbours
// sharing their edges, with holes and islands in holes, and one large ring
// holding many lakes. All rings' points in one buffer.
#ifndef ring_grouping_maps_h
#define ring_grouping_maps_h

#include "HashMix64.h"
#include "ShapefileRingGrouping.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace ring_grouping_maps
{
using kartovex::shapefile::RingView;

// Deterministic value in [-1, 1) from a key (splitmix64), so that neighbours
// compute the same shared vertices.
inline double Hashed(std::uint64_t key)
{
  const std::uint64_t z = kartovex::geometry::HashMix64(key + kartovex::geometry::HashGoldenGamma);
  return static_cast<double>(z >> 11) * 0x1.0p-52 - 1.0;
}

struct RingSet
{
  std::vector<double> XY;          // all rings' points
  std::vector<std::size_t> Starts; // ring i: points Starts[i] .. Starts[i + 1]

  void Begin() { this->Starts.push_back(this->XY.size() / 2); }
  void Add(double x, double y)
  {
    this->XY.push_back(x);
    this->XY.push_back(y);
  }
  std::size_t Count() const { return this->Starts.size(); }
  std::size_t Points(std::size_t i) const
  {
    return (i + 1 < this->Starts.size() ? this->Starts[i + 1] : this->XY.size() / 2) - this->Starts[i];
  }
  std::vector<RingView> Views() const
  {
    std::vector<RingView> views;
    for (std::size_t i = 0; i < this->Count(); ++i)
    {
      views.push_back({ this->XY.data() + 2 * this->Starts[i], this->Points(i) });
    }
    return views;
  }
  void Reverse(std::size_t i)
  {
    double* p = this->XY.data() + 2 * this->Starts[i];
    std::size_t n = this->Points(i);
    for (std::size_t a = 0, b = n - 1; a < b; ++a, --b)
    {
      std::swap(p[2 * a], p[2 * b]);
      std::swap(p[2 * a + 1], p[2 * b + 1]);
    }
  }
};

// A star-shaped ring around (cx, cy), counter-clockwise.
inline void AddStar(RingSet& set, std::mt19937_64& random, double cx, double cy, double r, int k)
{
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  set.Begin();
  for (int i = 0; i < k; ++i)
  {
    double angle = 2.0 * M_PI * (i + 0.3 * unit(random)) / k;
    double radius = r * (0.7 + 0.3 * unit(random));
    set.Add(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
  }
}

// columns x rows cells of a jittered grid, each edge split into `split`
// segments whose inner vertices both neighbours share; every holeEvery-th cell
// holds a hole, every second hole an island. Shapefile orientation when
// shapefileStyle, else all counter-clockwise.
inline RingSet MakeMap(int columns, int rows, int split, int holeEvery, bool shapefileStyle)
{
  std::mt19937_64 random(42);
  const double cell = 1000.0;
  auto corner = [&](int i, int j, double& x, double& y) {
    // Deterministic jitter per grid point, so that neighbours agree.
    std::uint64_t key = static_cast<std::uint64_t>(i) * 1000003u + static_cast<std::uint64_t>(j);
    x = 500000.0 + cell * (i + (i % columns ? 0.2 * Hashed(2 * key) : 0.0));
    y = 4000000.0 + cell * (j + (j % rows ? 0.2 * Hashed(2 * key + 1) : 0.0));
  };
  // Inner vertices of an edge from corner a to corner b, bent a little
  // (deterministically from the edge, the same for both neighbours).
  auto edge = [&](RingSet& set, int ia, int ja, int ib, int jb) {
    double ax, ay, bx, by;
    corner(ia, ja, ax, ay);
    corner(ib, jb, bx, by);
    bool reversed = ia > ib || ja > jb;
    int lo_i = reversed ? ib : ia;
    int lo_j = reversed ? jb : ja;
    std::uint64_t key = (static_cast<std::uint64_t>(lo_i) * 1000003u + static_cast<std::uint64_t>(lo_j)) * 2 + (ia == ib ? 1u : 0u);
    std::vector<double> inner;
    for (int s = 1; s < split; ++s)
    {
      inner.push_back(40.0 * Hashed(key * 16 + static_cast<std::uint64_t>(s)));
    }
    double sx = reversed ? bx : ax;
    double sy = reversed ? by : ay;
    double ex = reversed ? ax : bx;
    double ey = reversed ? ay : by;
    std::vector<std::pair<double, double>> points;
    for (int s = 1; s < split; ++s)
    {
      double t = static_cast<double>(s) / split;
      double nx = -(ey - sy) / cell;
      double ny = (ex - sx) / cell;
      points.emplace_back(sx + t * (ex - sx) + nx * inner[s - 1], sy + t * (ey - sy) + ny * inner[s - 1]);
    }
    if (reversed)
    {
      for (std::size_t k = points.size(); k-- > 0;)
      {
        set.Add(points[k].first, points[k].second);
      }
    }
    else
    {
      for (const auto& p : points)
      {
        set.Add(p.first, p.second);
      }
    }
  };
  RingSet set;
  std::vector<std::size_t> counter; // rings to turn clockwise in Shapefile style
  for (int j = 0; j < rows; ++j)
  {
    for (int i = 0; i < columns; ++i)
    {
      double x, y;
      set.Begin();
      corner(i, j, x, y);
      set.Add(x, y);
      edge(set, i, j, i + 1, j);
      corner(i + 1, j, x, y);
      set.Add(x, y);
      edge(set, i + 1, j, i + 1, j + 1);
      corner(i + 1, j + 1, x, y);
      set.Add(x, y);
      edge(set, i + 1, j + 1, i, j + 1);
      corner(i, j + 1, x, y);
      set.Add(x, y);
      edge(set, i, j + 1, i, j);
          counter.push_back(set.Count() - 1);
      int k = j * columns + i;
      if (k % holeEvery == 0)
      {
        // Centred on the cell's corners' mean.
        double cx = 0;
        double cy = 0;
        for (int c = 0; c < 4; ++c)
        {
          corner(i + (c & 1), j + (c >> 1), x, y);
          cx += x / 4;
          cy += y / 4;
        }
        AddStar(set, random, cx, cy, 120.0, 16);
        if ((k / holeEvery) % 2 == 0)
        {
          AddStar(set, random, cx, cy, 60.0, 10);
          counter.push_back(set.Count() - 1);
        }
      }
    }
  }
  if (shapefileStyle)
  {
    for (std::size_t i : counter)
    {
      set.Reverse(i);
    }
  }
  return set;
}

// One large ring of many vertices with small lakes (holes) inside it.
inline RingSet MakeLakes(int vertices, int lakes)
{
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  RingSet set;
  set.Begin();
  for (int i = vertices - 1; i >= 0; --i) // clockwise
  {
    double angle = 2.0 * M_PI * i / vertices;
    // A coastline: smooth bays plus jaggedness of about the vertex spacing.
    double radius = 100000.0 * (0.95 + 0.02 * std::sin(7 * angle) + 0.02 * std::sin(23 * angle + 1) +
                                 0.00003 * unit(random));
    set.Add(radius * std::cos(angle), radius * std::sin(angle));
  }
  for (int k = 0; k < lakes; ++k)
  {
    double angle = 2.0 * M_PI * unit(random);
    double radius = 90000.0 * std::sqrt(unit(random));
    AddStar(set, random, radius * std::cos(angle), radius * std::sin(angle), 200.0, 20);
  }
  return set;
}
}

#endif
