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

namespace
{
// Which of the poly data's four cell arrays holds a cell of type.
int KindOfType(int type)
{
  switch (type)
  {
    case VTK_VERTEX:
    case VTK_POLY_VERTEX:
      return 0;
    case VTK_LINE:
    case VTK_POLY_LINE:
      return 1;
    case VTK_TRIANGLE_STRIP:
      return 3;
    default:
      return 2;
  }
}
}

vtkIdType FreshPointsOf(vtkIdType npts, const vtkIdType* pts)
{
  vtkIdType count = 0;
  for (vtkIdType p = 0; p < npts; ++p)
  {
    count += p > 0 && pts[p] == pts[p - 1] ? 0 : 1;
  }
  return count;
}

std::string CopyCellsWithFreshPoints(
  vtkPolyData* input, const std::vector<vtkIdType>& cells, vtkPolyData* output)
{
  // Without a cell map the input's cell ids run through its vertices, lines,
  // polygons and strips in this order. With one (cells inserted one by one
  // into the poly data) the ids are the map's, in any order of kinds; the
  // map is only read, never built here.
  const bool mapped = !input->NeedToBuildCells();
  std::array<vtkCellArray*, 4> kinds = { input->GetVerts(), input->GetLines(), input->GetPolys(),
    input->GetStrips() };
  std::array<vtkIdType, 5> firstId{};
  for (std::size_t k = 0; k < kinds.size(); ++k)
  {
    firstId[k + 1] = firstId[k] + (kinds[k] ? kinds[k]->GetNumberOfCells() : 0);
  }
  const vtkIdType numInCells = mapped ? input->GetNumberOfCells() : firstId[4];
  vtkPoints* inPoints = input->GetPoints();
  const vtkIdType numInPoints = inPoints ? inPoints->GetNumberOfPoints() : 0;
  const std::string shortData = ShortArrayMessage(input->GetPointData(), numInPoints, "points");
  if (!shortData.empty())
  {
    return shortData;
  }

  // A cell's type (with a cell map), kind and points.
  auto cellAt = [&](vtkIdType cell, int& type, int& kind, vtkIdType& npts, const vtkIdType*& pts) {
    if (mapped)
    {
      type = input->GetCellPoints(cell, npts, pts);
      kind = KindOfType(type);
      return;
    }
    kind = 0;
    while (cell >= firstId[kind + 1])
    {
      ++kind;
    }
    kinds[kind]->GetCellAtId(cell - firstId[kind], npts, pts);
    type = VTK_EMPTY_CELL; // used only with a cell map
  };

  // First pass: check the cells, count their points and see whether their
  // kinds come in the poly data's order.
  vtkIdType total = 0;
  bool inKindOrder = true;
  int lastKind = 0;
  for (const vtkIdType cell : cells)
  {
    if (cell < 0 || cell >= numInCells)
    {
      return "Cell " + std::to_string(cell) + " is not one of the input's " +
        std::to_string(numInCells) + " cells.";
    }
    int type = 0, kind = 0;
    vtkIdType npts = 0;
    const vtkIdType* pts = nullptr;
    cellAt(cell, type, kind, npts, pts);
    if (mapped && type == VTK_EMPTY_CELL)
    {
      return "Cell " + std::to_string(cell) + " of the input is a deleted cell.";
    }
    for (vtkIdType p = 0; p < npts; ++p)
    {
      if (pts[p] < 0 || pts[p] >= numInPoints)
      {
        return "Cell " + std::to_string(cell) + " refers to point " + std::to_string(pts[p]) +
          " of the input's " + std::to_string(numInPoints) + " points.";
      }
    }
    inKindOrder = inKindOrder && kind >= lastKind;
    lastKind = kind;
    total += FreshPointsOf(npts, pts);
  }

  vtkNew<vtkIdList> from;
  vtkNew<vtkIdList> to;
  from->SetNumberOfIds(total);
  to->SetNumberOfIds(total);
  std::array<vtkNew<vtkCellArray>, 4> outCells;
  output->SetPoints(nullptr);
  if (inKindOrder)
  {
    output->SetVerts(outCells[0]);
    output->SetLines(outCells[1]);
    output->SetPolys(outCells[2]);
    output->SetStrips(outCells[3]);
  }
  else
  {
    // Kinds out of order: the output keeps the order through a cell map.
    output->AllocateEstimate(static_cast<vtkIdType>(cells.size()), 1);
  }
  std::vector<vtkIdType> fresh;
  vtkIdType next = 0;
  for (const vtkIdType cell : cells)
  {
    int type = 0, kind = 0;
    vtkIdType npts = 0;
    const vtkIdType* pts = nullptr;
    cellAt(cell, type, kind, npts, pts);
    fresh.resize(static_cast<std::size_t>(npts));
    for (vtkIdType p = 0; p < npts; ++p)
    {
      if (p > 0 && pts[p] == pts[p - 1])
      {
        fresh[static_cast<std::size_t>(p)] = fresh[static_cast<std::size_t>(p - 1)];
        continue;
      }
      from->SetId(next, pts[p]);
      to->SetId(next, next);
      fresh[static_cast<std::size_t>(p)] = next++;
    }
    if (inKindOrder)
    {
      outCells[kind]->InsertNextCell(npts, fresh.data());
    }
    else
    {
      output->InsertNextCell(type, static_cast<int>(npts), fresh.data());
    }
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
  vtkPointData* outPointData = output->GetPointData();
  outPointData->CopyAllocate(input->GetPointData(), total);
  outPointData->CopyData(input->GetPointData(), from, to);
  return std::string();
}
}
