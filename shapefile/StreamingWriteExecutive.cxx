#include "StreamingWriteExecutive.h"

#include "vtkInformation.h"
#include "vtkObjectFactory.h"

vtkStandardNewMacro(StreamingWriteExecutive);

vtkTypeBool StreamingWriteExecutive::ProcessRequest(
  vtkInformation* request, vtkInformationVector** inInfo, vtkInformationVector* outInfo)
{
  const vtkTypeBool result = this->Superclass::ProcessRequest(request, inInfo, outInfo);
  if (!result && request->Has(REQUEST_DATA()))
  {
    // The piece failed upstream (or in the writer): no further pieces.
    this->ContinueExecuting = 0;
    request->Remove(CONTINUE_EXECUTING());
  }
  return result;
}
