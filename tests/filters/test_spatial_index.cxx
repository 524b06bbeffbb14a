// vtkSpatialIndex: overlap rules (touching boxes, zero-area cells, NaN, empty
// and degenerate cells), the area-then-id order, the life cycle, and the ids
// of random queries against a brute-force scan and boost's R-tree.
#include "test_spatial_support.h"

#include "vtkSpatialIndex.h"

#include "vtkIdList.h"
#include "vtkLine.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkUnstructuredGrid.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>

using namespace spatial_test;

namespace
{
// Keeps the order of the list, so every comparison against the result checks the order of the ids
// as well as which ids were found.
std::vector<vtkIdType> Ids(vtkIdList* list)
{
  std::vector<vtkIdType> out;
  for (vtkIdType i = 0; i < list->GetNumberOfIds(); ++i)
  {
    out.push_back(list->GetId(i));
  }
  return out;
}

// Takes its numbers in the order of VTK bounds, the x range and then the y range, whereas Square
// takes two corners. The z range is the single value 0. The list holds a stale id before the
// query, so even a query expected to find nothing fails if Find leaves the list untouched.
std::vector<vtkIdType> FindBox(vtkSpatialIndex* index, double x0, double x1, double y0, double y1)
{
  const double bounds[6] = { x0, x1, y0, y1, 0, 0 };
  vtkNew<vtkIdList> list;
  list->InsertNextId(99); // replaced, not appended to
  index->Find(bounds, list);
  return Ids(list);
}

// Goes round from the lower left corner without repeating it at the end: (0, 0, 3, 3) gives 0,0,
// 3,0, 3,3, 0,3. Equal x or y values are allowed and give a flat polygon with a zero-area box.
std::vector<double> Square(double x0, double y0, double x1, double y1)
{
  return { x0, y0, x1, y0, x1, y1, x0, y1 };
}
}

TEST(SpatialIndex, OverlapRulesAndAreaOrder)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The rows go verts, lines, polys, the order in which VTK numbers the cells, so a row's position
  // is its cell id. A row moved out of that order would shift the ids in every expected list
  // below.
  auto data = MakePolyData({
    { Verts, { 5, 5 } },                      // 0: a point (zero area)
    { Verts, {} },                            // 1: an empty vertex cell
    { Verts, { nan, 1 } },                    // 2: NaN
    { Lines, { 0, 7, 4, 7 } },                // 3: axis-parallel line (zero area)
    { Lines, { 20, 20 } },                    // 4: a 1-point line
    { Polys, Square(0, 0, 3, 3) },            // 5: area 9
    { Polys, Square(1, 1, 2, 2) },            // 6: area 1
    { Polys, Square(0.5, 0.5, 2.5, 2.5) },    // 7: area 4
    { Polys, { 10, 10, 11, 11 } },            // 8: a 2-point polygon
  });
  vtkNew<vtkSpatialIndex> index;
  EXPECT_EQ(FindBox(index, -1e9, 1e9, -1e9, 1e9), std::vector<vtkIdType>{}) << "no index yet";
  index->SetDataSet(data);
  index->BuildIndex();
  ASSERT_TRUE(index->HasIndex());

  struct Case
  {
    const char* What;
    double Box[4];
    std::vector<vtkIdType> Expected;
  };
  // Each box is x0, x1, y0, y1. In "touching a corner" the box starts at 2.5, just where cell 7
  // ends, so cell 7 counts; cell 6 ends at 2 and is out; cell 5 reaches 3 and holds the box. By
  // area, 4 before 9, that gives 7, 5.
  const Case cases[] = {
    { "areas 9, 1, 4 come back 1, 4, 9", { 1.2, 1.8, 1.2, 1.8 }, { 6, 7, 5 } },
    { "touching an edge from outside", { 3, 4, 0, 0.2 }, { 5 } },
    { "touching a corner", { 2.5, 2.9, 2.5, 2.9 }, { 7, 5 } },
    { "touching a corner from outside", { 3, 4, 3, 4 }, { 5 } },
    { "zero-area point inside", { 4, 6, 4, 6 }, { 0 } },
    { "zero-area point touched", { 5, 6, 4, 5 }, { 0 } },
    { "zero-area line touched at its end", { 4, 4.5, 6, 8 }, { 3 } },
    { "1-point line", { 19, 21, 19, 21 }, { 4 } },
    { "2-point polygon", { 10.5, 10.5, 10.5, 10.5 }, { 8 } },
    { "nothing there", { 100, 101, 100, 101 }, {} },
    { "NaN query", { nan, 1, 0, 1 }, {} },
    { "inverted query", { 2, 1, 0, 3 }, {} },
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(FindBox(index, c.Box[0], c.Box[1], c.Box[2], c.Box[3]), c.Expected) << c.What;
  }
  // Everything: the NaN and empty cells never match.
  EXPECT_EQ(FindBox(index, -1e300, 1e300, -1e300, 1e300),
    (std::vector<vtkIdType>{ 0, 3, 4, 6, 8, 7, 5 }));

  // The cell form: its own points' box; a cell without points finds nothing.
  vtkNew<vtkLine> line;
  // The line's box, 1.5 to 1.6 by 1.5 to 1.7, lies inside all three nested squares, so they come
  // back from the smallest to the largest.
  line->GetPoints()->SetPoint(0, 1.5, 1.5, 0);
  line->GetPoints()->SetPoint(1, 1.6, 1.7, 0);
  vtkNew<vtkIdList> list;
  index->Find(line, list);
  EXPECT_EQ(Ids(list), (std::vector<vtkIdType>{ 6, 7, 5 }));
  // The list still holds three ids from the query before, so a count of 0 shows that a cell
  // without points clears it.
  line->GetPoints()->SetNumberOfPoints(0);
  index->Find(line, list);
  EXPECT_EQ(list->GetNumberOfIds(), 0);

  // The index keeps the data set as it was; FreeIndex twice is harmless.
  index->SetDataSet(MakePolyData({}));
  // The data set is now an empty one, yet the three squares are still found: a new data set has no
  // effect on queries until BuildIndex runs again.
  EXPECT_EQ(FindBox(index, 1.2, 1.8, 1.2, 1.8).size(), 3u);
  index->FreeIndex();
  index->FreeIndex();
  EXPECT_FALSE(index->HasIndex());
  EXPECT_EQ(FindBox(index, 1.2, 1.8, 1.2, 1.8), std::vector<vtkIdType>{});
  // Builds from the empty data set given earlier, without another SetDataSet, so the old squares
  // must be gone even for the widest box.
  index->BuildIndex();
  EXPECT_EQ(FindBox(index, -1e300, 1e300, -1e300, 1e300), std::vector<vtkIdType>{});
}

