// vtkSpatialFilter: the relations on small cases (table), the buffer against
// GEOS's distance around a concave mask, random data against GEOS's prepared
// predicates, identical output with MaskIndex on and off and with one or all
// threads, degenerate and damaged cells, setters, errors and the output's
// layout.
// GCC 12 reports false use-after-free and maybe-uninitialized warnings on
// the tables of nested vectors below (built from initializer lists).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuse-after-free"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "test_spatial_support.h"

#include "vtkSpatialFilter.h"

#include "vtkCallbackCommand.h"
#include "vtkCellArray.h"
#include "vtkCommand.h"
#include "vtkDoubleArray.h"
#include "vtkIdTypeArray.h"
#include "vtkPointData.h"
#include "vtkIdList.h"
#include "vtkCellData.h"
#include "vtkSMPTools.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>

using namespace spatial_test;

namespace
{
// Filter below compares these numbers to pick a relation setter; they are not handed to the filter
// themselves.
constexpr int Intersects = 2;
constexpr int Within = 5;

// Call sites fill this by position, as in { Within, 0, 1, maskIndex }, so reordering the fields
// would silently change what the tests ask for.
struct Settings
{
  int Operator = Intersects;
  double Buffer = 0.0;
  int InsideOut = 0;
  int MaskIndex = 0;
};

// Runs a new filter with the given settings. An Operator other than 2, 4 or 5 calls no relation
// setter and leaves the filter's initial relation in place.
vtkSmartPointer<vtkPolyData> Filter(vtkPolyData* input, vtkPolyData* mask, const Settings& s)
{
  vtkNew<vtkSpatialFilter> filter;
  filter->SetInputData(input);
  filter->SetMask(mask);
  if (s.Operator == Intersects)
  {
    filter->SetFilterTypeToIntersects();
  }
  else if (s.Operator == Within)
  {
    filter->SetFilterTypeToWithin();
  }
  else if (s.Operator == 4)
  {
    filter->SetFilterTypeToCrosses();
  }
  filter->SetBuffer(s.Buffer);
  filter->SetInsideOut(s.InsideOut);
  filter->SetMaskIndex(s.MaskIndex);
  filter->Update();
  // The smart pointer takes its own reference before the local filter goes away, so the output
  // outlives it.
  vtkSmartPointer<vtkPolyData> out = filter->GetOutput();
  return out;
}

// Reduces a relation to yes or no: with a single input cell the output holds either that cell or
// nothing.
bool Selected(const Cell& input, const std::vector<Cell>& mask, int op, double buffer = 0.0)
{
  auto out = Filter(MakePolyData({ input }), MakePolyData(mask), { op, buffer, 0, 0 });
  return out->GetNumberOfCells() == 1;
}

// The same square in three spellings: with the closing edge implied, with the first point repeated
// at the end, and in the opposite orientation. The expected answers must not depend on the
// spelling.
const std::vector<double> UnitSquare = { 0, 0, 1, 0, 1, 1, 0, 1 };
const std::vector<double> UnitSquareClosed = { 0, 0, 1, 0, 1, 1, 0, 1, 0, 0 };
const std::vector<double> UnitSquareClockwise = { 0, 0, 0, 1, 1, 1, 1, 0 };
// The L-shaped cell: outside it, (1, 5) is 1 from the line through its edge
// (0,1)-(0,0) but about 4.12 from the nearest point of the cell.
const std::vector<double> LShape = { 0, 0, 10, 0, 10, 10, 9, 10, 9, 1, 0, 1 };

// Two outputs hold the same points, cells (types and point ids) and point
// and cell data, value for value.
void ExpectSameOutput(vtkPolyData* a, vtkPolyData* b, const std::string& what)
{
  // The counts come first because the loops below index b with a's ranges. A failed ASSERT returns
  // from this helper only, so the calling test carries on.
  ASSERT_EQ(a->GetNumberOfPoints(), b->GetNumberOfPoints()) << what;
  ASSERT_EQ(a->GetNumberOfCells(), b->GetNumberOfCells()) << what;
  for (vtkIdType p = 0; p < a->GetNumberOfPoints(); ++p)
  {
    ASSERT_EQ(std::vector<double>(a->GetPoint(p), a->GetPoint(p) + 3),
      std::vector<double>(b->GetPoint(p), b->GetPoint(p) + 3))
      << what << ": point " << p;
  }
  vtkNew<vtkIdList> ida;
  vtkNew<vtkIdList> idb;
  for (vtkIdType c = 0; c < a->GetNumberOfCells(); ++c)
  {
    ASSERT_EQ(a->GetCellType(c), b->GetCellType(c)) << what << ": cell " << c;
    a->GetCellPoints(c, ida);
    b->GetCellPoints(c, idb);
    ASSERT_EQ(std::vector<vtkIdType>(ida->begin(), ida->end()),
      std::vector<vtkIdType>(idb->begin(), idb->end()))
      << what << ": cell " << c;
  }
  for (vtkDataSetAttributes* data : { static_cast<vtkDataSetAttributes*>(a->GetPointData()),
         static_cast<vtkDataSetAttributes*>(a->GetCellData()) })
  {
    // Picks b's counterpart of the attributes at hand, so that point data is compared with point
    // data and cell data with cell data.
    vtkDataSetAttributes* other = data == a->GetPointData()
      ? static_cast<vtkDataSetAttributes*>(b->GetPointData())
      : static_cast<vtkDataSetAttributes*>(b->GetCellData());
    ASSERT_EQ(data->GetNumberOfArrays(), other->GetNumberOfArrays()) << what;
    for (int k = 0; k < data->GetNumberOfArrays(); ++k)
    {
      vtkDataArray* x = data->GetArray(k);
      // Arrays are matched by name, so their order may differ between the outputs. With equal
      // array counts checked above, an extra array in either output is noticed as long as names
      // are unique.
      vtkDataArray* y = other->GetArray(x->GetName());
      ASSERT_NE(y, nullptr) << what << ": " << x->GetName();
      ASSERT_EQ(x->GetNumberOfValues(), y->GetNumberOfValues()) << what << ": " << x->GetName();
      for (vtkIdType v = 0; v < x->GetNumberOfValues(); ++v)
      {
        // Variants allow one loop to compare arrays of different value types, such as the integer
        // ids and the double point values.
        ASSERT_EQ(x->GetVariantValue(v), y->GetVariantValue(v)) << what << ": " << x->GetName();
      }
    }
  }
}

// Collects error messages.
struct ErrorLog
{
  std::string Text;
  // Has the signature vtkCallbackCommand expects. The client data must point to an ErrorLog that
  // is alive whenever the filter runs, and for ErrorEvent the call data is the message text.
  static void Catch(vtkObject*, unsigned long, void* client, void* call)
  {
    // Messages are appended, so after several updates Text holds the errors of all of them; tests
    // search it for a substring.
    static_cast<ErrorLog*>(client)->Text += static_cast<const char*>(call);
  }
};
}

