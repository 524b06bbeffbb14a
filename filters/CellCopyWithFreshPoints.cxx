#include "CellCopyWithFreshPoints.h"

#include "vtkCellArray.h"
#include "vtkDataSetAttributes.h"
#include "vtkIdList.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"

#include <array>
#include <sstream>

namespace kartovex
{
std::string ShortArrayMessage(vtkDataSetAttributes* attributes, vtkIdType rows, const char* what)
{
  for (int a = 0; a < attributes->GetNumberOfArrays(); ++a)
  {
    vtkAbstractArray* array = attributes->GetAbstractArray(a);
    if (array && array->GetNumberOfTuples() < rows)
    {
      std::ostringstream message;
      message << "Array " << (array->GetName() ? array->GetName() : "(unnamed)") << " has "
              << array->GetNumberOfTuples() << " tuples for " << rows << " " << what << ".";
      return message.str();
    }
  }
  return std::string();
}

std::string CopyCellsWithFreshPoints(
  vtkPolyData* input, const std::vector<vtkIdType>& cells, vtkPolyData* output)
{
  // The input's cell ids run through its vertices, lines, polygons and strips
  // in this order.
  std::array<vtkCellArray*, 4> kinds = { input->GetVerts(), input->GetLines(), input->GetPolys(),
    input->GetStrips() };
  std::array<vtkIdType, 5> firstId{};
  for (std::size_t k = 0; k < kinds.size(); ++k)
  {
    firstId[k + 1] = firstId[k] + (kinds[k] ? kinds[k]->GetNumberOfCells() : 0);
  }
  vtkPoints* inPoints = input->GetPoints();
  const vtkIdType numInPoints = inPoints ? inPoints->GetNumberOfPoints() : 0;
  const std::string shortData = ShortArrayMessage(input->GetPointData(), numInPoints, "points");
  if (!shortData.empty())
  {
    return shortData;
  }

  // First pass: check the cells and count their points.
  auto kindOf = [&firstId](vtkIdType cell) {
    std::size_t kind = 0;
    while (cell >= firstId[kind + 1])
    {
      ++kind;
    }
    return kind;
  };
  vtkIdType total = 0;
  for (const vtkIdType cell : cells)
  {
    if (cell < 0 || cell >= firstId[4])
    {
      return "Cell " + std::to_string(cell) + " is not one of the input's " +
        std::to_string(firstId[4]) + " cells.";
    }
    const std::size_t kind = kindOf(cell);
    vtkIdType npts = 0;
    const vtkIdType* pts = nullptr;
    kinds[kind]->GetCellAtId(cell - firstId[kind], npts, pts);
    for (vtkIdType p = 0; p < npts; ++p)
    {
      if (pts[p] < 0 || pts[p] >= numInPoints)
      {
        return "Cell " + std::to_string(cell) + " refers to point " + std::to_string(pts[p]) +
          " of the input's " + std::to_string(numInPoints) + " points.";
      }
    }
    total += npts;
  }

  vtkNew<vtkIdList> from;
  vtkNew<vtkIdList> to;
  from->SetNumberOfIds(total);
  to->SetNumberOfIds(total);
  std::array<vtkNew<vtkCellArray>, 4> outCells;
  std::vector<vtkIdType> fresh;
  vtkIdType next = 0;
  for (const vtkIdType cell : cells)
  {
    const std::size_t kind = kindOf(cell);
    vtkIdType npts = 0;
    const vtkIdType* pts = nullptr;
    kinds[kind]->GetCellAtId(cell - firstId[kind], npts, pts);
    fresh.resize(static_cast<std::size_t>(npts));
    for (vtkIdType p = 0; p < npts; ++p)
    {
      from->SetId(next, pts[p]);
      to->SetId(next, next);
      fresh[static_cast<std::size_t>(p)] = next++;
    }
    outCells[kind]->InsertNextCell(npts, fresh.data());
  }

  // Coordinates keep the input's precision.
  vtkNew<vtkPoints> points;
  points->SetDataType(inPoints ? inPoints->GetDataType() : VTK_FLOAT);
  points->SetNumberOfPoints(total);
  if (total > 0)
  {
    points->GetData()->InsertTuples(to, from, inPoints->GetData());
  }
  output->SetPoints(points);
  output->SetVerts(outCells[0]);
  output->SetLines(outCells[1]);
  output->SetPolys(outCells[2]);
  output->SetStrips(outCells[3]);
  vtkPointData* outPointData = output->GetPointData();
  outPointData->CopyAllocate(input->GetPointData(), total);
  outPointData->CopyData(input->GetPointData(), from, to);
  return std::string();
}
}
