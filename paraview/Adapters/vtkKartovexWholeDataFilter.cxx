/*
 * Runs operations that need the whole data set at once, which separate pieces cannot give: a hull,
 * duplicate cell removal or topology reconstruction. RequestData wraps the local input as poly
 * data, gathers all pieces, and lets rank 0 alone run the chosen filter on the result. The other
 * ranks return an empty output, so the result exists once in a parallel run.
 */
#include "vtkKartovexWholeDataFilter.h"

#include "vtkAlgorithm.h"
#include "vtkHull2D.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkMultiProcessController.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPointData.h"
#include "vtkPointSet.h"
#include "vtkPolyData.h"
#include "vtkRemoveDuplicateCells.h"
#include "vtkSmartPointer.h"
#include "vtkTopologyReconstruction.h"

#include "InnerFilterRun.h"
#include "PolyDataPieceGather.h"

vtkStandardNewMacro(vtkKartovexWholeDataFilter);

int vtkKartovexWholeDataFilter::FillInputPortInformation(int, vtkInformation* info)
{
  // The hull takes any point set; the other two need poly data cells.
  info->Set(vtkAlgorithm::INPUT_REQUIRED_DATA_TYPE(), "vtkPointSet");
  return 1;
}

int vtkKartovexWholeDataFilter::RequestData(
  vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  vtkPointSet* input = vtkPointSet::GetData(inputVector[0], 0);
  vtkPolyData* output = vtkPolyData::GetData(outputVector, 0);

  // A point set that is not poly data gives the hull its points only.
  vtkNew<vtkPolyData> piece;
  // Poly data keeps its cells, which duplicate removal and reconstruction work on; for other point
  // sets just points and point data go along.
  if (auto* polyData = vtkPolyData::SafeDownCast(input))
  {
    piece->ShallowCopy(polyData);
  }
  else if (input)
  {
    piece->SetPoints(input->GetPoints());
    piece->GetPointData()->ShallowCopy(input->GetPointData());
  }
  // Collective: every rank sends its piece, also an empty one.
  vtkSmartPointer<vtkPolyData> whole = kartovex::paraview::GatherPolyDataPieces(piece);
  vtkMultiProcessController* controller = vtkMultiProcessController::GetGlobalController();
  // Placed after the gather so that these ranks have taken part in it. Without a controller, or
  // with one process, the work goes on here.
  if (controller && controller->GetNumberOfProcesses() > 1 && controller->GetLocalProcessId() != 0)
  {
    output->Initialize();
    return 1;
  }

  vtkSmartPointer<vtkAlgorithm> filter;
  // An Operation value that matches neither case runs the hull.
  switch (this->Operation)
  {
    case RemoveDuplicateCells:
      filter = vtkSmartPointer<vtkRemoveDuplicateCells>::New();
      break;
    case TopologyReconstruction:
      filter = vtkSmartPointer<vtkTopologyReconstruction>::New();
      break;
    default:
      filter = vtkSmartPointer<vtkHull2D>::New();
  }
  filter->SetInputDataObject(0, whole);
  if (!kartovex::paraview::UpdateReportingFailure(filter))
  {
    vtkErrorMacro(<< filter->GetClassName() << " failed on the whole input.");
    return 0;
  }
  // Shares the inner filter's arrays, which stay alive by reference counting after the filter is
  // gone.
  output->ShallowCopy(vtkPolyData::SafeDownCast(filter->GetOutputDataObject(0)));
  return 1;
}

void vtkKartovexWholeDataFilter::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "Operation: " << this->Operation << "\n";
}