TEST(SpatialFilter, RelationsTable)
{
  // The two bools are the expected answers. They share their names with the relation constants, so
  // below c.Within is an expectation and plain Within is the relation to run.
  struct Case
  {
    const char* What;
    Cell Input;
    std::vector<Cell> Mask;
    bool Intersects;
    bool Within;
  };
  // In each row where Within holds, Intersects holds too. Several rows have overlapping boxes but
  // no contact: the first polyline's box covers 0 to 10 both ways and contains the small square,
  // yet its two segments run along y = 0 and x = 10 and miss it.
  const std::vector<Case> cases = {
    { "polyline bending around a small square", { Lines, { 0, 0, 10, 0, 10, 10 } },
      { { Polys, { 8, 2, 9, 2, 9, 3, 8, 3 } } }, false, false },
    { "segment along the edge of a closed square", { Lines, { 0.2, 0, 0.8, 0 } },
      { { Polys, UnitSquareClosed } }, true, false },
    { "segment along the implied closing edge", { Lines, { 0, 0.2, 0, 0.8 } },
      { { Polys, UnitSquare } }, true, false },
    { "triangle touching an edge at one point", { Polys, { 1, 0.5, 2, 0, 2, 1 } },
      { { Polys, UnitSquare } }, true, false },
    { "line inside", { Lines, { 0.2, 0.2, 0.8, 0.7 } }, { { Polys, UnitSquare } }, true, true },
    { "polygon inside", { Polys, { 0.2, 0.2, 0.8, 0.2, 0.5, 0.9 } },
      { { Polys, UnitSquareClockwise } }, true, true },
    { "polygon around the mask", { Polys, { -1, -1, 3, -1, 3, 3, -1, 3 } },
      { { Polys, UnitSquare } }, true, false },
    { "line crossing the boundary", { Lines, { 0.5, 0.5, 2, 0.5 } }, { { Polys, UnitSquare } },
      true, false },
    { "poly-vertex with one point inside", { Verts, { 5, 5, 0.5, 0.5 } },
      { { Polys, UnitSquare } }, true, false },
    { "poly-vertex around the mask (no segments between its points)",
      { Verts, { -1, 0.5, 2, 0.5 } }, { { Polys, UnitSquare } }, false, false },
    { "1-point line inside", { Lines, { 0.5, 0.5 } }, { { Polys, UnitSquare } }, true, true },
    { "vertex on a mask line", { Verts, { 1, 1 } }, { { Lines, { 0, 0, 2, 2 } } }, true, false },
    { "vertex off a mask line", { Verts, { 1, 1.0000001 } }, { { Lines, { 0, 0, 2, 2 } } }, false,
      false },
    { "crossing lines", { Lines, { 0, 2, 2, 0 } }, { { Lines, { 0, 0, 2, 2 } } }, true, false },
    { "collinear overlapping lines", { Lines, { 1, 1, 3, 3 } }, { { Lines, { 0, 0, 2, 2 } } },
      true, false },
    { "parallel lines", { Lines, { 0, 1, 2, 3 } }, { { Lines, { 0, 0, 2, 2 } } }, false, false },
    { "line through a mask poly-vertex", { Lines, { 0, 0, 2, 2 } }, { { Verts, { 5, 5, 1, 1 } } },
      true, false },
    { "vertex inside a mask triangle of a 2-point polygon and a square",
      { Verts, { 0.5, 0.5 } }, { { Polys, { 0, 0, 0.5, 0.5 } }, { Polys, UnitSquare } }, true,
      true },
    { "box overlaps the mask's extent but no mask cell", { Verts, { 1.5, 1.5 } },
      { { Polys, UnitSquare }, { Polys, { 2, 2, 3, 2, 3, 3, 2, 3 } } }, false, false },
  };
  // Each row is run under both relations, each time through a new filter, so no state passes from
  // one row to the next.
  for (const Case& c : cases)
  {
    EXPECT_EQ(Selected(c.Input, c.Mask, Intersects), c.Intersects) << "intersects: " << c.What;
    EXPECT_EQ(Selected(c.Input, c.Mask, Within), c.Within) << "within: " << c.What;
  }

  // Points against the unit square in either orientation: the crossing count
  // with the half-open rule puts the left and upper edges and the corner
  // (0, 1) inside.
  struct PointCase
  {
    double X;
    double Y;
    bool Inside;
  };
  // With this rule, squares laid side by side do not both claim a point on their shared edge: it
  // is on the right edge of one, which is out, and on the left edge of the other, which is in. The
  // four corners work alike, as only (0, 1) counts as inside.
  const PointCase points[] = { { 0, 0.5, true }, { 0.5, 1, true }, { 0, 1, true },
    { 1, 0.5, false }, { 0.5, 0, false }, { 0, 0, false }, { 1, 0, false }, { 1, 1, false },
    { 0.5, 0.5, true } };
  for (const auto& square : { UnitSquare, UnitSquareClockwise })
  {
    for (const PointCase& p : points)
    {
      const Cell vertex{ Verts, { p.X, p.Y } };
      EXPECT_EQ(Selected(vertex, { { Polys, square } }, Intersects), p.Inside) << p.X << "," << p.Y;
      EXPECT_EQ(Selected(vertex, { { Polys, square } }, Within), p.Inside) << p.X << "," << p.Y;
    }
  }

  // Buffers: (1, 0.5) is on the square's edge; (1, 5) is 4.12 from the
  // L-shaped cell, whatever the line through its edges says; a buffer lets
  // points through, never an edge crossing the boundary.
  EXPECT_TRUE(Selected({ Verts, { 1, 0.5 } }, { { Polys, UnitSquare } }, Within, 1e-12));
  // The line through the edge on x = 0 is only 1 away, so measuring to endless lines would wrongly
  // accept a buffer of 1.5. The cell's nearest point is (1, 1) on its edge along y = 1, at
  // distance 4, hence 1.5 fails and 4.2 passes.
  EXPECT_FALSE(Selected({ Verts, { 1, 5 } }, { { Polys, LShape } }, Within, 1.5));
  EXPECT_TRUE(Selected({ Verts, { 1, 5 } }, { { Polys, LShape } }, Within, 4.2));
  EXPECT_FALSE(Selected({ Verts, { 1, 5 } }, { { Polys, LShape } }, Within, 0.0));
  // A negative buffer must not act through its size: 5 is more than the distance of 4, so dropping
  // the sign or squaring the value would let this point in.
  EXPECT_FALSE(Selected({ Verts, { 1, 5 } }, { { Polys, LShape } }, Within, -5.0));
  // The point lies 0.5 to the right of the square, so it passes with 0.6 only if cells outside the
  // mask cell's own box are still examined.
  EXPECT_TRUE(Selected({ Verts, { 1.5, 0.5 } }, { { Polys, UnitSquare } }, Within, 0.6))
    << "outside the mask cell's box: the candidate box grows by the buffer";
  // The far end is only 0.1 outside, well under the buffer, but the segment crosses the edge x = 1
  // and that alone rejects the line.
  EXPECT_FALSE(Selected({ Lines, { 0.5, 0.5, 1.1, 0.5 } }, { { Polys, UnitSquare } }, Within, 0.5));
  // The nearest point of the segment is its end (3, 3), exactly 0.5 away, so a distance equal to
  // the buffer passes. The endless line would be about 0.35 away. The next two checks repeat this
  // with a lone mask vertex, where 0.6 is too far.
  EXPECT_TRUE(Selected({ Verts, { 3, 3.5 } }, { { Lines, { 0, 0, 3, 3 } } }, Within, 0.5));
  EXPECT_TRUE(Selected({ Verts, { 3, 3.5 } }, { { Verts, { 3, 3 } } }, Within, 0.5));
  EXPECT_FALSE(Selected({ Verts, { 3, 3.6 } }, { { Verts, { 3, 3 } } }, Within, 0.5));
}

