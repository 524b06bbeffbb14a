#include "kartovex_messages.h"

#include "vtkCallbackCommand.h"
#include "vtkCommand.h"
#include "vtkObjectFactory.h"
#include "vtkOutputWindow.h"

#include "vtkLogger.h"

#include <cstring>
#include <iostream>

namespace
{
// Sends what reaches the output window to a Messages object instead of the
// console, so that unwatched objects are reported like watched ones.
class vtkKartovexToolOutputWindow : public vtkOutputWindow
{
public:
  static vtkKartovexToolOutputWindow* New();
  vtkTypeMacro(vtkKartovexToolOutputWindow, vtkOutputWindow);

  kartovex::Messages* Target = nullptr;

  void DisplayErrorText(const char* text) override
  {
    // The executive's echo of a failed request adds nothing to the
    // algorithm's own message.
    if (this->Target && !std::strstr(text, "returned failure for request"))
    {
      this->Target->Error(kartovex::Messages::MessageText(text));
    }
  }
  void DisplayWarningText(const char* text) override
  {
    if (this->Target)
    {
      this->Target->Warning(kartovex::Messages::MessageText(text));
    }
  }
  void DisplayGenericWarningText(const char* text) override { this->DisplayWarningText(text); }
  void DisplayText(const char*) override {}
  void DisplayDebugText(const char*) override {}

protected:
  vtkKartovexToolOutputWindow() = default;
  ~vtkKartovexToolOutputWindow() override = default;
};
vtkStandardNewMacro(vtkKartovexToolOutputWindow);

// Line ends inside a message become blanks: one message, one line.
std::string OneLine(std::string text)
{
  for (char& c : text)
  {
    if (c == '\n' || c == '\r')
    {
      c = ' ';
    }
  }
  return text;
}
}

namespace kartovex
{
Messages::Messages()
{
  this->Observer->SetClientData(this);
  this->Observer->SetCallback(&Messages::OnEvent);
  this->Previous = vtkOutputWindow::GetInstance();
  vtkNew<vtkKartovexToolOutputWindow> window;
  window->Target = this;
  vtkOutputWindow::SetInstance(window);
  // VTK also logs errors to standard error through its logger: once is enough.
  vtkLogger::SetStderrVerbosity(vtkLogger::VERBOSITY_OFF);
}

Messages::~Messages()
{
  vtkOutputWindow::SetInstance(this->Previous);
}

void Messages::Watch(vtkObject* obj)
{
  obj->AddObserver(vtkCommand::ErrorEvent, this->Observer);
  obj->AddObserver(vtkCommand::WarningEvent, this->Observer);
}

void Messages::Error(const std::string& text)
{
  this->Errors.push_back(text);
  std::cerr << "kartovex: " << OneLine(text) << std::endl;
}

void Messages::Warning(const std::string& text)
{
  std::cerr << "kartovex: warning: " << OneLine(text) << std::endl;
}

std::string Messages::MessageText(const char* formatted)
{
  std::string text = formatted ? formatted : "";
  // VTK's macros format "ERROR: In file, line n\nClass (0x...): message\n\n".
  std::string::size_type lineEnd = text.find('\n');
  std::string::size_type prefix =
    text.find("): ", lineEnd == std::string::npos ? 0 : lineEnd);
  if (prefix != std::string::npos)
  {
    text = text.substr(prefix + 3);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
  {
    text.pop_back();
  }
  return text;
}

void Messages::OnEvent(vtkObject*, unsigned long event, void* self, void* callData)
{
  auto* messages = static_cast<Messages*>(self);
  std::string text = MessageText(static_cast<const char*>(callData));
  if (event == vtkCommand::ErrorEvent)
  {
    messages->Error(text);
  }
  else
  {
    messages->Warning(text);
  }
}
}