TEST(SpatialIndex, ZIsIgnoredAndOtherDataSetsWork)
{
  vtkNew<vtkPoints> points;
  points->InsertNextPoint(0, 0, 0);
  points->InsertNextPoint(1, 1, 0);
  // This line has the same x and y extent as the first and differs only in z, so the two areas tie
  // and the ids must come back as 0, 1.
  points->InsertNextPoint(0, 0, 50);
  points->InsertNextPoint(1, 1, -50);
  vtkNew<vtkUnstructuredGrid> grid;
  grid->SetPoints(points);
  const vtkIdType a[2] = { 0, 1 };
  const vtkIdType b[2] = { 2, 3 };
  grid->InsertNextCell(VTK_LINE, 2, a);
  grid->InsertNextCell(VTK_LINE, 2, b);
  vtkNew<vtkSpatialIndex> index;
  index->SetDataSet(grid);
  index->BuildIndex();
  EXPECT_EQ(FindBox(index, 0.5, 0.6, 0.5, 0.6), (std::vector<vtkIdType>{ 0, 1 }));
}

TEST(SpatialIndex, RandomQueriesMatchBruteForceAndBoost)
{
  namespace bg = boost::geometry;
  namespace bgi = boost::geometry::index;
  using Point = bg::model::point<double, 2, bg::cs::cartesian>;
  using Box = bg::model::box<Point>;

  // The fixed seed repeats the same boxes and queries from run to run, so a failing query number
  // can be looked at again.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> where(0, 1000);
  std::uniform_real_distribution<double> size(0, 8);
  std::vector<Cell> cells;
  std::vector<std::pair<Box, vtkIdType>> entries;
  const int n = 20000;
  for (int i = 0; i < n; ++i)
  {
    // Coarse coordinates, so that many boxes touch and many areas are equal.
    const double x = std::floor(where(rng));
    const double y = std::floor(where(rng));
    // Whole numbers from 0 to 7. A width or height of 0 gives flat or single-point cells, and
    // whole coordinates keep the sums and areas exact, so equal areas really compare as equal.
    const double w = std::floor(size(rng));
    const double h = std::floor(size(rng));
    cells.push_back({ Polys, Square(x, y, x + w, y + h) });
    entries.emplace_back(Box(Point(x, y), Point(x + w, y + h)), i);
  }
  auto data = MakePolyData(cells);
  vtkNew<vtkSpatialIndex> index;
  index->SetDataSet(data);
  index->BuildIndex();
  bgi::rtree<std::pair<Box, vtkIdType>, bgi::quadratic<16>> rtree(entries.begin(), entries.end());

  for (int q = 0; q < 500; ++q)
  {
    const double x = std::floor(where(rng));
    const double y = std::floor(where(rng));
    // Every fifth query is a single point; the others are squares with a side from 0 to 21 in
    // steps of 3.
    const double w = q % 5 == 0 ? 0.0 : std::floor(size(rng)) * 3;
    const std::vector<vtkIdType> found = FindBox(index, x, x + w, y, y + w);

    std::vector<vtkIdType> brute;
    for (int i = 0; i < n; ++i)
    {
      const Box& b = entries[i].first;
      // Closed comparisons on both axes: a box ending at x = 10 meets a query that starts at 10.
      if (b.min_corner().get<0>() <= x + w && x <= b.max_corner().get<0>() &&
        b.min_corner().get<1>() <= y + w && y <= b.max_corner().get<1>())
      {
        brute.push_back(i);
      }
    }
    auto area = [&](vtkIdType i) { return bg::area(entries[i].first); };
    // The ids were collected in rising order and a stable sort keeps equal areas in that order,
    // which yields the area-then-id order expected of the index. A plain sort could shuffle the
    // ties.
    std::stable_sort(brute.begin(), brute.end(),
      [&](vtkIdType a, vtkIdType b) { return area(a) < area(b); });
    ASSERT_EQ(found, brute) << "query " << q;

    std::vector<std::pair<Box, vtkIdType>> hits;
    rtree.query(bgi::intersects(Box(Point(x, y), Point(x + w, y + w))), std::back_inserter(hits));
    std::set<vtkIdType> peer;
    for (const auto& hit : hits)
    {
      peer.insert(hit.second);
    }
    // The R-tree promises no order for its hits, so only the sets are compared. A set would hide
    // an id found twice, but the list comparison above catches that.
    ASSERT_EQ(std::set<vtkIdType>(found.begin(), found.end()), peer) << "query " << q;
  }
}