// For each point GEOS gives the true distance d to the mask, and the filter must change its answer
// exactly at a buffer of d. This pins down both the distance and the inclusive comparison.
TEST(SpatialFilter, BufferMatchesGeosDistanceAroundConcaveMask)
{
  Geos geos;
  // A U-shaped mask: the notch makes points outside the cell but inside its
  // box, near one arm and far from the others.
  const std::vector<double> u = { 0, 0, 9, 0, 9, 9, 6, 9, 6, 3, 3, 3, 3, 9, 0, 9 };
  GEOSGeometry* mask = geos.Geometry({ Polys, u });
  // In the notch, (4.5, 6) is 1.5 from both arms, so it passes with 1.5 and fails with 0.75. Above
  // the notch, (4.5, 10) is only 1 from the mask's box but about 1.8 from the nearest corners, (3,
  // 9) and (6, 9).
  std::vector<std::pair<double, double>> points = { { 4.5, 6 }, { 4.5, 8.9 }, { 3.2, 5 },
    { 4.5, 3.4 }, { -0.7, -0.3 }, { 10, 4 }, { 4.5, 10 }, { 1, 1 }, { 7.5, 8.5 }, { 6.1, 3.1 },
    { 2.9, 3.1 }, { 12, 12 } };
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> where(-2, 11);
  for (int i = 0; i < 30; ++i)
  {
    points.emplace_back(where(rng), where(rng));
  }
  for (const auto& p : points)
  {
    GEOSGeometry* point = GEOSGeom_createPointFromXY_r(*geos, p.first, p.second);
    double d = 0;
    ASSERT_EQ(GEOSDistance_r(*geos, point, mask, &d), 1);
    // The geometry belongs to this test and is needed only for the distance, so it is released in
    // every round; the mask geometry stays until the loop is done.
    GEOSGeom_destroy_r(*geos, point);
    const Cell vertex{ Verts, { p.first, p.second } };
    const std::vector<Cell> maskCells = { { Polys, u } };
    // Zero means inside or on the boundary. A point on the right or lower side would fail with no
    // buffer, so a tiny one is given. The checks below need d above 0, as there is no smaller
    // buffer to try otherwise.
    if (d == 0)
    {
      EXPECT_TRUE(Selected(vertex, maskCells, Within, 1e-9)) << p.first << "," << p.second;
      continue;
    }
    // d <= b passes, at b = d exactly and above; the next double below fails.
    EXPECT_TRUE(Selected(vertex, maskCells, Within, d)) << p.first << "," << p.second << " d " << d;
    EXPECT_TRUE(Selected(vertex, maskCells, Within, d * 1.01)) << p.first << "," << p.second;
    // nextafter gives the largest double below d, so even one rounding step of difference from the
    // GEOS distance would show.
    EXPECT_FALSE(Selected(vertex, maskCells, Within, std::nextafter(d, 0.0)))
      << p.first << "," << p.second << " d " << d;
    EXPECT_FALSE(Selected(vertex, maskCells, Within, d * 0.5)) << p.first << "," << p.second;
  }
  GEOSGeom_destroy_r(*geos, mask);
}

