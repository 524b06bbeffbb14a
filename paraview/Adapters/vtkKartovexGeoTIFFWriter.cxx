/*
 * Changes two pipeline passes of the superclass: the extent request asks for the full image on
 * every rank, and the data pass then lets only one process reach the superclass's writing code.
 */
#include "vtkKartovexGeoTIFFWriter.h"

#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkMultiProcessController.h"
#include "vtkObjectFactory.h"
#include "vtkStreamingDemandDrivenPipeline.h"

vtkStandardNewMacro(vtkKartovexGeoTIFFWriter);

int vtkKartovexGeoTIFFWriter::RequestUpdateExtent(
  vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector*)
{
  vtkInformation* inInfo = inputVector[0]->GetInformationObject(0);
  if (inInfo && inInfo->Has(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT()))
  {
    int whole[6];
    inInfo->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), whole);
    inInfo->Set(vtkStreamingDemandDrivenPipeline::UPDATE_EXTENT(), whole, 6);
    // A piece request left in place would ask for a share of the image alongside the full extent
    // set above.
    inInfo->Remove(vtkStreamingDemandDrivenPipeline::UPDATE_PIECE_NUMBER());
    inInfo->Remove(vtkStreamingDemandDrivenPipeline::UPDATE_NUMBER_OF_PIECES());
  }
  return 1;
}

int vtkKartovexGeoTIFFWriter::RequestData(
  vtkInformation* request, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  vtkMultiProcessController* controller = vtkMultiProcessController::GetGlobalController();
  // Without a controller, the process counts as the writing one. The other ranks report success,
  // so skipping the write is no error there.
  if (controller && controller->GetLocalProcessId() > 0)
  {
    // Rank 0 writes the file.
    return 1;
  }
  return this->Superclass::RequestData(request, inputVector, outputVector);
}
