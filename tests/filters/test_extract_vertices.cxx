// vtkExtractVertices: vertices and point attributes as cell data; with
// PassCellData one tuple per vertex (first cell using the point, zeros for
// unused points) and point data winning a name clash; other point sets.
#include "vtkExtractVertices.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkDoubleArray.h"
#include "vtkIntArray.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"
#include "vtkStrArray.h"
#include "vtkUnstructuredGrid.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Builds the input the tests share: coordinates and "height" are computed from the point index, so
// each value in the output can be traced to its source. The records are indexed by cell, so there
// must be at least one per cell.
vtkSmartPointer<vtkPolyData> Polygons(
  int points, const std::vector<std::vector<vtkIdType>>& cells, const std::vector<int>& records)
{
  auto data = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> pts;
  // vtkPoints stores floats by default, which would round i + 0.1 and break the exact comparison
  // of coordinates in the first test.
  pts->SetDataTypeToDouble();
  vtkNew<vtkDoubleArray> height;
  height->SetName("height");
  for (int i = 0; i < points; ++i)
  {
    pts->InsertNextPoint(i + 0.1, 2 * i, 3 * i);
    height->InsertNextValue(100 + i);
  }
  vtkNew<vtkCellArray> polys;
  vtkNew<vtkIntArray> record;
  record->SetName("record");
  for (std::size_t c = 0; c < cells.size(); ++c)
  {
    // An empty inner vector becomes a cell without points; it still takes a cell id and a record.
    polys->InsertNextCell(static_cast<vtkIdType>(cells[c].size()), cells[c].data());
    record->InsertNextValue(records[c]);
  }
  // The dataset takes its own references to the points, cells and arrays, so they outlive the
  // vtkNew holders of this function.
  data->SetPoints(pts);
  data->SetPolys(polys);
  data->GetPointData()->AddArray(height);
  data->GetCellData()->AddArray(record);
  return data;
}

// Takes the first component of each tuple. A null array gives an empty vector, so an absent array
// shows up as a failed comparison instead of a crash.
std::vector<double> Values(vtkDataArray* array)
{
  std::vector<double> out;
  for (vtkIdType i = 0; array && i < array->GetNumberOfTuples(); ++i)
  {
    out.push_back(array->GetComponent(i, 0));
  }
  return out;
}
}

TEST(ExtractVertices, PointsBecomeVerticesWithTheirAttributes)
{
  auto triangle = Polygons(3, { { 0, 1, 2 } }, { 7 });
  vtkNew<vtkExtractVertices> extract;
  extract->SetInputData(triangle);
  extract->Update();
  auto* out = vtkPolyData::SafeDownCast(extract->GetOutput());
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->GetNumberOfPoints(), 3);
  ASSERT_EQ(out->GetNumberOfVerts(), 3);
  EXPECT_EQ(out->GetNumberOfCells(), 3);
  // The point attributes are moved rather than duplicated: "height" is expected among the cell
  // arrays and the output points carry none.
  EXPECT_EQ(out->GetPointData()->GetNumberOfArrays(), 0);
  for (vtkIdType i = 0; i < 3; ++i)
  {
    vtkIdType npts;
    const vtkIdType* pts;
    out->GetVerts()->GetCellAtId(i, npts, pts);
    // Stops the test before pts[0] is read from a cell that may be empty.
    ASSERT_EQ(npts, 1);
    EXPECT_EQ(pts[0], i);
    EXPECT_EQ(out->GetPoint(i)[0], i + 0.1) << "double coordinates stay double";
    EXPECT_EQ(out->GetPoint(i)[2], 3.0 * i);
  }
  EXPECT_EQ(Values(out->GetCellData()->GetArray("height")), (std::vector<double>{ 100, 101, 102 }));
  EXPECT_EQ(out->GetCellData()->GetArray("record"), nullptr) << "PassCellData is off";
}

