// Ring geometry under the Shapefile writer and the filters: signed area sum,
// crossing count, exact boundary test, and the two indexes that must answer
// exactly like the plain walks they replace.
#include "RingBoxIndex.h"
#include "RingEdgeIndex.h"
#include "RingGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace kartovex::geometry;

namespace
{
std::vector<double> Square(double x0, double y0, double x1, double y1)
{
  return { x0, y0, x1, y0, x1, y1, x0, y1 }; // counter-clockwise
}

std::size_t Count(const std::vector<double>& ring)
{
  return ring.size() / 2;
}
}

TEST(RingGeometry, SignedAreaSumGivesOrientationAndArea)
{
  std::vector<double> ccw = Square(0, 0, 2, 3);
  std::vector<double> cw = { 0, 0, 0, 3, 2, 3, 2, 0 };
  std::vector<double> closed = ccw;
  closed.push_back(0);
  closed.push_back(0);
  EXPECT_EQ(RingSignedAreaSum(ccw.data(), Count(ccw)), 12.0);
  EXPECT_EQ(RingSignedAreaSum(cw.data(), Count(cw)), -12.0);
  EXPECT_EQ(RingSignedAreaSum(closed.data(), Count(closed)), 12.0);
  std::vector<double> line = { 0, 0, 1, 1, 2, 2 };
  EXPECT_EQ(RingSignedAreaSum(line.data(), Count(line)), 0.0);
  EXPECT_EQ(RingSignedAreaSum(line.data(), 2), 0.0);
  EXPECT_EQ(RingSignedAreaSum(nullptr, 0), 0.0);

  // A 1 mm square at UTM-like coordinates keeps its sign and its area.
  const double x = 512345.678;
  const double y = 5123456.789;
  std::vector<double> tiny = { x, y, x, y + 1e-3, x + 1e-3, y + 1e-3, x + 1e-3, y };
  double s = RingSignedAreaSum(tiny.data(), Count(tiny));
  EXPECT_LT(s, 0.0);
  EXPECT_NEAR(-s / 2.0, 1e-6, 1e-12);
}

TEST(RingGeometry, CrossingCountIsHalfOpen)
{
  // Square [0,2] x [0,2]: with the half-open straddle rule and the strict
  // below-the-point test, points on the left and top edges come out inside,
  // on the right and bottom edges outside.
  std::vector<double> ring = Square(0, 0, 2, 2);
  struct Case
  {
    double X, Y;
    bool Inside;
  } cases[] = {
    { 1, 1, true },
    { 3, 1, false },
    { -1, 1, false },
    { 1, 3, false },
    { 1, -1, false },
    { 0, 1, true },  // left edge
    { 2, 1, false }, // right edge
    { 1, 0, false }, // bottom edge
    { 1, 2, true },  // top edge
    { 0, 0, false },
    { 0, 2, true },
    { 2, 2, false },
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(PointInRing(ring.data(), Count(ring), c.X, c.Y), c.Inside) << c.X << "," << c.Y;
  }
  // A closing repeat of the first point changes nothing.
  std::vector<double> closed = ring;
  closed.insert(closed.end(), { 0, 0 });
  for (const Case& c : cases)
  {
    EXPECT_EQ(PointInRing(closed.data(), Count(closed), c.X, c.Y), c.Inside);
  }
  // Fewer than two points contain nothing.
  EXPECT_FALSE(PointInRing(ring.data(), 1, 0, 0));
  EXPECT_FALSE(PointInRing(ring.data(), 0, 1, 1));
}