namespace
{
// Random mask polygons and lines, and input points, lines and polygons.
void RandomScene(std::mt19937& rng, int maskCells, int inputCells, double extent,
  std::vector<Cell>& mask, std::vector<Cell>& input)
{
  // Draws come from the caller's generator, so the scene depends on the seed and on the order of
  // the draws. Adding or moving a draw changes everything after it.
  std::uniform_real_distribution<double> where(0, extent);
  std::uniform_real_distribution<double> step(-3, 3);
  std::uniform_int_distribution<int> vertices(3, 40);
  for (int i = 0; i < maskCells; ++i)
  {
    const double cx = where(rng);
    const double cy = where(rng);
    // Every tenth mask cell is a three-point line, so 150 mask cells include 15 lines. They can be
    // intersected, but nothing is within them.
    if (i % 10 == 0)
    {
      mask.push_back({ Lines, { cx, cy, cx + 2 * step(rng), cy + 2 * step(rng), cx + 4 * step(rng), cy } });
    }
    else
    {
      // Some with many vertices, so that edge indexes are used too.
      const int n = i % 7 == 0 ? 300 : vertices(rng);
      // The size argument lies between 2 and 8. The 300-vertex case applies to indices divisible
      // by 7 but not by 10, which makes 19 of 150 mask cells.
      mask.push_back({ Polys, StarPolygon(rng, cx, cy, 2 + std::fabs(step(rng)) * 2, n) });
    }
  }
  // The kinds are drawn in turn but collected apart, because vtkPolyData numbers verts before
  // lines before polys.
  std::vector<Cell> verts;
  std::vector<Cell> lines;
  std::vector<Cell> polys;
  for (int i = 0; i < inputCells; ++i)
  {
    const double x = where(rng);
    const double y = where(rng);
    switch (i % 3)
    {
      case 0:
        verts.push_back({ Verts, { x, y } });
        break;
      case 1:
      {
        Cell line{ Lines, { x, y } };
        for (int k = 0; k < 3; ++k)
        {
          // The same expression reads x first and y second, because the push in between shifts the
          // end. From { 5, 6 } the first push starts from 5; the list then has three values, and
          // the second push starts from 6.
          line.XY.push_back(line.XY[line.XY.size() - 2] + step(rng));
          line.XY.push_back(line.XY[line.XY.size() - 2] + step(rng));
        }
        lines.push_back(line);
        break;
      }
      default:
        polys.push_back({ Polys, StarPolygon(rng, x, y, 0.3 + std::fabs(step(rng)) / 3, 5) });
        break;
    }
  }
  // Joined in this order, an index into input is also the cell's number in the data set, which
  // lets the tests compare expected indices with output ids.
  input = verts;
  input.insert(input.end(), lines.begin(), lines.end());
  input.insert(input.end(), polys.begin(), polys.end());
}
}

