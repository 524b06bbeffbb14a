// vtkRemoveDuplicateCells: which cells are duplicates (table), the output's
// layout and attributes, and random data with many duplicates against a
// plain map of coordinate sequences.
#include "vtkRemoveDuplicateCells.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkDoubleArray.h"
#include "vtkIntArray.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <vector>

namespace
{
// Array indexes the three cell arrays in Make without a check, so it must be 0, 1 or 2. XYZ is a
// flat run of x, y, z triples, and its length sets the number of points: 6 values make a 2-point
// cell, an empty list makes a cell without points.
struct TestCell
{
  int Array; // 0 verts, 1 lines, 2 polys
  std::vector<double> XYZ;
};

// Cells with points of their own, cell data "id" = entry index (entries in
// verts, lines, polys order), point data "p" = point index.
vtkSmartPointer<vtkPolyData> Make(const std::vector<TestCell>& cells)
{
  auto data = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> points;
  // vtkPoints stores floats by default. Doubles are needed here because the z of 1e-300 in one
  // table case would round to 0 as a float, and that cell would turn into a duplicate.
  points->SetDataTypeToDouble();
  vtkNew<vtkCellArray> arrays[3];
  vtkNew<vtkIntArray> ids;
  ids->SetName("id");
  vtkNew<vtkIntArray> p;
  p->SetName("p");
  for (std::size_t c = 0; c < cells.size(); ++c)
  {
    vtkCellArray* target = arrays[cells[c].Array];
    // The announced size must equal the number of InsertCellPoint calls that follow, or the
    // array's later cells would be misread.
    target->InsertNextCell(static_cast<int>(cells[c].XYZ.size() / 3));
    // Written as k + 2 < size because size() is unsigned: size() - 2 would wrap around for an
    // empty cell and read past the end.
    for (std::size_t k = 0; k + 2 < cells[c].XYZ.size(); k += 3)
    {
      vtkIdType id =
        points->InsertNextPoint(cells[c].XYZ[k], cells[c].XYZ[k + 1], cells[c].XYZ[k + 2]);
      p->InsertNextValue(static_cast<int>(id));
      target->InsertCellPoint(id);
    }
    // vtkPolyData numbers its cells verts first, then lines, then polys, whatever the insertion
    // order. The entries must come in that order too, or an id would land on another cell.
    ids->InsertNextValue(static_cast<int>(c));
  }
  data->SetPoints(points);
  data->SetVerts(arrays[0]);
  data->SetLines(arrays[1]);
  data->SetPolys(arrays[2]);
  data->GetCellData()->AddArray(ids);
  data->GetPointData()->AddArray(p);
  return data;
}

// Runs a new filter once and reads back which input cells survived, in output order, through the
// "id" cell data that the filter has to carry over.
std::vector<int> Kept(vtkPolyData* input)
{
  vtkNew<vtkRemoveDuplicateCells> remove;
  remove->SetInputData(input);
  remove->Update();
  vtkPolyData* out = remove->GetOutput();
  std::vector<int> ids;
  auto* id = vtkIntArray::SafeDownCast(out->GetCellData()->GetArray("id"));
  // A missing "id" array gives an empty list, which then fails the caller's comparison instead of
  // crashing here.
  for (vtkIdType i = 0; id && i < id->GetNumberOfTuples(); ++i)
  {
    ids.push_back(id->GetValue(i));
  }
  return ids;
}

// Kept holds the entry indices expected to survive, ascending: the first cell of each group of
// duplicates.
struct DuplicateCase
{
  const char* What;
  std::vector<TestCell> Cells;
  std::vector<int> Kept;
};

std::vector<DuplicateCase> DuplicateCases()
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return {
    { "three identical cells", { { 1, { 0, 0, 0, 1, 1, 0 } }, { 1, { 0, 0, 0, 1, 1, 0 } },
      { 1, { 0, 0, 0, 1, 1, 0 } } }, { 0 } },
    { "reversed line", { { 1, { 0, 0, 0, 1, 1, 0 } }, { 1, { 1, 1, 0, 0, 0, 0 } } }, { 0, 1 } },
    { "ring started elsewhere", { { 2, { 0, 0, 0, 1, 0, 0, 1, 1, 0 } },
      { 2, { 1, 0, 0, 1, 1, 0, 0, 0, 0 } } }, { 0, 1 } },
    { "z differs at one point", { { 1, { 0, 0, 0, 1, 1, 0 } }, { 1, { 0, 0, 0, 1, 1, 1e-300 } } },
      { 0, 1 } },
    { "a line and a polygon over the same points",
      { { 1, { 0, 0, 0, 1, 0, 0, 1, 1, 0 } }, { 2, { 0, 0, 0, 1, 0, 0, 1, 1, 0 } } }, { 0 } },
    { "-0 equals 0", { { 0, { 0, -0.0, 0 } }, { 0, { -0.0, 0, -0.0 } } }, { 0 } },
    { "NaN matches nothing", { { 0, { nan, 1, 0 } }, { 0, { nan, 1, 0 } } }, { 0, 1 } },
    { "a prefix is not a duplicate", { { 1, { 0, 0, 0, 1, 1, 0 } },
      { 1, { 0, 0, 0, 1, 1, 0, 2, 2, 0 } } }, { 0, 1 } },
    { "empty cells repeat each other", { { 0, {} }, { 0, {} }, { 1, { 5, 5, 5 } } }, { 0, 2 } },
  };
}

