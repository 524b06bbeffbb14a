// vtkHull2D: the scan's order and collinear rule on small sets, non-finite and
// degenerate input, other point sets, and agreement with GEOS's convex hull on
// random sets, near-collinear sets and the county points of nc.shp.
#include "PlanarConvexHull.h"
#include "RingGeometry.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkCommand.h"
#include "vtkDoubleArray.h"
#include "vtkFloatArray.h"
#include "vtkKartovexErrorCode.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkShapefileReader.h"
#include "vtkUnstructuredGrid.h"
#include "vtkHull2D.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace
{
using XY = std::pair<double, double>;

// Builds poly data with points and no cells, so the hull has only coordinates to work from.
vtkNew<vtkPolyData> PointsOnly(const std::vector<XY>& xy)
{
  vtkNew<vtkPoints> points;
  // The default float storage would round the coordinates, and the tests compare them exactly.
  points->SetDataTypeToDouble();
  for (const XY& p : xy)
  {
    points->InsertNextPoint(p.first, p.second, 0.0);
  }
  vtkNew<vtkPolyData> data;
  data->SetPoints(points);
  return data;
}

// The output polygon's points in order.
std::vector<XY> HullOf(vtkDataObject* input, vtkHull2D* hull = nullptr)
{
  // Used when the caller passes no filter. Passing one lets a test run it on several inputs or
  // inspect it afterwards.
  vtkNew<vtkHull2D> own;
  if (!hull)
  {
    hull = own;
  }
  hull->SetInputData(input);
  hull->Update();
  vtkPolyData* out = vtkPolyData::SafeDownCast(hull->GetOutputDataObject(0));
  std::vector<XY> ring;
  // Anything but exactly one polygon is reported as an empty ring, which callers see as a size of
  // 0.
  if (!out || out->GetNumberOfPolys() != 1)
  {
    return ring;
  }
  vtkIdType n;
  const vtkIdType* ids;
  out->GetPolys()->GetCellAtId(0, n, ids);
  for (vtkIdType i = 0; i < n; ++i)
  {
    // The polygon must list points 0, 1, 2 and so on, so the output points are themselves in ring
    // order. The count check after the loop rules out unused points.
    EXPECT_EQ(ids[i], i);
    double p[3];
    out->GetPoint(ids[i], p);
    ring.emplace_back(p[0], p[1]);
  }
  EXPECT_EQ(out->GetNumberOfPoints(), n);
  return ring;
}

// Collects error texts. The call data is read as a C string, which holds for ErrorEvent but not
// for events in general, so it should be attached to that event only.
class ErrorCatcher : public vtkCommand
{
public:
  // vtkNew creates its object through New, and the new object starts with the one reference that
  // vtkNew then owns.
  static ErrorCatcher* New() { return new ErrorCatcher; }
  void Execute(vtkObject*, unsigned long, void* data) override
  {
    this->Messages += static_cast<const char*>(data);
  }
  std::string Messages;
};

// Nine points with y changing fastest; (1,1) is the only one inside the hull.
std::vector<XY> Grid3()
{
  std::vector<XY> grid;
  for (int x = 0; x < 3; ++x)
  {
    for (int y = 0; y < 3; ++y)
    {
      grid.emplace_back(x, y);
    }
  }
  return grid;
}

// GEOS's convex hull of the points: its area and its vertices.
struct GeosHull
{
  double Area = 0;
  // A set, so the closing point that GEOS repeats at the end of a ring counts once.
  std::set<XY> Vertices;
};

GeosHull GeosConvexHull(const std::vector<XY>& xy)
{
  GEOSContextHandle_t geos = GEOS_init_r();
  std::vector<GEOSGeometry*> parts;
  for (const XY& p : xy)
  {
    parts.push_back(GEOSGeom_createPointFromXY_r(geos, p.first, p.second));
  }
  // The collection takes ownership of the point geometries, so only the collection and the hull
  // are destroyed below.
  GEOSGeometry* all = GEOSGeom_createCollection_r(
    geos, GEOS_MULTIPOINT, parts.data(), static_cast<unsigned>(parts.size()));
  GEOSGeometry* hull = GEOSConvexHull_r(geos, all);
  GeosHull result;
  GEOSArea_r(geos, hull, &result.Area);
  // For collinear or too few points GEOS returns a line, a point or an empty geometry, and
  // Vertices stays empty.
  if (GEOSGeomTypeId_r(geos, hull) == GEOS_POLYGON)
  {
    // The ring and its coordinates belong to the hull, so they are read before the hull is
    // destroyed.
    const GEOSCoordSequence* ring =
      GEOSGeom_getCoordSeq_r(geos, GEOSGetExteriorRing_r(geos, hull));
    unsigned size = 0;
    GEOSCoordSeq_getSize_r(geos, ring, &size);
    for (unsigned i = 0; i < size; ++i)
    {
      double x;
      double y;
      GEOSCoordSeq_getXY_r(geos, ring, i, &x, &y);
      result.Vertices.emplace(x, y);
    }
  }
  GEOSGeom_destroy_r(geos, hull);
  GEOSGeom_destroy_r(geos, all);
  GEOS_finish_r(geos);
  return result;
}

// The kernel returns twice the signed area of the flat x, y list; halving the absolute value makes
// the result independent of the ring's direction.
double Area(const std::vector<XY>& ring)
{
  std::vector<double> flat;
  for (const XY& p : ring)
  {
    flat.push_back(p.first);
    flat.push_back(p.second);
  }
  return std::fabs(kartovex::geometry::RingSignedAreaSum(flat.data(), ring.size())) / 2;
}

// Exactly: no point lies right of an edge and the ring never turns clockwise.
void ExpectConvexAndEnclosing(const std::vector<XY>& ring, const std::vector<XY>& points)
{
  const std::size_t m = ring.size();
  // ASSERT leaves only this helper, so the calling test goes on with its remaining checks.
  ASSERT_GE(m, 3u);
  for (std::size_t i = 0; i < m; ++i)
  {
    const XY& a = ring[i];
    const XY& b = ring[(i + 1) % m];
    const XY& c = ring[(i + 2) % m];
    // Zero is allowed, because the hull keeps some collinear points.
    EXPECT_GE(kartovex::geometry::OrientationSign(a.first, a.second, b.first, b.second, c.first, c.second), 0)
      << "turn at vertex " << (i + 1) % m;
    for (const XY& p : points)
    {
      // Stops at the first point outside, since one wrong edge could otherwise report thousands.
      ASSERT_GE(kartovex::geometry::OrientationSign(a.first, a.second, b.first, b.second, p.first, p.second), 0)
        << "point (" << p.first << ", " << p.second << ") right of edge " << i;
    }
  }
}

// The same area (unless the hull is a sliver whose rounded area means
// little) and every vertex of GEOS's hull among ours.
void ExpectAgreesWithGeos(
  const std::vector<XY>& ring, const std::vector<XY>& points, bool compareArea = true)
{
  const GeosHull geos = GeosConvexHull(points);
  if (compareArea)
  {
    // The tolerance scales with the area, so tiny and large sets are held to the same relative
    // precision.
    EXPECT_NEAR(Area(ring), geos.Area, 1e-12 * geos.Area);
  }
  const std::set<XY> ours(ring.begin(), ring.end());
  for (const XY& v : geos.Vertices)
  {
    // Tested in one direction only: our ring may hold extra collinear points that GEOS leaves out.
    // Exact comparison works because hull vertices are unchanged input points.
    EXPECT_TRUE(ours.count(v)) << "GEOS hull vertex (" << v.first << ", " << v.second << ") missing";
  }
}
}