// Builds the expected ids by testing every input cell against every mask cell with GEOS, then asks
// the filter for the same scene with MaskIndex off and on.
TEST(SpatialFilter, RandomDataMatchesGeosPreparedPredicates)
{
  // Differences from GEOS that this data never meets: points exactly on a
  // mask boundary follow the half-open crossing rule (GEOS: they intersect,
  // are not within), and a ring inside a hole cell would count as inside the
  // outer ring cell (holes are separate cells here).
  std::mt19937 rng(11);
  std::vector<Cell> mask;
  std::vector<Cell> input;
  RandomScene(rng, 150, 3000, 100, mask, input);

  Geos geos;
  std::vector<GEOSGeometry*> maskGeoms;
  std::vector<const GEOSPreparedGeometry*> prepared;
  for (const Cell& m : mask)
  {
    // A prepared geometry refers to the geometry it was made from, so the plain ones are kept in
    // their own list and must live at least as long.
    maskGeoms.push_back(geos.Geometry(m));
    prepared.push_back(GEOSPrepare_r(*geos, maskGeoms.back()));
  }
  std::vector<int> expectIntersects;
  std::vector<int> expectWithin;
  for (std::size_t i = 0; i < input.size(); ++i)
  {
    GEOSGeometry* g = geos.Geometry(input[i]);
    bool intersects = false;
    bool within = false;
    for (std::size_t j = 0; j < mask.size(); ++j)
    {
      // One matching mask cell is enough, and once a match is found the GEOS call is skipped.
      // Comparing with 1 matters because GEOS returns 2 on an error, which would otherwise count
      // as true.
      intersects = intersects || GEOSPreparedIntersects_r(*geos, prepared[j], g) == 1;
      // Containing properly means that no part of the input touches the mask cell's boundary,
      // which is what within means here. Mask lines are left out, as they enclose nothing.
      within = within ||
        (mask[j].Array == Polys && GEOSPreparedContainsProperly_r(*geos, prepared[j], g) == 1);
    }
    GEOSGeom_destroy_r(*geos, g);
    if (intersects)
    {
      expectIntersects.push_back(static_cast<int>(i));
    }
    if (within)
    {
      expectWithin.push_back(static_cast<int>(i));
    }
  }
  for (std::size_t j = 0; j < mask.size(); ++j)
  {
    // The prepared geometry goes first because it still refers to the plain one.
    GEOSPreparedGeom_destroy_r(*geos, prepared[j]);
    GEOSGeom_destroy_r(*geos, maskGeoms[j]);
  }
  // Guards against a scene so sparse that two nearly empty lists would agree without testing much.
  ASSERT_GT(expectIntersects.size(), 300u);
  ASSERT_GT(expectWithin.size(), 100u);

  auto in = MakePolyData(input);
  auto maskData = MakePolyData(mask);
  for (int maskIndex : { 0, 1 })
  {
    EXPECT_EQ(CellIds(Filter(in, maskData, { Intersects, 0, 0, maskIndex })), expectIntersects);
    EXPECT_EQ(CellIds(Filter(in, maskData, { Within, 0, 0, maskIndex })), expectWithin);
  }
}

