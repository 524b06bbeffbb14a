// Collects the error and warning messages a VTK object raises, keeping only
// the part after "): " (the message itself), so tests can compare them.
#ifndef test_coordinate_system_messages_h
#define test_coordinate_system_messages_h

#include "vtkCommand.h"
#include "vtkObject.h"

#include <string>
#include <vector>

class MessageCollector : public vtkCommand
{
public:
  static MessageCollector* New() { return new MessageCollector; }

  void Watch(vtkObject* obj)
  {
    obj->AddObserver(vtkCommand::ErrorEvent, this);
    obj->AddObserver(vtkCommand::WarningEvent, this);
  }

  void Execute(vtkObject*, unsigned long eventId, void* callData) override
  {
    std::string text = callData ? static_cast<const char*>(callData) : "";
    const auto at = text.find("): ");
    if (at != std::string::npos)
    {
      text = text.substr(at + 3);
    }
    while (!text.empty() && text.back() == '\n')
    {
      text.pop_back();
    }
    (eventId == vtkCommand::ErrorEvent ? this->Errors : this->Warnings).push_back(text);
  }

  void Clear()
  {
    this->Errors.clear();
    this->Warnings.clear();
  }

  std::vector<std::string> Errors;
  std::vector<std::string> Warnings;
};

#endif