TEST(RingGeometry, BoundaryIsExact)
{
  std::vector<double> ring = { 0, 0, 3, 1, 3, 4, 0.1, 0.7 };
  struct Case
  {
    double X, Y;
    bool OnBoundary;
  } cases[] = {
    { 0, 0, true },                       // a vertex
    { 3, 4, true },                       // another
    { 1.5, 0.5, true },                   // inside edge (0,0)-(3,1)
    { 3, 2.5, true },                     // vertical edge
    { 0.05, 0.35, true },                 // closing edge (0.1,0.7)-(0,0), exactly on it
    { 1.5, std::nextafter(0.5, 1.0), false }, // one unit in the last place off
    { std::nextafter(3.0, 4.0), 2.5, false },
    { 6, 2, false },                      // on the edge's line, beyond its end
    { 1.5, 1.5, false },
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(PointOnRingBoundary(ring.data(), Count(ring), c.X, c.Y), c.OnBoundary)
      << c.X << "," << c.Y;
    RingPointLocation where = LocatePointInRing(ring.data(), Count(ring), c.X, c.Y);
    if (c.OnBoundary)
    {
      EXPECT_EQ(where, RingPointLocation::Boundary);
    }
    else
    {
      EXPECT_EQ(where,
        PointInRing(ring.data(), Count(ring), c.X, c.Y) ? RingPointLocation::Inside
                                                       : RingPointLocation::Outside);
    }
  }
  EXPECT_FALSE(PointOnRingBoundary(ring.data(), 0, 0, 0));
}

TEST(RingGeometry, OrientationSignMatchesIntegerArithmetic)
{
  // Near-collinear points with coordinates of up to 50 bits (scaled by a power
  // of two, so still exact): the rounded determinant is often wrong here, the
  // exact sign is checked against 128-bit integers.
  std::mt19937_64 random(7);
  std::uniform_int_distribution<std::int64_t> coordinate(-(std::int64_t(1) << 50), std::int64_t(1) << 50);
  std::uniform_real_distribution<double> along(-0.5, 1.5);
  std::uniform_int_distribution<int> nudge(-2, 2);
  const double scale = std::ldexp(1.0, -20);
  int zeros = 0;
  for (int i = 0; i < 20000; ++i)
  {
    std::int64_t ax = coordinate(random);
    std::int64_t ay = coordinate(random);
    std::int64_t bx = coordinate(random) / (i % 2 ? 1 : 1024);
    std::int64_t by = coordinate(random) / (i % 3 ? 1 : 1024);
    double t = along(random);
    std::int64_t px = ax + static_cast<std::int64_t>(t * static_cast<double>(bx - ax)) + nudge(random);
    std::int64_t py = ay + static_cast<std::int64_t>(t * static_cast<double>(by - ay)) + nudge(random);
    if (i % 5 == 0)
    {
      // Exactly on the line: a multiple of a reduced direction.
      std::int64_t dx = (bx - ax) >> 30;
      std::int64_t dy = (by - ay) >> 30;
      std::int64_t k = nudge(random) * 1000 + 7;
      bx = ax + dx * 1000;
      by = ay + dy * 1000;
      px = ax + dx * k;
      py = ay + dy * k;
    }
    __int128 det = static_cast<__int128>(bx - ax) * (py - ay) - static_cast<__int128>(by - ay) * (px - ax);
    int expected = det > 0 ? 1 : (det < 0 ? -1 : 0);
    zeros += expected == 0;
    auto d = [scale](std::int64_t v) { return static_cast<double>(v) * scale; };
    ASSERT_EQ(OrientationSign(d(ax), d(ay), d(bx), d(by), d(px), d(py)), expected) << i;
  }
  EXPECT_GT(zeros, 1000);
  // Non-finite input gives no answer rather than a crash.
  EXPECT_EQ(OrientationSign(0, 0, NAN, 1, 2, 2), 0);
  EXPECT_EQ(OrientationSign(0, 0, 1e300, 1e300, -1e300, 1e300), 0);
}