TEST(Hull2D, OrdersAndKeepsCollinearPointsAsTheScanDoes)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<XY> gridWithNonFinite = Grid3();
  gridWithNonFinite.insert(gridWithNonFinite.begin(), { nan, 0.0 });
  // Falls between the grid points (0,2) and (1,0), so skipped points shift the input positions of
  // those after them.
  gridWithNonFinite.insert(gridWithNonFinite.begin() + 4, { 5.0, inf });
  gridWithNonFinite.emplace_back(-inf, 1.0);
  gridWithNonFinite.emplace_back(nan, nan);
  gridWithNonFinite.emplace_back(inf, -inf);
  // Edge midpoints stay on three sides, but (1,0) on the closing side from (0,0) back to (2,0) is
  // missing.
  const std::vector<XY> gridHull = { { 2, 0 }, { 2, 1 }, { 2, 2 }, { 1, 2 }, { 0, 2 }, { 0, 1 },
    { 0, 0 } };
  struct Case
  {
    const char* Name;
    std::vector<XY> Points;
    // The expected ring, counterclockwise where it has an area. It starts at the point with the
    // greatest x, and the lowest y among ties: the triangle starts at (4,1). In "uneven steps",
    // (2,1) goes because the step of 2 after it exceeds the step of 1 before it, while (0,1) stays
    // because a step of 1 follows one of 2.
    std::vector<XY> Hull;
  } cases[] = {
    { "square and centre", { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { 0.5, 0.5 } },
      { { 1, 0 }, { 1, 1 }, { 0, 1 }, { 0, 0 } } },
    { "3 x 3 grid", Grid3(), gridHull },
    { "3 x 3 grid with NaN and infinite points", gridWithNonFinite, gridHull },
    { "points on a line", { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 } },
      { { 3, 3 }, { 2, 2 }, { 1, 1 }, { 0, 0 } } },
    { "triangle", { { 0, 0 }, { 4, 1 }, { 1, 3 } }, { { 4, 1 }, { 1, 3 }, { 0, 0 } } },
    // A longer step after a collinear point drops it, an equal or shorter one keeps it.
    { "uneven steps", { { 2, 0 }, { 2, 1 }, { 2, 3 }, { 0, 3 }, { 0, 1 }, { 0, 0 } },
      { { 2, 0 }, { 2, 3 }, { 0, 3 }, { 0, 1 }, { 0, 0 } } },
    { "duplicates of the pivot", { { 1, 0 }, { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 0 } },
      { { 1, 0 }, { 0, 1 }, { 0, 0 } } },
    { "one place only", { { 7, 7 }, { 7, 7 }, { 7, 7 } }, { { 7, 7 } } },
    // A ring's closing point and a repeated corner give one vertex each.
    { "closed ring", { { 0, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 }, { 0, 0 } },
      { { 2, 0 }, { 2, 2 }, { 0, 2 }, { 0, 0 } } },
    { "repeated corner and edge point", { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { 0, 1 }, { 1, 0.5 }, { 1, 0.5 } },
      { { 1, 0 }, { 1, 0.5 }, { 1, 1 }, { 0, 1 }, { 0, 0 } } },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.Name);
    vtkNew<vtkPolyData> input = PointsOnly(c.Points);
    EXPECT_EQ(HullOf(input), c.Hull);
  }
}