// A single-threaded run serves as the reference for full output comparisons with the threaded run,
// the indexed run and a run without point data.
TEST(SpatialFilter, SameOutputWithMaskIndexOnOffAndOneThread)
{
  std::mt19937 rng(5);
  std::vector<Cell> mask;
  std::vector<Cell> input;
  RandomScene(rng, 2000, 100000, 1000, mask, input);
  auto in = MakePolyData(input);
  // Point data rides along with each kept point.
  vtkNew<vtkDoubleArray> pointValues;
  pointValues->SetName("pv");
  pointValues->SetNumberOfComponents(2);
  pointValues->SetNumberOfTuples(in->GetNumberOfPoints());
  for (vtkIdType p = 0; p < in->GetNumberOfPoints(); ++p)
  {
    // Each tuple is derived from its point id, for example (8, -4) for point 8, so a tuple written
    // to the wrong place cannot go unnoticed.
    pointValues->SetTuple2(p, static_cast<double>(p), -0.5 * static_cast<double>(p));
  }
  in->GetPointData()->AddArray(pointValues);
  auto maskData = MakePolyData(mask);
  // The three settings cover a plain relation, one with a buffer and one inverted, so both the
  // chosen cells and their complement are written out.
  for (const Settings& s : { Settings{ Intersects, 0, 0, 0 }, Settings{ Within, 0.7, 0, 0 },
         Settings{ Intersects, 0, 1, 0 } })
  {
    Settings indexed = s;
    indexed.MaskIndex = 1;
    auto off = Filter(in, maskData, s);
    auto on = Filter(in, maskData, indexed);
    const std::vector<int> ids = CellIds(off);
    ASSERT_GT(ids.size(), 1000u);
    EXPECT_EQ(CellIds(on), ids);
    // The counts are a quick check; the full comparison of the indexed output follows below,
    // against the single-threaded one.
    EXPECT_EQ(on->GetNumberOfPoints(), off->GetNumberOfPoints());
    vtkSmartPointer<vtkPolyData> single;
    // LocalScope limits VTK's threading to one thread while the lambda runs and restores the
    // earlier setting afterwards, so the other runs are unaffected.
    vtkSMPTools::LocalScope(vtkSMPTools::Config{ 1 }, [&]() { single = Filter(in, maskData, s); });
    EXPECT_EQ(CellIds(single), ids);
    ExpectSameOutput(off, single, "threads against one thread, operator " +
        std::to_string(s.Operator) + (s.InsideOut ? " inside out" : ""));
    ExpectSameOutput(on, single, "indexed against one thread");
    // Without point data the coordinates take another road to the output.
    auto bare = vtkSmartPointer<vtkPolyData>::New();
    bare->ShallowCopy(in);
    // After the shallow copy the two data sets share arrays but have separate attribute
    // containers, so clearing this one leaves the "pv" array of the original in place.
    bare->GetPointData()->Initialize();
    auto withoutData = Filter(bare, maskData, s);
    // Has to come after the comparisons above, which need this output's point data. From here on
    // it stands for the expected output without any.
    single->GetPointData()->Initialize();
    ExpectSameOutput(withoutData, single, "without point data");
  }
}