TEST(RingGeometry, EdgeIndexAnswersLikeTheWalk)
{
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<std::vector<double>> rings;
  // A star of 500 vertices, its points snapped to a grid so that queries hit
  // vertices and edges exactly.
  {
    std::vector<double> ring;
    for (int k = 0; k < 500; ++k)
    {
      double angle = 2.0 * M_PI * k / 500.0;
      double radius = 50.0 + 40.0 * unit(random);
      ring.push_back(std::round(4.0 * radius * std::cos(angle)) / 4.0);
      ring.push_back(std::round(4.0 * radius * std::sin(angle)) / 4.0);
    }
    rings.push_back(ring);
  }
  // A comb whose long edges span the whole width (many slabs per edge).
  {
    std::vector<double> ring = { 0, 0, 100, 0 };
    for (int k = 0; k < 200; ++k)
    {
      ring.push_back(k % 2 ? 100 : 1);
      ring.push_back(k + 1);
    }
    ring.insert(ring.end(), { 0, 201 });
    rings.push_back(ring);
  }
  // A vertical sliver (zero width).
  rings.push_back({ 5, 0, 5, 1, 5, 2, 5, 3, 5, 4, 5, 5, 5, 6, 5, 7 });

  for (const std::vector<double>& ring : rings)
  {
    const std::size_t n = Count(ring);
    RingEdgeIndex index(ring.data(), n);
    std::vector<std::pair<double, double>> queries;
    double xmin = ring[0];
    double xmax = ring[0];
    for (std::size_t i = 0; i < n; ++i)
    {
      xmin = std::min(xmin, ring[2 * i]);
      xmax = std::max(xmax, ring[2 * i]);
      std::size_t j = (i + 1) % n;
      queries.emplace_back(ring[2 * i], ring[2 * i + 1]);
      queries.emplace_back((ring[2 * i] + ring[2 * j]) / 2, (ring[2 * i + 1] + ring[2 * j + 1]) / 2);
      queries.emplace_back(ring[2 * i], ring[2 * i + 1] + 0.125);
    }
    for (int k = 0; k < 2000; ++k)
    {
      double x = xmin - 10 + (xmax - xmin + 20) * unit(random);
      queries.emplace_back(k % 3 ? x : std::round(x), -100 + 400 * unit(random));
    }
    queries.emplace_back(xmax, 3.0);
    queries.emplace_back(xmin, 3.0);
    std::size_t inside = 0;
    std::size_t boundary = 0;
    for (const auto& q : queries)
    {
      RingPointLocation expected = LocatePointInRing(ring.data(), n, q.first, q.second);
      ASSERT_EQ(index.Locate(q.first, q.second), expected) << q.first << "," << q.second;
      inside += expected == RingPointLocation::Inside;
      boundary += expected == RingPointLocation::Boundary;
    }
    EXPECT_GT(boundary, n);
    if (xmax > xmin)
    {
      EXPECT_GT(inside, 0u);
    }
  }
}

