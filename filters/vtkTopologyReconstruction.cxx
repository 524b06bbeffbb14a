/*
 * Turns the line cells of a poly data into polygon cells, one per ring, over the same points.
 * RequestData copies the x and y of the points, hands each line with its cell id to an ArcNetwork,
 * and lets BuildRings fill three flat arrays: point ids, where each ring starts in them, and where
 * each face starts among the rings. The rings are then repacked as VTK offsets and connectivity,
 * with chains too short for a polygon left out, and each cell is given the number of its face.
 */
#include "vtkTopologyReconstruction.h"

#include "ArcNetworkRings.h"

#include "vtkCellArray.h"
#include "vtkCellArrayIterator.h"
#include "vtkCellData.h"
#include "vtkIdTypeArray.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkIntArray.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"

#include <iostream>
#include <vector>

vtkStandardNewMacro(vtkTopologyReconstruction);

vtkTopologyReconstruction::vtkTopologyReconstruction()
{
  // The macro's setter keeps its own copy of the text and frees the one before, so the field has
  // to start as null; the destructor frees the last copy through the same setter.
  this->SetRecordNumberArrayName("vtkRecordNumber");
}

vtkTopologyReconstruction::~vtkTopologyReconstruction()
{
  this->SetRecordNumberArrayName(nullptr);
}

void vtkTopologyReconstruction::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "RecordNumberArrayName: "
     << (this->RecordNumberArrayName ? this->RecordNumberArrayName : "(none)") << "\n";
}

int vtkTopologyReconstruction::RequestData(
  vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  vtkPolyData* input = vtkPolyData::GetData(inputVector[0], 0);
  vtkPolyData* output = vtkPolyData::GetData(outputVector, 0);
  if (!input || !output)
  {
    return 1;
  }
  vtkPoints* points = input->GetPoints();
  const vtkIdType pointCount = points ? points->GetNumberOfPoints() : 0;

  // x and y of every point, read once.
  std::vector<double> xy(2 * static_cast<std::size_t>(pointCount));
  for (vtkIdType i = 0; i < pointCount; ++i)
  {
    double p[3];
    points->GetPoint(i, p);
    xy[2 * i] = p[0];
    xy[2 * i + 1] = p[1];
  }

  // Vertex cells come first in the cell numbering, then the lines.
  kartovex::filters::ArcNetwork network(xy.data(), static_cast<std::size_t>(pointCount));
  vtkCellArray* lines = input->GetLines();
  if (lines && lines->GetNumberOfCells() > 0)
  {
    // With 2 vertex cells the first line is cell 2.
    vtkIdType cellId = input->GetNumberOfVerts();
    std::vector<std::int64_t> ids;
    auto cells = vtk::TakeSmartPointer(lines->NewIterator());
    for (cells->GoToFirstCell(); !cells->IsDoneWithTraversal(); cells->GoToNextCell(), ++cellId)
    {
      vtkIdType count;
      const vtkIdType* cellPoints;
      cells->GetCurrentCell(count, cellPoints);
      // The ids are copied because vtkIdType need not be the same type as std::int64_t.
      ids.assign(cellPoints, cellPoints + count);
      network.AddArc(cellId, ids.data(), ids.size());
    }
  }

  std::vector<std::int64_t> ringPoints;
  std::vector<std::size_t> ringStarts;
  std::vector<std::size_t> faceStarts;
  const std::size_t notSimple = network.BuildRings(ringPoints, ringStarts, faceStarts, std::cout,
    [this](double fraction) { this->UpdateProgress(fraction); },
    static_cast<std::size_t>(input->GetNumberOfCells()));
  std::cout.flush();

  // A polygon needs three points: an open chain of two (a lone two-point
  // line) bounds nothing and would make poly data that VTK rejects. Such a
  // chain is a face of its own, without holes.
  vtkNew<vtkIdTypeArray> offsets;
  vtkNew<vtkIdTypeArray> connectivity;
  vtkNew<vtkIntArray> faceNumbers;
  offsets->Allocate(static_cast<vtkIdType>(ringStarts.size()));
  connectivity->Allocate(static_cast<vtkIdType>(ringPoints.size()));
  faceNumbers->Allocate(static_cast<vtkIdType>(ringStarts.size()));
  offsets->InsertNextValue(0);
  vtkIdType dropped = 0;
  int face = 0;
  // Comparing f + 1 with the size copes with an empty faceStarts, where size() - 1 would wrap
  // round.
  for (std::size_t f = 0; f + 1 < faceStarts.size(); ++f)
  {
    const std::size_t outer = faceStarts[f];
    if (ringStarts[outer + 1] - ringStarts[outer] < 3)
    {
      ++dropped;
      continue;
    }
    for (std::size_t r = outer; r < faceStarts[f + 1]; ++r)
    {
      for (std::size_t i = ringStarts[r]; i < ringStarts[r + 1]; ++i)
      {
        connectivity->InsertNextValue(static_cast<vtkIdType>(ringPoints[i]));
      }
      // Counted from connectivity, not taken from ringStarts, since dropped chains leave gaps:
      // ringStarts 0, 4, 6, 9 with one ring per face drops the middle chain and gives offsets 0,
      // 4, 7 and face numbers 0, 1.
      offsets->InsertNextValue(connectivity->GetNumberOfValues());
      faceNumbers->InsertNextValue(face);
    }
    ++face;
  }
  if (notSimple > 0)
  {
    vtkWarningMacro(<< notSimple << (notSimple == 1 ? " ring" : " rings")
                    << " that cross or touch themselves left out: they bound no valid polygon");
  }
  if (dropped > 0)
  {
    vtkWarningMacro(<< dropped << (dropped == 1 ? " open chain" : " open chains")
                    << " of fewer than three points left out: they bound no polygon");
  }
  vtkNew<vtkCellArray> polys;
  polys->SetData(offsets, connectivity);

  output->Initialize();
  output->SetPoints(points);
  output->SetPolys(polys);
  if (this->RecordNumberArrayName && *this->RecordNumberArrayName)
  {
    // The output holds polygons only, so value k belongs to cell k.
    faceNumbers->SetName(this->RecordNumberArrayName);
    output->GetCellData()->AddArray(faceNumbers);
  }
  return 1;
}