TEST(SpatialFilter, DegenerateAndDamagedCells)
{
  // Empty cells, 1-point lines, polygons of one and two points, a NaN point:
  // nothing crashes, nothing degenerate matches by accident.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The entries are in verts, lines, polys order, so their positions 0 to 7 are the ids expected
  // below.
  const std::vector<Cell> input = {
    { Verts, {} },
    { Verts, { nan, 0.5 } },
    { Lines, { 0.5, 0.5 } },
    { Lines, {} },
    { Polys, {} },
    { Polys, { 0.5, 0.5 } },
    { Polys, { 0.2, 0.2, 3, 3 } },
    { Polys, { 5, 5, 6, 5 } },
  };
  // The unit square is the one cell here that accounts for the expected matches; the others are
  // empty, have too few points or hold a NaN.
  const std::vector<Cell> mask = { { Verts, {} }, { Lines, { 7, 7 } }, { Polys, {} },
    { Polys, { 9, 9, 9.5, 9.5 } }, { Polys, UnitSquare }, { Polys, { nan, 0, 1, 1, 0, 1 } } };
  auto in = MakePolyData(input);
  auto maskData = MakePolyData(mask);
  for (int maskIndex : { 0, 1 })
  {
    // The single-point line (2) and the single-point polygon (5) act like the point (0.5, 0.5)
    // inside the square. The two-point polygon (6) starts inside and ends at (3, 3), so it
    // intersects but is not within.
    EXPECT_EQ(CellIds(Filter(in, maskData, { Intersects, 0, 0, maskIndex })),
      (std::vector<int>{ 2, 5, 6 }));
    EXPECT_EQ(CellIds(Filter(in, maskData, { Within, 0, 0, maskIndex })), (std::vector<int>{ 2, 5 }));
    // Inside out gives the exact complement of the ids above, so empty and NaN cells, which match
    // nothing, are all kept.
    EXPECT_EQ(CellIds(Filter(in, maskData, { Within, 0, 1, maskIndex })),
      (std::vector<int>{ 0, 1, 3, 4, 6, 7 }));
  }

  // A cell naming a point that does not exist is an error, not a crash.
  auto damaged = MakePolyData({ { Lines, { 0, 0, 1, 1 } } });
  vtkNew<vtkIdTypeArray> offsets;
  vtkNew<vtkIdTypeArray> connectivity;
  offsets->InsertNextValue(0);
  offsets->InsertNextValue(2);
  connectivity->InsertNextValue(0);
  // The offsets 0 and 2 describe one two-point line. It names points 0 and 7, but the data set has
  // only points 0 and 1.
  connectivity->InsertNextValue(7);
  damaged->GetLines()->SetData(offsets, connectivity);
  ErrorLog log;
  vtkNew<vtkSpatialFilter> filter;
  vtkNew<vtkCallbackCommand> callback;
  callback->SetCallback(&ErrorLog::Catch);
  callback->SetClientData(&log);
  // The observer must be in place before Update. With it, VTK passes the error text to the
  // callback instead of printing it.
  filter->AddObserver(vtkCommand::ErrorEvent, callback);
  filter->SetInputData(damaged);
  filter->SetMask(maskData);
  filter->SetFilterTypeToIntersects();
  filter->Update();
  EXPECT_NE(log.Text.find("refer to points"), std::string::npos) << log.Text;
}

