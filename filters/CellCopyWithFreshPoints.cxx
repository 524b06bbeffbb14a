#include "CellCopyWithFreshPoints.h"

#include "PolyDataCellWalk.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkCellType.h"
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
  PolyDataCellWalk walk(input);
  const vtkIdType numInCells = walk.GetNumberOfCells();
  vtkPoints* inPoints = input->GetPoints();
  const vtkIdType numInPoints = inPoints ? inPoints->GetNumberOfPoints() : 0;
  const std::string shortData = ShortArrayMessage(input->GetPointData(), numInPoints, "points");
  if (!shortData.empty())
  {
    return shortData;
  }

  // First pass: check the cells, count their points, and see whether plain
  // cell arrays can hold them: kinds in the poly data's order, and each type
  // the one its array and size imply.
  vtkIdType total = 0;
  bool plainArrays = true;
  int lastArray = 0;
  std::array<vtkIdType, 4> arrayCells{};
  std::array<vtkIdType, 4> arrayPoints{};
  for (const vtkIdType cell : cells)
  {
    if (cell < 0 || cell >= numInCells)
    {
      return "Cell " + std::to_string(cell) + " is not one of the input's " +
        std::to_string(numInCells) + " cells.";
    }
    vtkIdType npts = 0;
    const vtkIdType* pts = nullptr;
    PolyCellArray array;
    int type = 0;
    walk.GetCell(cell, npts, pts, array, type);
    if (walk.IsMapped() && type == VTK_EMPTY_CELL)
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
    const int a = static_cast<int>(array);
    plainArrays = plainArrays && a >= lastArray && (!walk.IsMapped() || type == ImpliedCellType(array, npts));
    lastArray = a;
    ++arrayCells[a];
    arrayPoints[a] += npts;
    total += FreshPointsOf(npts, pts);
  }

  vtkNew<vtkIdList> from;
  vtkNew<vtkIdList> to;
  from->SetNumberOfIds(total);
  to->SetNumberOfIds(total);
  std::array<vtkNew<vtkCellArray>, 4> outCells;
  output->SetPoints(nullptr);
  if (plainArrays)
  {
    for (int a = 0; a < 4; ++a)
    {
      outCells[a]->AllocateExact(arrayCells[a], arrayPoints[a]);
    }
    output->SetVerts(outCells[0]);
    output->SetLines(outCells[1]);
    output->SetPolys(outCells[2]);
    output->SetStrips(outCells[3]);
  }
  else
  {
    // Types of their own or kinds out of order: the output's cell map keeps
    // both.
    output->AllocateExact(arrayCells[0], arrayPoints[0], arrayCells[1], arrayPoints[1],
      arrayCells[2], arrayPoints[2], arrayCells[3], arrayPoints[3]);
  }
  std::vector<vtkIdType> fresh;
  vtkIdType next = 0;
  for (const vtkIdType cell : cells)
  {
    vtkIdType npts = 0;
    const vtkIdType* pts = nullptr;
    PolyCellArray array;
    int type = 0;
    walk.GetCell(cell, npts, pts, array, type);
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
    if (plainArrays)
    {
      outCells[static_cast<int>(array)]->InsertNextCell(npts, fresh.data());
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

std::string CopyKeptCellsWithRows(
  vtkPolyData* input, const std::vector<unsigned char>& keep, vtkPolyData* output)
{
  // A deleted cell (of a poly data with a cell map) is no cell to keep.
  PolyDataCellWalk walk(input);
  std::vector<vtkIdType> cells;
  for (std::size_t i = 0; i < keep.size(); ++i)
  {
    if (keep[i])
    {
      const vtkIdType cell = static_cast<vtkIdType>(i);
      if (walk.IsMapped() && cell < walk.GetNumberOfCells())
      {
        vtkIdType npts;
        const vtkIdType* pts;
        PolyCellArray array;
        int type;
        walk.GetCell(cell, npts, pts, array, type);
        if (type == VTK_EMPTY_CELL)
        {
          continue;
        }
      }
      cells.push_back(cell);
    }
  }
  vtkCellData* inCD = input->GetCellData();
  std::string problem =
    ShortArrayMessage(inCD, static_cast<vtkIdType>(keep.size()), "cells");
  if (problem.empty())
  {
    problem = CopyCellsWithFreshPoints(input, cells, output);
  }
  if (!problem.empty())
  {
    return problem;
  }
  CopyRows(inCD, cells, output->GetCellData());
  output->Squeeze();
  return std::string();
}

void CopyRows(vtkDataSetAttributes* source, const std::vector<vtkIdType>& rows,
  vtkDataSetAttributes* target)
{
  const vtkIdType count = static_cast<vtkIdType>(rows.size());
  vtkNew<vtkIdList> from;
  vtkNew<vtkIdList> to;
  from->SetNumberOfIds(count);
  to->SetNumberOfIds(count);
  for (vtkIdType k = 0; k < count; ++k)
  {
    from->SetId(k, rows[static_cast<std::size_t>(k)]);
    to->SetId(k, k);
  }
  target->CopyAllocate(source, count);
  target->CopyData(source, from, to);
}
}