TEST(RingGeometry, BoxIndexFindsEveryOverlap)
{
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (std::size_t n : { 0u, 1u, 15u, 16u, 17u, 300u, 5000u })
  {
    std::vector<RingBox> boxes;
    std::vector<double> weights;
    for (std::size_t i = 0; i < n; ++i)
    {
      // Integer corners, so that many boxes touch exactly.
      double x = std::floor(100 * unit(random));
      double y = std::floor(100 * unit(random));
      double w = std::floor(i % 50 == 0 ? 60 * unit(random) : 5 * unit(random));
      double h = std::floor(5 * unit(random));
      boxes.push_back({ x, x + w, y, y + h });
      weights.push_back(std::floor(10 * unit(random)));
    }
    std::vector<std::size_t> ids;
    for (std::size_t i = 0; i < n; ++i)
    {
      if (i % 7 != 3)
      {
        ids.push_back(i);
      }
    }
    RingBoxIndex index;
    index.Build(boxes, weights, ids);
    for (std::size_t k = 0; k < 200; ++k)
    {
      RingBox query = k < n ? boxes[k] : RingBox{ 50, 50, 50, 50 };
      double minWeight = k % 3 == 0 ? -INFINITY : std::floor(10 * unit(random));
      double maxWeight = k % 2 == 0 ? INFINITY : minWeight + std::floor(5 * unit(random));
      std::vector<std::size_t> found;
      index.Query(query, minWeight, maxWeight, found);
      std::sort(found.begin(), found.end());
      std::vector<std::size_t> expected;
      for (std::size_t id : ids)
      {
        const RingBox& b = boxes[id];
        if (b.XMin <= query.XMax && query.XMin <= b.XMax && b.YMin <= query.YMax &&
          query.YMin <= b.YMax && weights[id] > minWeight && weights[id] <= maxWeight)
        {
          expected.push_back(id);
        }
      }
      ASSERT_EQ(found, expected) << n << " " << k;
      // A limited query stops at the limit, with matches only; it says so
      // whenever matches may be missing.
      std::vector<std::size_t> some;
      bool complete = index.Query(query, minWeight, maxWeight, some, 3);
      std::sort(some.begin(), some.end());
      if (complete)
      {
        EXPECT_EQ(some, expected);
      }
      else
      {
        EXPECT_EQ(some.size(), 3u);
        EXPECT_TRUE(std::includes(expected.begin(), expected.end(), some.begin(), some.end()));
      }
    }
  }
  // Without weights every weight is 0.
  std::vector<RingBox> boxes = { { 0, 1, 0, 1 }, { 5, 6, 5, 6 } };
  RingBoxIndex index;
  index.Build(boxes, {}, { 0, 1 });
  std::vector<std::size_t> found;
  index.Query({ 0.5, 5.5, 0.5, 5.5 }, -1.0, 0.0, found);
  EXPECT_EQ(found.size(), 2u);
  found.clear();
  index.Query({ 0.5, 5.5, 0.5, 5.5 }, 0.0, INFINITY, found);
  EXPECT_TRUE(found.empty());
}

TEST(RingGeometry, BoxIndexOffersLightestFirst)
{
  std::mt19937_64 random(9);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (std::size_t n : { 0u, 5u, 16u, 40u, 2000u })
  {
    std::vector<RingBox> boxes;
    std::vector<double> weights;
    std::vector<std::size_t> ids;
    for (std::size_t i = 0; i < n; ++i)
    {
      double x = std::floor(50 * unit(random));
      double y = std::floor(50 * unit(random));
      double size = std::floor(1 + 20 * unit(random));
      boxes.push_back({ x, x + size, y, y + size });
      weights.push_back(std::floor(8 * unit(random))); // many equal weights
      ids.push_back(i);
    }
    RingBoxIndex index;
    index.Build(boxes, weights, ids);
    std::vector<RingBoxIndex::SearchEntry> heap;
    for (std::size_t k = 0; k < 100; ++k)
    {
      RingBox query = k < n ? boxes[k] : RingBox{ 25, 26, 25, 26 };
      double minWeight = k % 4 == 0 ? -INFINITY : std::floor(8 * unit(random));
      std::size_t modulus = 1 + k % 5;
      std::vector<std::size_t> offered;
      std::size_t found = index.FindLightest(
        query, minWeight,
        [&](std::size_t id) {
          offered.push_back(id);
          return id % modulus == 0;
        },
        heap);
      // What a plain scan offers: the matches in (weight, id) order, up to the first accepted.
      std::vector<std::size_t> matches;
      for (std::size_t id : ids)
      {
        if (BoxesOverlap(boxes[id], query) && weights[id] > minWeight)
        {
          matches.push_back(id);
        }
      }
      std::sort(matches.begin(), matches.end(), [&](std::size_t a, std::size_t b) {
        return weights[a] < weights[b] || (weights[a] == weights[b] && a < b);
      });
      std::vector<std::size_t> expected;
      std::size_t expectedFound = RingBoxIndex::NotFound;
      for (std::size_t id : matches)
      {
        expected.push_back(id);
        if (id % modulus == 0)
        {
          expectedFound = id;
          break;
        }
      }
      ASSERT_EQ(offered, expected) << n << " " << k;
      ASSERT_EQ(found, expectedFound);
    }
  }
}