// The ids kept when the cells go through one filter in runs of `piece`
// cells each (cell data "id" numbering them across the runs), the filter
// remembering the cells of earlier runs when keepSeen is on.
std::vector<int> KeptInPieces(const std::vector<TestCell>& cells, std::size_t piece, bool keepSeen)
{
  // One filter serves all the runs, since the memory of seen cells lives in it; a new filter per
  // run would forget them. The piece size must be above 0, or the loop would not advance.
  vtkNew<vtkRemoveDuplicateCells> remove;
  remove->SetKeepSeenCells(keepSeen ? 1 : 0);
  std::vector<int> ids;
  for (std::size_t first = 0; first < cells.size(); first += piece)
  {
    // The last run may be shorter: 20000 cells in runs of 7 make 2857 full runs and one run of a
    // single cell.
    const std::size_t end = std::min(cells.size(), first + piece);
    vtkSmartPointer<vtkPolyData> data =
      Make(std::vector<TestCell>(cells.begin() + first, cells.begin() + end));
    remove->SetInputData(data);
    remove->Update();
    auto* id = vtkIntArray::SafeDownCast(remove->GetOutput()->GetCellData()->GetArray("id"));
    for (vtkIdType i = 0; id && i < id->GetNumberOfTuples(); ++i)
    {
      // Make numbers each run from 0, so the run's first index is added back: local id 2 in the
      // run starting at 7 is cell 9.
      ids.push_back(id->GetValue(i) + static_cast<int>(first));
    }
  }
  return ids;
}
}


TEST(RemoveDuplicateCells, WhichCellsAreDuplicates)
{
  for (const DuplicateCase& c : DuplicateCases())
  {
    EXPECT_EQ(Kept(Make(c.Cells)), c.Kept) << c.What;
  }
}

TEST(RemoveDuplicateCells, RunsRememberingSeenCellsKeepWhatOneRunKeeps)
{
  // One cell per run: every duplicate repeats a cell of an earlier run.
  for (const DuplicateCase& c : DuplicateCases())
  {
    EXPECT_EQ(KeptInPieces(c.Cells, 1, true), c.Kept) << c.What;
    std::vector<int> every(c.Cells.size());
    for (std::size_t i = 0; i < every.size(); ++i)
    {
      every[i] = static_cast<int>(i);
    }
    // Without the memory a one-cell run has nothing to repeat, so all indices come back,
    // duplicates included.
    EXPECT_EQ(KeptInPieces(c.Cells, 1, false), every) << c.What << ": each run on its own";
  }

  // Forgetting starts afresh: the same input again keeps the same cells.
  const std::vector<TestCell> twice = { { 1, { 0, 0, 0, 1, 1, 0 } }, { 1, { 0, 0, 0, 1, 1, 0 } } };
  vtkNew<vtkRemoveDuplicateCells> remove;
  remove->KeepSeenCellsOn();
  remove->SetInputData(Make(twice));
  remove->Update();
  EXPECT_EQ(remove->GetOutput()->GetNumberOfCells(), 1);
  remove->SetInputData(Make(twice));
  remove->Update();
  EXPECT_EQ(remove->GetOutput()->GetNumberOfCells(), 0) << "both repeat the first run's cell";
  // The memory must be cleared before the next Update; otherwise this third run would give 0 cells
  // like the second.
  remove->ForgetSeenCells();
  remove->SetInputData(Make(twice));
  remove->Update();
  EXPECT_EQ(remove->GetOutput()->GetNumberOfCells(), 1);
}