TEST(Hull2D, CopiesPointsWithTheirZAndNothingElse)
{
  vtkNew<vtkPoints> points;
  points->SetDataTypeToFloat();
  points->InsertNextPoint(0, 0, 5);
  points->InsertNextPoint(1, 0, 6);
  points->InsertNextPoint(1, 1, 7);
  // Lies above the diagonal from (0,0) to (1,1), so all four points are on the hull.
  points->InsertNextPoint(0.25, 0.5, 8);
  vtkNew<vtkPolyData> input;
  input->SetPoints(points);
  vtkNew<vtkDoubleArray> weights;
  weights->SetName("w");
  // The values are left unset, as only the absence of the array from the output is checked.
  weights->SetNumberOfTuples(4);
  input->GetPointData()->AddArray(weights);
  vtkNew<vtkHull2D> hull;
  hull->SetInputData(input);
  hull->Update();
  vtkPolyData* out = hull->GetOutput();
  ASSERT_EQ(out->GetNumberOfPoints(), 4);
  // Input points 1, 2, 3, 0 in ring order, each with its own z.
  const double expected[4][3] = { { 1, 0, 6 }, { 1, 1, 7 }, { 0.25, 0.5, 8 }, { 0, 0, 5 } };
  for (int i = 0; i < 4; ++i)
  {
    double p[3];
    out->GetPoint(i, p);
    EXPECT_EQ(p[0], expected[i][0]);
    EXPECT_EQ(p[1], expected[i][1]);
    EXPECT_EQ(p[2], expected[i][2]);
  }
  EXPECT_NE(out->GetPoints(), points.Get());
  EXPECT_EQ(out->GetPointData()->GetNumberOfArrays(), 0);
  EXPECT_EQ(out->GetCellData()->GetNumberOfArrays(), 0);
  EXPECT_EQ(out->GetNumberOfCells(), 1);
}

