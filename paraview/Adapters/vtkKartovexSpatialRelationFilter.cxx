/*
 * Runs a separate vtkSpatialFilter on this rank's piece of the input against the mask gathered
 * from all ranks. The settings made on this object are copied to that inner filter, so a setting
 * that should take effect has to be handed over in RequestData.
 */
#include "vtkKartovexSpatialRelationFilter.h"

#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"

#include "InnerFilterRun.h"
#include "PolyDataPieceGather.h"

vtkStandardNewMacro(vtkKartovexSpatialRelationFilter);

vtkKartovexSpatialRelationFilter::vtkKartovexSpatialRelationFilter()
{
  // Relation is stored as the superclass's operator, so this makes 2, intersects, the default.
  this->SetOperator(2);
}

int vtkKartovexSpatialRelationFilter::RequestData(
  vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  vtkPolyData* input = vtkPolyData::GetData(inputVector[0], 0);
  vtkPolyData* output = vtkPolyData::GetData(outputVector, 0);
  // Collective: every rank gathers, also one with nothing to filter.
  vtkSmartPointer<vtkPolyData> mask =
    kartovex::paraview::GatherPolyDataPieces(vtkPolyData::GetData(inputVector[1], 0));
  // Tested only after the gather: a rank that returned earlier would leave the others waiting in
  // the collective call.
  if (!input || input->GetNumberOfCells() == 0)
  {
    output->Initialize();
    return 1;
  }
  vtkNew<vtkSpatialFilter> filter;
  // Values other than 4 and 5, the default 2 among them, test for intersection.
  switch (this->GetRelation())
  {
    case 5:
      filter->SetFilterTypeToWithin();
      break;
    case 4:
      filter->SetFilterTypeToCrosses();
      break;
    default:
      filter->SetFilterTypeToIntersects();
  }
  filter->SetInsideOut(this->InsideOut);
  filter->SetBuffer(this->Buffer);
  filter->SetMaskIndex(this->MaskIndex);
  vtkNew<vtkPolyData> copy;
  // Shares the arrays with the input but gives the inner filter a data object of its own.
  copy->ShallowCopy(input);
  filter->SetInputData(0, copy);
  filter->SetInputData(1, mask);
  if (!kartovex::paraview::UpdateReportingFailure(filter))
  {
    vtkErrorMacro(<< "The spatial filter failed.");
    return 0;
  }
  // The filter hands on the kept records as just those records (plain record
  // numbers), as the tool's commands write them.
  output->ShallowCopy(filter->GetOutput());
  return 1;
}

void vtkKartovexSpatialRelationFilter::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "Relation: " << this->GetRelation() << "\n";
}
