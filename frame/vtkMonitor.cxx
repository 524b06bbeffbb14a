/*
 * Follows VTK objects through observers and reports their runs on standard output. Each
 * AddInstance call makes a WatchRecord, and the callbacks receive that record as client data:
 * start begins the timer, progress redraws the bar, messages are collected, and end prints the
 * report. Records sit behind unique_ptr, so their addresses hold while the list grows, which the
 * callbacks depend on. The destructor detaches the observers before the records are freed.
 */
#include "vtkMonitor.h"

#include "vtkAlgorithm.h"
#include "vtkCallbackCommand.h"
#include "vtkCommand.h"
#include "vtkDataObject.h"
#include "vtkDataSet.h"
#include "vtkObjectFactory.h"
#include "vtkSmartPointer.h"
#include "vtkTimerLog.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

vtkStandardNewMacro(vtkMonitor);

namespace
{
const size_t MaximumLabelLength = 80;

// One AddInstance call: the watched object and what was seen of it.
struct WatchRecord
{
  vtkObject* Object = nullptr; // not registered; cleared when it is deleted
  std::string Label;
  int BarLength = 22; // two brackets around 20 cells
  vtkSmartPointer<vtkTimerLog> Timer = vtkSmartPointer<vtkTimerLog>::New();
  // Each distinct text is kept once, gathered over the life of the watch rather than per run.
  std::vector<std::string> Errors;
  std::vector<std::string> Warnings;
  std::vector<vtkSmartPointer<vtkCallbackCommand>> Commands; // handlers and tests


  // The observer carries a raw pointer to this record, so the record must not be freed before
  // Detach has run or the object has gone. The command is kept because Detach needs it to remove
  // exactly this observer.
  void Observe(unsigned long event, void (*f)(vtkObject*, unsigned long, void*, void*))
  {
    auto command = vtkSmartPointer<vtkCallbackCommand>::New();
    command->SetCallback(f);
    command->SetClientData(this);
    this->Object->AddObserver(event, command);
    this->Commands.push_back(command);
  }

  void Detach()
  {
    // Null means the object was deleted earlier and took its observers with it, so there is
    // nothing left to remove.
    if (this->Object)
    {
      for (auto& command : this->Commands)
      {
        this->Object->RemoveObserver(command);
      }
      this->Object = nullptr;
    }
  }

  void PrintLabel() const
  {
    if (!this->Label.empty())
    {
      std::cout << this->Label << ":";
    }
    else
    {
      std::cout << "(" << (this->Object ? this->Object->GetClassName() : "") << ")"
                << ":";
    }
  }
};

WatchRecord* RecordOf(void* clientData)
{
  return static_cast<WatchRecord*>(clientData);
}

void OnStart(vtkObject*, unsigned long, void* clientData, void*)
{
  WatchRecord* record = RecordOf(clientData);
  record->PrintLabel();
  std::cout.flush();
  record->Timer->StartTimer();
}

void OnProgress(vtkObject* caller, unsigned long, void* clientData, void*)
{
  WatchRecord* record = RecordOf(clientData);
  vtkAlgorithm* algorithm = vtkAlgorithm::SafeDownCast(caller);
  if (!algorithm)
  {
    return;
  }
  const double progress = algorithm->GetProgress();
  const int cells = record->BarLength - 2;
  // Rounds down: with 20 cells and a progress of 0.375, 7 cells are filled and the figure shown is
  // 37%.
  const int filled = static_cast<int>(std::floor(cells * progress));
  // The carriage return goes back to the start of the line, so each redraw covers the last one. No
  // line break is written until OnEnd.
  std::cout << "\r";
  record->PrintLabel();
  std::cout << "[";
  for (int i = 0; i < cells; ++i)
  {
    std::cout << (i < filled ? '#' : ' ');
  }
  std::cout << "] ";
  if (progress >= 1.0)
  {
    std::cout << "done!";
  }
  else
  {
    std::cout << static_cast<int>(std::floor(100.0 * progress)) << "%";
  }
  std::cout.flush();
}

void OnMessage(vtkObject*, unsigned long eventId, void* clientData, void* callData)
{
  WatchRecord* record = RecordOf(clientData);
  // Error and warning events carry their message as a C string in callData; a null one counts as
  // an empty text.
  const std::string text = callData ? static_cast<const char*>(callData) : "";
  std::cout << text << "\n";
  std::vector<std::string>& seen =
    eventId == vtkCommand::ErrorEvent ? record->Errors : record->Warnings;
  // A repeated message is echoed each time but counted once.
  if (std::find(seen.begin(), seen.end(), text) == seen.end())
  {
    seen.push_back(text);
  }
  vtkTimerLog::MarkEvent(text.c_str());
}

void OnEnd(vtkObject* caller, unsigned long, void* clientData, void*)
{
  WatchRecord* record = RecordOf(clientData);
  record->Timer->StopTimer();
  std::cout << "\n";
  std::cout << "**** Process Time: " << record->Timer->GetElapsedTime() << "\n";
  std::cout << "**** Errors: " << record->Errors.size() << " "
            << "Warnings: " << record->Warnings.size() << "\n";
  vtkAlgorithm* algorithm = vtkAlgorithm::SafeDownCast(caller);
  // The port count is tested first because an algorithm without outputs, such as a writer, raises
  // an error when asked for port 0.
  if (algorithm && algorithm->GetNumberOfOutputPorts() > 0)
  {
    if (vtkDataSet* output = vtkDataSet::SafeDownCast(algorithm->GetOutputDataObject(0)))
    {
      std::cout << "**** NumberOfPoints: " << output->GetNumberOfPoints()
                << " NumberOfCells: " << output->GetNumberOfCells() << "\n";
    }
  }
  std::cout << "\n";
  std::cout.flush();
}

// The watched object is going away: forget it, so nothing touches it later.
void OnDelete(vtkObject*, unsigned long, void* clientData, void*)
{
  RecordOf(clientData)->Object = nullptr;
}
}