TEST(ExtractVertices, PassCellDataGivesOneTuplePerVertex)
{
  struct Case
  {
    const char* What;
    int Points;
    std::vector<std::vector<vtkIdType>> Cells;
    std::vector<double> Expected; // "record" per output vertex
  };
  // Records are 10 plus the cell index. With a shared edge, points 1 and 2 lie in both triangles
  // and keep 10 from the first, while point 3 is only in the second and gets 11. In the last case
  // the empty cell uses up record 10, so point 2 gets 11 and points 0 and 1 get 12; skipping that
  // cell would shift the records.
  const std::vector<Case> cases = {
    { "two polygons owning points 0-3 and 4-7", 8, { { 0, 1, 2, 3 }, { 4, 5, 6, 7 } },
      { 10, 10, 10, 10, 11, 11, 11, 11 } },
    { "two triangles sharing an edge: the first cell's record", 4, { { 0, 1, 2 }, { 2, 1, 3 } },
      { 10, 10, 10, 11 } },
    { "points used by no cell get zeros", 5, { { 3, 1, 4 } }, { 0, 10, 0, 10, 10 } },
    { "empty and 1-point cells", 3, { {}, { 2 }, { 0, 1 } }, { 12, 12, 11 } },
  };
  for (const Case& c : cases)
  {
    std::vector<int> records;
    for (std::size_t k = 0; k < c.Cells.size(); ++k)
    {
      // Starting at 10 keeps real records distinct from the 0 given to unused points.
      records.push_back(10 + static_cast<int>(k));
    }
    vtkNew<vtkExtractVertices> extract;
    extract->SetInputData(Polygons(c.Points, c.Cells, records));
    extract->PassCellDataOn();
    extract->Update();
    vtkPointSet* out = extract->GetOutput();
    // The output has one cell per input point, whatever the number of input cells.
    EXPECT_EQ(out->GetNumberOfCells(), c.Points) << c.What;
    EXPECT_EQ(Values(out->GetCellData()->GetArray("record")), c.Expected) << c.What;
    // Former point arrays and passed cell arrays sit side by side in the cell data, so both need
    // one tuple per vertex.
    EXPECT_EQ(out->GetCellData()->GetArray("height")->GetNumberOfTuples(), c.Points) << c.What;
  }
}

TEST(ExtractVertices, PointDataWinsANameClashAndTextColumnsPass)
{
  auto data = Polygons(4, { { 0, 1, 2 }, { 1, 2, 3 } }, { 1, 2 });
  // A cell array named like the point array, with more components.
  vtkNew<vtkDoubleArray> clash;
  // Five components and a fill of -1 differ from the point array in both width and values, so the
  // checks reveal which array survived, or a mixture of the two.
  clash->SetName("height");
  clash->SetNumberOfComponents(5);
  clash->SetNumberOfTuples(2);
  clash->Fill(-1);
  data->GetCellData()->AddArray(clash);
  vtkNew<vtkStrArray> names;
  names->SetName("name");
  names->InsertNextStringValue("abcd");
  names->InsertNextStringValue("wxyz");
  data->GetCellData()->AddArray(names);

  vtkNew<vtkExtractVertices> extract;
  extract->SetInputData(data);
  extract->PassCellDataOn();
  extract->Update();
  vtkCellData* cd = extract->GetOutput()->GetCellData();
  vtkDataArray* height = cd->GetArray("height");
  // The width is checked first because Values reads only component 0 and would miss extra
  // components.
  ASSERT_EQ(height->GetNumberOfComponents(), 1);
  EXPECT_EQ(Values(height), (std::vector<double>{ 100, 101, 102, 103 }));
  // Points 0 to 2 belong to the first cell and point 3 only to the second, hence 1, 1, 1, 2.
  EXPECT_EQ(Values(cd->GetArray("record")), (std::vector<double>{ 1, 1, 1, 2 }));
  auto* passed = vtkStrArray::SafeDownCast(cd->GetAbstractArray("name"));
  ASSERT_NE(passed, nullptr);
  ASSERT_EQ(passed->GetNumberOfTuples(), 4);
  // The characters of a string are the components of its tuple. Vertex 3 takes "wxyz" from the
  // second cell, so component 0 is 'w'; vertex 0 takes "abcd", so component 3 is 'd'.
  EXPECT_EQ(passed->GetComponent(3, 0), 'w');
  EXPECT_EQ(passed->GetComponent(0, 3), 'd');
}

TEST(ExtractVertices, OtherPointSetsGivePolyData)
{
  vtkNew<vtkPoints> points;
  for (int i = 0; i < 4; ++i)
  {
    points->InsertNextPoint(i, 0, 0);
  }
  vtkNew<vtkUnstructuredGrid> grid;
  grid->SetPoints(points);
  // The corners are listed in reverse, so a point's place within the cell differs from its id.
  const vtkIdType tet[4] = { 3, 2, 1, 0 };
  grid->InsertNextCell(VTK_TETRA, 4, tet);
  vtkNew<vtkIntArray> record;
  record->SetName("record");
  record->InsertNextValue(42);
  grid->GetCellData()->AddArray(record);
  vtkNew<vtkExtractVertices> extract;
  extract->SetInputData(grid);
  extract->PassCellDataOn();
  extract->Update();
  // The output is poly data although the input is an unstructured grid, so its type does not
  // follow the input's.
  auto* out = vtkPolyData::SafeDownCast(extract->GetOutput());
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->GetNumberOfVerts(), 4);
  EXPECT_EQ(Values(out->GetCellData()->GetArray("record")), (std::vector<double>{ 42, 42, 42, 42 }));

  // An empty input gives an empty output.
  extract->SetInputData(vtkNew<vtkPolyData>());
  // The same filter runs again after a grid, so the four points of the previous run must not
  // linger when the new input has no points at all.
  extract->Update();
  EXPECT_EQ(extract->GetOutput()->GetNumberOfPoints(), 0);
}
