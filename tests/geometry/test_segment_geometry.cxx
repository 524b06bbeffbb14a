// The segment kernel of the filters: the closed intersection test on a
// table of touching, collinear and degenerate cases, and on nearly collinear
// random pairs against GEOS (whose predicates are exact too); the
// point-segment distance against GEOS's.
#include "../filters/test_spatial_support.h"

#include "SegmentGeometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>

using namespace spatial_test;

// Each row is tried twice: once as listed, then with the second segment passed first and the first
// one's ends exchanged. The answer must depend neither on the order of the arguments nor on
// direction.
TEST(SpatialSegments, IntersectionTable)
{
  // With any small number in its place the NaN row would be like two crossing diagonals, so the
  // false expected there comes from the NaN alone.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case
  {
    const char* What;
    // x and y of the first segment's two ends, then of the second's.
    double S[8];
    bool Expected;
  };
  const Case cases[] = {
    { "proper crossing", { 0, 0, 2, 2, 0, 2, 2, 0 }, true },
    { "shared end point", { 0, 0, 1, 1, 1, 1, 2, 0 }, true },
    { "end point on the other's interior (T)", { 0, 0, 2, 0, 1, 0, 1, 5 }, true },
    { "collinear overlap", { 0, 0, 2, 0, 1, 0, 3, 0 }, true },
    { "collinear, one inside the other", { 0, 0, 4, 0, 1, 0, 2, 0 }, true },
    { "collinear, touching at an end", { 0, 0, 1, 0, 1, 0, 2, 0 }, true },
    { "collinear, apart", { 0, 0, 1, 0, 1.5, 0, 2, 0 }, false },
    { "parallel", { 0, 0, 2, 0, 0, 1, 2, 1 }, false },
    { "lines cross outside the segments", { 0, 0, 1, 1, 3, 0, 2, 1 }, false },
    { "a point on a segment", { 0.5, 0.5, 0.5, 0.5, 0, 0, 1, 1 }, true },
    { "a point beside a segment", { 0.5, 0.5000001, 0.5, 0.5000001, 0, 0, 1, 1 }, false },
    { "two equal points", { 3, 3, 3, 3, 3, 3, 3, 3 }, true },
    { "NaN", { nan, 0, 1, 1, 0, 1, 1, 0 }, false },
  };
  for (const Case& c : cases)
  {
    const double* s = c.S;
    EXPECT_EQ(kartovex::geometry::SegmentsIntersect(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]), c.Expected)
      << c.What;
    EXPECT_EQ(kartovex::geometry::SegmentsIntersect(s[4], s[5], s[6], s[7], s[2], s[3], s[0], s[1]), c.Expected)
      << c.What << " (swapped, reversed)";
  }
}

TEST(SpatialSegments, NearlyCollinearPairsAndDistancesMatchGeos)
{
  Geos geos;
  // The fixed seed makes a failure repeat on the same standard library; the distributions may give
  // other numbers on another one.
  std::mt19937 rng(4);
  std::uniform_int_distribution<int> step(-20, 20);
  std::uniform_real_distribution<double> where(-5, 5);
  int touching = 0;
  for (int i = 0; i < 2000; ++i)
  {
    // Points on (or a rounding away from) the line y = x / 3 + 0.1: many
    // pairs are collinear in decimal but not in binary.
    auto on = [&](int k) { return std::array<double, 2>{ 0.1 * k, 0.1 * k / 3 + 0.1 }; };
    const int k0 = step(rng);
    const auto a = on(k0);
    // The index is 1 to 21 above k0, so the segment never shrinks to a point: k0 = 5 and a step of
    // -3 give on(9).
    const auto b = on(k0 + 1 + std::abs(step(rng)));
    const int k1 = step(rng);
    const auto c = on(k1);
    // Odd rounds put both segments on the line, even rounds end the second at a random point off
    // it.
    const auto d = i % 2 ? on(k1 + 1 + std::abs(step(rng)))
                         : std::array<double, 2>{ where(rng), where(rng) };
    GEOSGeometry* g1 = geos.Geometry({ Lines, { a[0], a[1], b[0], b[1] } });
    GEOSGeometry* g2 = geos.Geometry({ Lines, { c[0], c[1], d[0], d[1] } });
    // GEOS returns 2 on an exception, which counts here as not intersecting.
    const bool expected = GEOSIntersects_r(*geos, g1, g2) == 1;
    touching += expected ? 1 : 0;
    ASSERT_EQ(kartovex::geometry::SegmentsIntersect(a[0], a[1], b[0], b[1], c[0], c[1], d[0], d[1]), expected)
      << i;

    GEOSGeometry* p = GEOSGeom_createPointFromXY_r(*geos, d[0], d[1]);
    // No distance is negative, so a GEOS call that leaves this unwritten fails the comparison.
    double distance = -1;
    GEOSDistance_r(*geos, p, g1, &distance);
    // Compared without tolerance: both must round to the same double.
    EXPECT_EQ(kartovex::geometry::PointSegmentDistance(d[0], d[1], a[0], a[1], b[0], b[1]), distance) << i;
    GEOSGeom_destroy_r(*geos, p);
    GEOSGeom_destroy_r(*geos, g1);
    GEOSGeom_destroy_r(*geos, g2);
  }
  // The two bounds keep the sample mixed, so that neither answer goes nearly untested.
  EXPECT_GT(touching, 200);
  EXPECT_LT(touching, 1800);
}
