#include "vtkKartovexSpatialRelationFilter.h"

#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkObjectFactory.h"
#include "vtkPolyData.h"
#include "vtkStreamingDemandDrivenPipeline.h"

vtkStandardNewMacro(vtkKartovexSpatialRelationFilter);

vtkKartovexSpatialRelationFilter::vtkKartovexSpatialRelationFilter()
{
  this->SetOperator(2);
}

int vtkKartovexSpatialRelationFilter::RequestData(
  vtkInformation* request, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  vtkPolyData* input = vtkPolyData::GetData(inputVector[0], 0);
  if (!input || input->GetNumberOfCells() == 0)
  {
    // Nothing to filter in this piece.
    vtkPolyData::GetData(outputVector, 0)->Initialize();
    return 1;
  }
  return this->Superclass::RequestData(request, inputVector, outputVector);
}

int vtkKartovexSpatialRelationFilter::RequestUpdateExtent(
  vtkInformation* request, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  if (!this->Superclass::RequestUpdateExtent(request, inputVector, outputVector))
  {
    return 0;
  }
  // The mask whole, whatever piece of the input is asked for.
  if (vtkInformation* mask = inputVector[1]->GetInformationObject(0))
  {
    mask->Set(vtkStreamingDemandDrivenPipeline::UPDATE_PIECE_NUMBER(), 0);
    mask->Set(vtkStreamingDemandDrivenPipeline::UPDATE_NUMBER_OF_PIECES(), 1);
    mask->Set(vtkStreamingDemandDrivenPipeline::UPDATE_NUMBER_OF_GHOST_LEVELS(), 0);
  }
  return 1;
}

void vtkKartovexSpatialRelationFilter::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "Relation: " << this->GetRelation() << "\n";
}
