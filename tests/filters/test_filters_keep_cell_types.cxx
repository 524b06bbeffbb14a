// Every filter that keeps input cells (spatial filter, attribute filter and
// join, duplicate-cell removal) writes each kept cell with the input cell's
// own type and row: a 3-point VTK_POLYGON stays a polygon (not a triangle),
// a concave 4-point one stays a polygon (not a quad), and cells inserted out
// of the kinds' order keep their ids and attribute rows.
#include "AttributeTestSupport.h"

#include "vtkAlgorithm.h"
#include "vtkAttributeFilter.h"
#include "vtkAttributeJoin.h"
#include "vtkCellType.h"
#include "vtkNew.h"
#include "vtkRemoveDuplicateCells.h"
#include "vtkSpatialFilter.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace
{
struct Cell
{
  int Type;
  std::vector<std::array<double, 2>> Points;
};

// Cells inserted one by one (so the poly data keeps their types in its cell
// map), each on points of its own, with the column ID holding the cell id.
vtkSmartPointer<vtkPolyData> TypedCells(const std::vector<Cell>& cells)
{
  auto data = vtkSmartPointer<vtkPolyData>::New();
  vtkNew<vtkPoints> points;
  points->SetDataTypeToDouble();
  data->SetPoints(points);
  data->AllocateEstimate(static_cast<vtkIdType>(cells.size()), 4);
  vtkNew<vtkIntArray> id;
  id->SetName("ID");
  for (const Cell& cell : cells)
  {
    std::vector<vtkIdType> ids;
    for (const auto& p : cell.Points)
    {
      ids.push_back(points->InsertNextPoint(p[0], p[1], 0));
    }
    data->InsertNextCell(cell.Type, static_cast<int>(ids.size()), ids.data());
    id->InsertNextValue(id->GetNumberOfTuples());
  }
  data->GetCellData()->AddArray(id);
  return data;
}

vtkSmartPointer<vtkPolyData> Square(double lo, double hi)
{
  return TypedCells({ { VTK_POLYGON, { { lo, lo }, { hi, lo }, { hi, hi }, { lo, hi } } } });
}

// Each of these filters, set up on input, passes every input cell.
const struct
{
  const char* Name;
  std::function<vtkSmartPointer<vtkAlgorithm>(vtkPolyData*)> Make;
} Filters[] = {
  { "vtkSpatialFilter",
    [](vtkPolyData* input) {
      auto filter = vtkSmartPointer<vtkSpatialFilter>::New();
      filter->SetInputData(input);
      filter->SetInputData(1, Square(-100, 100));
      filter->SetFilterTypeToIntersects();
      return vtkSmartPointer<vtkAlgorithm>(filter);
    } },
  { "vtkAttributeFilter",
    [](vtkPolyData* input) {
      auto filter = vtkSmartPointer<vtkAttributeFilter>::New();
      filter->SetInputData(input);
      filter->AddQuery("ID", vtkAttributeFilter::FieldGreaterOrEqual, 0);
      return vtkSmartPointer<vtkAlgorithm>(filter);
    } },
  { "vtkAttributeJoin",
    [](vtkPolyData* input) {
      auto filter = vtkSmartPointer<vtkAttributeJoin>::New();
      filter->SetPrimaryInput(input);
      filter->SetSecondaryInput(input);
      filter->SetJoinField("ID");
      return vtkSmartPointer<vtkAlgorithm>(filter);
    } },
  { "vtkRemoveDuplicateCells",
    [](vtkPolyData* input) {
      auto filter = vtkSmartPointer<vtkRemoveDuplicateCells>::New();
      filter->SetInputData(input);
      return vtkSmartPointer<vtkAlgorithm>(filter);
    } },
};
}

TEST(FiltersKeepCellTypes, EveryKeptCellHasItsInputType)
{
  const Cell triangle{ VTK_POLYGON, { { 0, 0 }, { 1, 0 }, { 0, 1 } } };
  // A dart: concave, so no quad.
  const Cell dart{ VTK_POLYGON, { { 2, 0 }, { 4, 0 }, { 3, 0.5 }, { 3, 2 } } };
  const Cell twoPointPolyLine{ VTK_POLY_LINE, { { 5, 0 }, { 6, 1 } } };
  const Cell onePointPolyVertex{ VTK_POLY_VERTEX, { { 7, 7 } } };
  const Cell quad{ VTK_QUAD, { { 10, 10 }, { 11, 10 }, { 11, 11 }, { 10, 11 } } };
  const Cell vertex{ VTK_VERTEX, { { 8, 8 } } };
  const std::vector<std::vector<Cell>> inputs = {
    // In the kinds' order (vertices, lines, polygons) ...
    { onePointPolyVertex, twoPointPolyLine, triangle, dart, quad },
    // ... and out of it.
    { triangle, vertex, dart, twoPointPolyLine, quad, onePointPolyVertex },
  };
  for (const auto& cells : inputs)
  {
    auto input = TypedCells(cells);
    for (const auto& filter : Filters)
    {
      vtkSmartPointer<vtkAlgorithm> algorithm = filter.Make(input);
      algorithm->Update();
      vtkPolyData* output = vtkPolyData::SafeDownCast(algorithm->GetOutputDataObject(0));
      ASSERT_NE(output, nullptr) << filter.Name;
      ASSERT_EQ(output->GetNumberOfCells(), static_cast<vtkIdType>(cells.size())) << filter.Name;
      const std::vector<int> ids = attribute_test::IntColumn(output, "ID");
      for (vtkIdType c = 0; c < output->GetNumberOfCells(); ++c)
      {
        EXPECT_EQ(output->GetCellType(c), cells[static_cast<std::size_t>(c)].Type)
          << filter.Name << " cell " << c;
        EXPECT_EQ(ids[static_cast<std::size_t>(c)], c) << filter.Name << " row " << c;
        const double* p = output->GetPoint(output->GetCell(c)->GetPointId(0));
        EXPECT_EQ(p[0], cells[static_cast<std::size_t>(c)].Points[0][0]) << filter.Name << " cell " << c;
      }
    }
  }
}

TEST(FiltersKeepCellTypes, DeletedCellsAreLeftOut)
{
  // Cell 1 of three is deleted (still in the cell arrays, marked in the
  // cell map): the filters that keep cells by their relation or their
  // coordinates leave it out, and the rows stay with their cells.
  auto input = TypedCells({ { VTK_POLYGON, { { 0, 0 }, { 1, 0 }, { 0, 1 } } },
    { VTK_VERTEX, { { 5, 5 } } }, { VTK_VERTEX, { { 0, 0 } } } });
  input->BuildLinks();
  input->DeleteCell(1);
  for (const auto& filter : Filters)
  {
    const std::string name = filter.Name;
    if (name != "vtkSpatialFilter" && name != "vtkRemoveDuplicateCells")
    {
      continue;
    }
    vtkSmartPointer<vtkAlgorithm> algorithm = filter.Make(input);
    algorithm->Update();
    vtkPolyData* output = vtkPolyData::SafeDownCast(algorithm->GetOutputDataObject(0));
    ASSERT_NE(output, nullptr) << name;
    ASSERT_EQ(output->GetNumberOfCells(), 2) << name;
    EXPECT_EQ(output->GetCellType(0), VTK_POLYGON) << name;
    EXPECT_EQ(output->GetCellType(1), VTK_VERTEX) << name;
    EXPECT_EQ(attribute_test::IntColumn(output, "ID"), (std::vector<int>{ 0, 2 })) << name;
  }
}