TEST(RemoveDuplicateCells, OutputLayout)
{
  // Cells 0 and 2 share point ids; cell 1 repeats cell 0 with its own points.
  auto data = Make({ { 1, { 0, 0, 0, 1, 1, 0 } }, { 1, { 0, 0, 0, 1, 1, 0 } } });
  vtkNew<vtkCellArray> polys;
  const vtkIdType tri[3] = { 0, 1, 2 };
  polys->InsertNextCell(3, tri);
  // Replaces the empty polys from Make. The triangle takes points 0 and 1 from the first line and
  // point 2 from the second, so it has three points against their two and is no duplicate.
  data->SetPolys(polys);
  vtkIntArray* id = vtkIntArray::SafeDownCast(data->GetCellData()->GetArray("id"));
  // Cell data needs one value per cell, and Make supplied ids only for the two lines.
  id->InsertNextValue(2);
  vtkNew<vtkRemoveDuplicateCells> remove;
  remove->SetInputData(data);
  remove->Update();
  vtkPolyData* out = remove->GetOutput();
  ASSERT_EQ(out->GetNumberOfCells(), 2);
  EXPECT_EQ(out->GetNumberOfLines(), 1);
  EXPECT_EQ(out->GetNumberOfPolys(), 1);
  ASSERT_EQ(out->GetNumberOfPoints(), 5) << "fresh points for every kept cell";
  auto* p = vtkIntArray::SafeDownCast(out->GetPointData()->GetArray("p"));
  ASSERT_NE(p, nullptr);
  // The kept line brings points 0, 1 and the triangle 0, 1, 2. Points 0 and 1 therefore appear
  // twice in the output, each copy with its own point data.
  const int expectP[5] = { 0, 1, 0, 1, 2 };
  for (vtkIdType k = 0; k < 5; ++k)
  {
    EXPECT_EQ(p->GetValue(k), expectP[k]);
  }
  auto* outId = vtkIntArray::SafeDownCast(out->GetCellData()->GetArray("id"));
  ASSERT_NE(outId, nullptr);
  EXPECT_EQ(outId->GetValue(0), 0);
  EXPECT_EQ(outId->GetValue(1), 2);

  // An input without points or cells must also clear the result of the run before.
  remove->SetInputData(vtkNew<vtkPolyData>());
  remove->Update();
  EXPECT_EQ(remove->GetOutput()->GetNumberOfCells(), 0);
}

TEST(RemoveDuplicateCells, RandomDataMatchesAMapOfSequences)
{
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> coord(0, 3);
  std::uniform_int_distribution<int> length(1, 2);
  std::vector<TestCell> cells;
  for (int i = 0; i < 20000; ++i)
  {
    // Few distinct values: many exact repeats, many near misses.
    TestCell cell{ 1, {} };
    const int n = length(rng);
    for (int k = 0; k < 3 * n; ++k)
    {
      // Multiples of 0.5 are exact in binary, so equal draws compare equal. With 4 values per
      // coordinate there are 64 one-point and 4096 two-point sequences, at most 4160 distinct
      // cells among 20000.
      cell.XYZ.push_back(coord(rng) * 0.5);
    }
    cells.push_back(cell);
  }
  std::map<std::vector<double>, int> first;
  std::vector<int> expected;
  for (std::size_t i = 0; i < cells.size(); ++i)
  {
    // emplace reports true only when the sequence is new, so just the first index of each sequence
    // is recorded, in ascending order. Vectors of different length are different keys, which keeps
    // a prefix apart from the longer cell.
    if (first.emplace(cells[i].XYZ, static_cast<int>(i)).second)
    {
      expected.push_back(static_cast<int>(i));
    }
  }
  ASSERT_LT(expected.size(), cells.size() / 2);
  EXPECT_EQ(Kept(Make(cells)), expected);
  // In runs of several sizes, remembering the cells seen.
  for (const std::size_t piece : { 7, 1000, 6999 })
  {
    EXPECT_EQ(KeptInPieces(cells, piece, true), expected) << "runs of " << piece;
  }
}
