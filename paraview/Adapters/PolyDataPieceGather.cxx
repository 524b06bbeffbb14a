/*
 * Exchanges the ranks' poly data pieces and appends those that have cells, giving each rank the
 * same whole.
 */
#include "PolyDataPieceGather.h"

#include "vtkAppendPolyData.h"
#include "vtkDataObject.h"
#include "vtkMultiProcessController.h"
#include "vtkNew.h"
#include "vtkPolyData.h"

#include <vector>

namespace kartovex::paraview
{
vtkSmartPointer<vtkPolyData> GatherPolyDataPieces(vtkPolyData* piece)
{
  vtkNew<vtkPolyData> local;
  if (piece)
  {
    // A null piece stays an empty poly data, so this rank still takes part in the gather below.
    local->ShallowCopy(piece);
  }
  vtkMultiProcessController* controller = vtkMultiProcessController::GetGlobalController();
  if (!controller || controller->GetNumberOfProcesses() < 2)
  {
    return local.GetPointer();
  }
  std::vector<vtkSmartPointer<vtkDataObject>> pieces;
  controller->AllGather(local, pieces);
  vtkNew<vtkAppendPolyData> append;
  for (const auto& received : pieces)
  {
    auto* polyData = vtkPolyData::SafeDownCast(received);
    if (polyData && polyData->GetNumberOfCells() > 0)
    {
      append->AddInputData(polyData);
    }
  }
  // No rank has cells, so there is nothing to append and the rank's own piece is returned.
  if (append->GetNumberOfInputConnections(0) == 0)
  {
    return local.GetPointer();
  }
  append->Update();
  vtkSmartPointer<vtkPolyData> whole = append->GetOutput();
  return whole;
}
}