class vtkMonitor::vtkInternals
{
public:
  std::vector<std::unique_ptr<WatchRecord>> Records;
};

vtkMonitor::vtkMonitor()
  : Internals(new vtkInternals)
{
}

vtkMonitor::~vtkMonitor()
{
  // This must come before the delete below: a watched object may outlive the monitor, and its next
  // event would otherwise reach a freed record.
  for (auto& record : this->Internals->Records)
  {
    record->Detach();
  }
  delete this->Internals;
}

void vtkMonitor::AddInstance(vtkObject* obj)
{
  this->AddInstance(obj, nullptr);
}

void vtkMonitor::AddInstance(vtkObject* obj, const char* message)
{
  if (!obj)
  {
    return;
  }
  auto record = std::make_unique<WatchRecord>();
  record->Object = obj;
  if (message)
  {
    // A message of 100 characters keeps its first 80. An empty one leaves the label empty, and
    // PrintLabel then falls back to the class name.
    record->Label = std::string(message).substr(0, MaximumLabelLength);
  }
  record->Observe(vtkCommand::StartEvent, &OnStart);
  record->Observe(vtkCommand::EndEvent, &OnEnd);
  record->Observe(vtkCommand::ProgressEvent, &OnProgress);
  record->Observe(vtkCommand::WarningEvent, &OnMessage);
  record->Observe(vtkCommand::ErrorEvent, &OnMessage);
  record->Observe(vtkCommand::DeleteEvent, &OnDelete);
  this->Internals->Records.push_back(std::move(record));
}

void vtkMonitor::AddTest(
  vtkObject* obj, void (*f)(vtkObject* caller, unsigned long eventId, void* clientData, void* callData))
{
  if (!obj || !f)
  {
    return;
  }
  for (auto& record : this->Internals->Records)
  {
    if (record->Object == obj)
    {
      // VTK calls observers of equal priority in the order they were added, so f runs after OnEnd,
      // which AddInstance attached. An object must therefore be added before its test; for one
      // that is not watched, the loop finds nothing.
      record->Observe(vtkCommand::EndEvent, f);
    }
  }
}

vtkTimerLog* vtkMonitor::GetTimerLog(vtkObject* obj)
{
  for (auto& record : this->Internals->Records)
  {
    // Records of deleted objects hold a null Object, so without the test of obj a null argument
    // would match one of them.
    if (obj && record->Object == obj)
    {
      // The record keeps ownership of the timer, so the pointer is good only while the monitor
      // lives, unless the caller registers it.
      return record->Timer;
    }
  }
  return nullptr;
}

void vtkMonitor::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "Watched objects : " << this->Internals->Records.size() << "\n";
}

void vtkMonitor::CollectRevisions(ostream& os)
{
  os << "vtkMonitor $Revision: 2325 $\n";
}
