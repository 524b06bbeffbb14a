/*
 * Runs a filter while an observer turns any error event into a boolean result.
 */
#include "InnerFilterRun.h"

#include "vtkAlgorithm.h"
#include "vtkCallbackCommand.h"
#include "vtkCommand.h"
#include "vtkNew.h"

namespace kartovex::paraview
{
bool UpdateReportingFailure(vtkAlgorithm* filter)
{
  bool failed = false;
  vtkNew<vtkCallbackCommand> onError;
  onError->SetClientData(&failed);
  onError->SetCallback(
    [](vtkObject*, unsigned long, void* flag, void*) { *static_cast<bool*>(flag) = true; });
  const unsigned long tag = filter->AddObserver(vtkCommand::ErrorEvent, onError);
  filter->Update();
  // The observer points at the local flag, so it must go before this function returns.
  filter->RemoveObserver(tag);
  return !failed;
}
}
