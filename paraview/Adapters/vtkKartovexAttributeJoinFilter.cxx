#include "vtkKartovexAttributeJoinFilter.h"

#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkObjectFactory.h"
#include "vtkStreamingDemandDrivenPipeline.h"

vtkStandardNewMacro(vtkKartovexAttributeJoinFilter);

vtkKartovexAttributeJoinFilter::vtkKartovexAttributeJoinFilter()
  : JoinType(vtkAttributeJoin::InnerJoin)
{
  this->SetJoinTypeToInner();
}

void vtkKartovexAttributeJoinFilter::SetJoinType(int joinType)
{
  if (joinType == this->JoinType ||
    (joinType != vtkAttributeJoin::InnerJoin && joinType != vtkAttributeJoin::OuterJoin))
  {
    return;
  }
  this->JoinType = joinType;
  if (joinType == vtkAttributeJoin::InnerJoin)
  {
    this->SetJoinTypeToInner();
  }
  else
  {
    this->SetJoinTypeToOuter();
  }
  this->Modified();
}

int vtkKartovexAttributeJoinFilter::RequestUpdateExtent(
  vtkInformation* request, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  if (!this->Superclass::RequestUpdateExtent(request, inputVector, outputVector))
  {
    return 0;
  }
  if (vtkInformation* secondary = inputVector[1]->GetInformationObject(0))
  {
    secondary->Set(vtkStreamingDemandDrivenPipeline::UPDATE_PIECE_NUMBER(), 0);
    secondary->Set(vtkStreamingDemandDrivenPipeline::UPDATE_NUMBER_OF_PIECES(), 1);
    secondary->Set(vtkStreamingDemandDrivenPipeline::UPDATE_NUMBER_OF_GHOST_LEVELS(), 0);
  }
  return 1;
}

void vtkKartovexAttributeJoinFilter::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "JoinType: " << this->JoinType << "\n";
}