// One filter goes through all the steps, so each check depends on the settings left by the steps
// before it.
TEST(SpatialFilter, SettersErrorsAndOutputLayout)
{
  // Two input triangles sharing an edge, with point data, both inside the mask.
  vtkNew<vtkPolyData> in;
  {
    vtkNew<vtkPoints> points;
    points->InsertNextPoint(0.2, 0.2, 0);
    points->InsertNextPoint(0.8, 0.2, 0);
    points->InsertNextPoint(0.5, 0.8, 0);
    // Both triangles use points 1 and 2, while this fourth point belongs to the second triangle
    // only. It also lies within the 10 by 10 mask.
    points->InsertNextPoint(5, 5, 0);
    vtkNew<vtkCellArray> polys;
    const vtkIdType a[3] = { 0, 1, 2 };
    const vtkIdType b[3] = { 1, 2, 3 };
    polys->InsertNextCell(3, a);
    polys->InsertNextCell(3, b);
    in->SetPoints(points);
    in->SetPolys(polys);
    vtkNew<vtkDoubleArray> weight;
    weight->SetName("weight");
    for (double w : { 10.0, 11.0, 12.0, 13.0 })
    {
      weight->InsertNextValue(w);
    }
    in->GetPointData()->AddArray(weight);
    vtkNew<vtkIntArray> ids;
    ids->SetName("id");
    ids->InsertNextValue(0);
    ids->InsertNextValue(1);
    in->GetCellData()->AddArray(ids);
  }
  auto mask = MakePolyData({ { Polys, { 0, 0, 10, 0, 10, 10, 0, 10 } } });

  vtkNew<vtkSpatialFilter> filter;
  filter->SetInputData(in);
  filter->SetMask(mask);
  EXPECT_EQ(filter->GetMask(), mask.Get());
  filter->Update();
  EXPECT_EQ(filter->GetOutput()->GetNumberOfCells(), 0) << "operator 0: nothing holds";
  // With no relation chosen no cell matches, so inverting the answer keeps both. It must be
  // switched off again before the relations are tried, or their results would be inverted too.
  filter->InsideOutOn();
  filter->Update();
  EXPECT_EQ(filter->GetOutput()->GetNumberOfCells(), 2) << "operator 0, inside out: all";
  filter->InsideOutOff();

  // Each relation setter takes effect at the next Update without Modified().
  filter->SetFilterTypeToIntersects();
  filter->Update();
  EXPECT_EQ(filter->GetOperator(), 2);
  vtkPolyData* out = filter->GetOutput();
  ASSERT_EQ(out->GetNumberOfCells(), 2);
  // Points are not shared: 6 points, each with its point data.
  ASSERT_EQ(out->GetNumberOfPoints(), 6);
  auto* weight = vtkDoubleArray::SafeDownCast(out->GetPointData()->GetArray("weight"));
  ASSERT_NE(weight, nullptr);
  // The triangles name points 0, 1, 2 and 1, 2, 3, so the weights are 10, 11, 12 and then 11, 12,
  // 13: those of the two shared points are written twice.
  const double expectWeight[6] = { 10, 11, 12, 11, 12, 13 };
  for (vtkIdType k = 0; k < 6; ++k)
  {
    EXPECT_EQ(weight->GetValue(k), expectWeight[k]);
  }
  EXPECT_EQ(CellIds(out), (std::vector<int>{ 0, 1 }));
  // A three-point cell stored among the polys is reported as a triangle, so the type follows from
  // the copied point count.
  EXPECT_EQ(out->GetCellType(1), VTK_TRIANGLE);
  filter->SetFilterTypeToCrosses();
  filter->Update();
  EXPECT_EQ(filter->GetOutput()->GetNumberOfCells(), 0) << "crosses never holds";
  filter->SetFilterTypeToWithin();
  filter->Update();
  EXPECT_EQ(filter->GetOutput()->GetNumberOfCells(), 2);
  // Within is still the active relation, so both cells must remain; a FilterType that had any say
  // could change the count.
  filter->SetFilterType(7);
  filter->Update();
  EXPECT_EQ(filter->GetOutput()->GetNumberOfCells(), 2) << "FilterType chooses nothing";

  // Empty input or mask: an error, and the output stays as it was.
  ErrorLog log;
  vtkNew<vtkCallbackCommand> callback;
  callback->SetCallback(&ErrorLog::Catch);
  callback->SetClientData(&log);
  filter->AddObserver(vtkCommand::ErrorEvent, callback);
  // The input is still valid at this step, so the error can only be about the mask.
  filter->SetMask(MakePolyData({}));
  filter->Update();
  EXPECT_NE(log.Text.find("Mask dataset is empty"), std::string::npos) << log.Text;
  // The mask is still empty as well, so the input's error has to be reported even when both are
  // empty. The log also still holds the earlier mask message, which is why a substring is searched
  // for.
  filter->SetInputData(MakePolyData({}));
  filter->Update();
  EXPECT_NE(log.Text.find("Input dataset is empty"), std::string::npos) << log.Text;
}
