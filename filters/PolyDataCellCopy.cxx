/*
 * Copies the flagged cells in two passes over one PolyDataCellWalk: the first counts cells,
 * connectivity entries and points, the second writes into structures sized from those counts.
 * Input point ids are replaced by a running output id, so a point used by two kept cells is
 * written twice. The flags must not change between the passes, since points are written by index
 * into an array of fixed size.
 */
#include "PolyDataCellCopy.h"

#include "CellCopyWithFreshPoints.h"
#include "PolyDataCellWalk.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"

#include <array>

namespace kartovex
{
void CopyCellsWithOwnPoints(
  vtkPolyData* input, const std::vector<unsigned char>& keep, vtkPolyData* output)
{
  PolyDataCellWalk walk(input);
  const vtkIdType cells = walk.GetNumberOfCells();
  std::array<vtkIdType, 4> arrayCells{};
  std::array<vtkIdType, 4> arrayPoints{};
  vtkIdType keptCells = 0;
  vtkIdType keptPoints = 0;
  for (vtkIdType i = 0; i < cells; ++i)
  {
    if (keep[static_cast<std::size_t>(i)])
    {
      vtkIdType npts;
      const vtkIdType* pts;
      PolyCellArray array;
      walk.GetCell(i, npts, pts, array);
      ++arrayCells[static_cast<int>(array)];
      // Connectivity takes every entry, repeats included, while a run of one id needs one point:
      // ids 5 5 7 add three entries here but fill two points below.
      arrayPoints[static_cast<int>(array)] += npts;
      ++keptCells;
      keptPoints += FreshPointsOf(npts, pts);
    }
  }

  vtkPoints* inPoints = input->GetPoints();
  vtkNew<vtkPoints> outPoints;
  if (inPoints)
  {
    // Without this, double coordinates would be narrowed to the float type vtkPoints starts with.
    outPoints->SetDataType(inPoints->GetDataType());
  }
  outPoints->SetNumberOfPoints(keptPoints);
  vtkPointData* inPD = input->GetPointData();
  vtkPointData* outPD = output->GetPointData();
  vtkCellData* inCD = input->GetCellData();
  vtkCellData* outCD = output->GetCellData();
  outPD->CopyAllocate(inPD, keptPoints);
  outCD->CopyAllocate(inCD, keptCells);
  std::array<vtkNew<vtkCellArray>, 4> outCells;
  for (int a = 0; a < 4; ++a)
  {
    outCells[a]->AllocateExact(arrayCells[a], arrayPoints[a]);
  }

  // Cell ids run through the arrays in the same order in input and output,
  // so the k-th kept cell is output cell k.
  vtkIdType kc = 0;
  vtkIdType kp = 0;
  for (vtkIdType i = 0; i < cells; ++i)
  {
    if (!keep[static_cast<std::size_t>(i)])
    {
      continue;
    }
    vtkIdType npts;
    const vtkIdType* pts;
    PolyCellArray array;
    walk.GetCell(i, npts, pts, array);
    vtkCellArray* target = outCells[static_cast<int>(array)];
    target->InsertNextCell(static_cast<int>(npts));
    for (vtkIdType k = 0; k < npts; ++k)
    {
      // Only neighbours are compared: 5 5 7 becomes 0 0 1 in the first kept cell, while a ring 5 6
      // 7 5 gets a separate fourth point for its closing id.
      if (k > 0 && pts[k] == pts[k - 1])
      {
        target->InsertCellPoint(kp - 1); // a run of one id keeps one point
        continue;
      }
      outPoints->SetPoint(kp, inPoints->GetPoint(pts[k]));
      outPD->CopyData(inPD, pts[k], kp);
      target->InsertCellPoint(kp);
      ++kp;
    }
    outCD->CopyData(inCD, i, kc);
    ++kc;
  }
  output->SetPoints(outPoints);
  output->SetVerts(outCells[0]);
  output->SetLines(outCells[1]);
  output->SetPolys(outCells[2]);
  output->SetStrips(outCells[3]);
  output->Squeeze();
}
}