TEST(Hull2D, TooFewUsablePointsIsAnError)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The last set has four points but only two finite ones, so the limit applies after non-finite
  // points are dropped.
  const std::vector<std::vector<XY>> inputs = { {}, { { 0, 0 } }, { { 0, 0 }, { 1, 1 } },
    { { 0, 0 }, { nan, 1 }, { 1, 1 }, { 2, nan } } };
  for (const auto& points : inputs)
  {
    SCOPED_TRACE(points.size());
    vtkNew<vtkHull2D> hull;
    vtkNew<ErrorCatcher> errors;
    hull->AddObserver(vtkCommand::ErrorEvent, errors);
    // A valid triangle runs first, so the output has something in it that the failing run must
    // clear.
    vtkNew<vtkPolyData> input = PointsOnly({ { 0, 0 }, { 1, 0 }, { 0, 1 } });
    hull->SetInputData(input);
    hull->Update();
    ASSERT_EQ(hull->GetOutput()->GetNumberOfPoints(), 3);
    vtkNew<vtkPolyData> few = PointsOnly(points);
    hull->SetInputData(few);
    hull->Update();
    EXPECT_NE(errors->Messages.find("Input must have more than 2 vertices"), std::string::npos);
    EXPECT_EQ(hull->GetErrorCode(), vtkKartovexErrorCode::EmptyInputDatasetError);
    // The filter writes nothing; the executive has emptied the output.
    EXPECT_EQ(hull->GetOutput()->GetNumberOfCells(), 0);
  }
}

TEST(Hull2D, AnyPointSetGivesPolyData)
{
  // The grid has points but no cells, which is enough for a hull. The same filter then takes poly
  // data, so its output type must not follow the input type.
  vtkNew<vtkUnstructuredGrid> grid;
  vtkNew<vtkPoints> points;
  for (const XY& p : Grid3())
  {
    points->InsertNextPoint(p.first, p.second, 0);
  }
  grid->SetPoints(points);
  vtkNew<vtkHull2D> hull;
  EXPECT_EQ(HullOf(grid, hull).size(), 7u);
  EXPECT_TRUE(hull->GetOutputDataObject(0)->IsA("vtkPolyData"));
  vtkNew<vtkPolyData> poly = PointsOnly(Grid3());
  EXPECT_EQ(HullOf(poly, hull).size(), 7u);

  std::ostringstream revisions;
  hull->CollectRevisions(revisions);
  EXPECT_EQ(revisions.str(), "vtkHull2D $Revision: 2483 $\n");
}

TEST(Hull2D, AgreesWithGeosOnRandomSets)
{
  std::mt19937_64 random(20260101);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::normal_distribution<double> normal(0.0, 1.0);
  struct Set
  {
    const char* Name;
    // The draws capture one shared generator by reference, so the points of a set depend on the
    // sets drawn before it.
    std::function<XY()> Draw;
    int Count;
  } sets[] = {
    { "square", [&] { return XY(unit(random), unit(random)); }, 20000 },
    { "gaussian", [&] { return XY(normal(random), normal(random)); }, 20000 },
    { "disk", [&] {
        // The square root spreads the points evenly over the disk; a plain uniform radius would
        // crowd them at the centre.
        const double r = std::sqrt(unit(random));
        const double a = 2 * M_PI * unit(random);
        return XY(r * std::cos(a), r * std::sin(a));
      }, 20000 },
    { "circle", [&] {
        // Nearly every point is a hull vertex here, the opposite of the filled shapes, where most
        // points are interior.
        const double a = 2 * M_PI * unit(random);
        return XY(std::cos(a), std::sin(a));
      }, 2000 },
    { "integer lattice", [&] {
        // 5000 draws on 400 places, which forces many duplicates and collinear runs.
        return XY(std::floor(unit(random) * 20), std::floor(unit(random) * 20));
      }, 5000 },
    { "far from the origin", [&] {
        // Doubles near 5e6 are about 9.3e-10 apart, so a spread of 1e-3 leaves roughly a million
        // distinct x values and differences with few significant bits.
        return XY(5e6 + unit(random) * 1e-3, -3e6 + unit(random) * 1e-3);
      }, 20000 },
  };
  for (const Set& set : sets)
  {
    SCOPED_TRACE(set.Name);
    std::vector<XY> points;
    for (int i = 0; i < set.Count; ++i)
    {
      points.push_back(set.Draw());
    }
    vtkNew<vtkPolyData> input = PointsOnly(points);
    const std::vector<XY> ring = HullOf(input);
    ExpectAgreesWithGeos(ring, points);
    // The exact check costs ring size times point count, about 4 million tests for the circle, so
    // the sets of 20000 rely on GEOS alone.
    if (set.Count <= 5000)
    {
      ExpectConvexAndEnclosing(ring, points);
    }
  }
}

TEST(Hull2D, NearCollinearPointsKeepAnExactHull)
{
  // Points a few units in the last place off one line: rounded orientation
  // tests get many of these turns wrong.
  std::vector<XY> points;
  // 2^-53 is the spacing of doubles from 0.5 up to 1, so each grid step moves to the very next
  // representable value.
  const double step = std::ldexp(1.0, -53);
  for (int i = 0; i < 64; ++i)
  {
    for (int j = 0; j < 64; ++j)
    {
      points.emplace_back(0.5 + i * step, 0.5 + j * step);
    }
  }
  // This point and the next lie exactly on y = x, far from the tiny 64 by 64 grid, so the hull is
  // a long sliver.
  points.emplace_back(12, 12);
  points.emplace_back(24, 24);
  // 70 steps reach past the grid's last column at 63, adding a corner on its bottom row.
  points.emplace_back(0.5 + 70 * step, 0.5);
  vtkNew<vtkPolyData> input = PointsOnly(points);
  const std::vector<XY> ring = HullOf(input);
  ExpectConvexAndEnclosing(ring, points);
  ExpectAgreesWithGeos(ring, points, false);

  // The kernel itself, on points along a steep line with rounding in every
  // difference.
  std::vector<kartovex::filters::HullPoint> line;
  std::vector<XY> lineXY;
  for (int i = 0; i < 500; ++i)
  {
    const double x = 1.0 / 3 + i * 0.1;
    const double y = 17.0 * x / 7;
    // The third member is the point's id. ConvexHullIds returns such ids, and they index lineXY
    // below.
    line.push_back({ x, y, i, 0.0 });
    lineXY.emplace_back(x, y);
  }
  std::vector<kartovex::filters::HullPoint> copy = line;
  const std::vector<std::int64_t> ids = kartovex::filters::ConvexHullIds(copy);
  std::vector<XY> lineRing;
  for (std::int64_t id : ids)
  {
    lineRing.push_back(lineXY[static_cast<std::size_t>(id)]);
  }
  // How many points survive depends on how each y was rounded, and the helper asserts at least
  // three, so a shorter ring is skipped.
  if (lineRing.size() >= 3)
  {
    ExpectConvexAndEnclosing(lineRing, lineXY);
  }
  // x grows with i, so points 0 and 499 are the two ends and belong to the hull however the rest
  // is rounded.
  EXPECT_TRUE(std::find(ids.begin(), ids.end(), 0) != ids.end());
  EXPECT_TRUE(std::find(ids.begin(), ids.end(), 499) != ids.end());
}

TEST(Hull2D, ExtremeMagnitudesStayWithinBounds)
{
  // Products of such coordinates overflow to infinity or vanish to zero, and some values are
  // subnormal.
  const std::vector<XY> points = { { 1e300, 1e300 }, { -1e300, 1e-300 }, { 4e-320, -1e300 },
    { 1e-310, 2e-310 }, { -3e-310, 1e-309 }, { 1.7e308, -1.7e308 }, { 0, 0 } };
  std::vector<XY> many;
  for (int i = 0; i < 200; ++i)
  {
    const XY& p = points[static_cast<std::size_t>(i) % points.size()];
    // The factors vary the seven points; 1.7e308 times 2 or more becomes infinite, so non-finite
    // points are mixed in as well.
    many.emplace_back(p.first * (1 + i % 5), p.second / (1 + i % 3));
  }
  vtkNew<vtkPolyData> input = PointsOnly(many);
  const std::vector<XY> ring = HullOf(input);
  // Only the size is bounded, between 1 and the input count; the shape is not checked at these
  // magnitudes.
  EXPECT_FALSE(ring.empty());
  EXPECT_LE(ring.size(), many.size());
}

TEST(Hull2D, CountyPointsOfNorthCarolinaAgreeWithGeos)
{
  const std::string nc = "/usr/lib/R/site-library/sf/shape/nc.shp";
  // The shapefile comes from a separately installed R package, so its absence skips the test
  // instead of failing it.
  if (!std::filesystem::exists(nc))
  {
    GTEST_SKIP() << nc << " is not installed";
  }
  vtkNew<vtkShapefileReader> reader;
  reader->SetFileName(nc.c_str());
  reader->Update();
  vtkPolyData* counties = reader->GetOutput();
  // Stops here if reading failed, before an empty point set reaches the comparisons.
  ASSERT_GT(counties->GetNumberOfPoints(), 2000);
  std::vector<XY> points;
  for (vtkIdType i = 0; i < counties->GetNumberOfPoints(); ++i)
  {
    double p[3];
    counties->GetPoint(i, p);
    points.emplace_back(p[0], p[1]);
  }
  // The filter gets the reader's output with its county polygons, while the checks use the copied
  // x and y of the same points.
  const std::vector<XY> ring = HullOf(counties);
  ExpectAgreesWithGeos(ring, points);
  ExpectConvexAndEnclosing(ring, points);
}
