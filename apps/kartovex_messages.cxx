/*
 * Gathers the errors and warnings of one command and prints them to standard error, one line each.
 * Library messages arrive through OnEvent for watched objects and through the installed output
 * window for others; both ways strip VTK's prefix with MessageText and lead to FromLibrary. A
 * captured or ignored prefix stops a message there, and the rest join the tool's own in Show. Show
 * counts and queues them, and Flush prints the queue once no hold is open.
 */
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

  kartovex::apps::Messages* Target = nullptr;

  void DisplayErrorText(const char* text) override
  {
    // The executive's echo of a failed request adds nothing to the
    // algorithm's own message.
    if (this->Target && !std::strstr(text, "returned failure for request"))
    {
      this->Target->FromLibrary(true, kartovex::apps::Messages::MessageText(text));
    }
  }
  void DisplayWarningText(const char* text) override
  {
    if (this->Target)
    {
      this->Target->FromLibrary(false, kartovex::apps::Messages::MessageText(text));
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

namespace kartovex::apps
{
Messages::Messages()
{
  this->Observer->SetClientData(this);
  this->Observer->SetCallback(&Messages::OnEvent);
  // A counted reference keeps the previous window alive, since SetInstance gives up the one VTK
  // holds.
  this->Previous = vtkOutputWindow::GetInstance();
  vtkNew<vtkKartovexToolOutputWindow> window;
  window->Target = this;
  vtkOutputWindow::SetInstance(window);
  // VTK also logs errors to standard error through its logger: once is enough.
  vtkLogger::SetStderrVerbosity(vtkLogger::VERBOSITY_OFF);
}

Messages::~Messages()
{
  this->Holds.clear();
  // Messages still held back at this point are printed, not lost.
  this->Flush();
  vtkOutputWindow::SetInstance(this->Previous);
}

void Messages::Watch(vtkObject* obj)
{
  // VTK sends the messages of an object with such an observer to it and not to the output window,
  // so they are not reported twice.
  obj->AddObserver(vtkCommand::ErrorEvent, this->Observer);
  obj->AddObserver(vtkCommand::WarningEvent, this->Observer);
}

void Messages::Error(const std::string& text)
{
  this->Show(true, text);
}

void Messages::Warning(const std::string& text)
{
  this->Show(false, text);
}

void Messages::FromLibrary(bool error, const std::string& text)
{
  // Captures are tried first, so a text that matches an ignored prefix too is still kept. The map
  // is sorted, so of two matching prefixes the shorter takes the message.
  for (auto& captured : this->Captured)
  {
    if (text.compare(0, captured.first.size(), captured.first) == 0)
    {
      captured.second.push_back(OneLine(text));
      return;
    }
  }
  for (const std::string& prefix : this->Ignored)
  {
    if (text.compare(0, prefix.size(), prefix) == 0)
    {
      return;
    }
  }
  this->Show(error, text);
}

void Messages::Show(bool error, const std::string& text)
{
  if (error)
  {
    // An error counts at once, even while a hold keeps it from being printed; Discard takes it off
    // again.
    ++this->ErrorCount;
  }
  this->Pending.push_back(Held{ error, OneLine(text) });
  if (this->Holds.empty())
  {
    this->Flush();
  }
}

void Messages::Flush()
{
  for (const Held& message : this->Pending)
  {
    std::cerr << (message.IsError ? "kartovex: " : "kartovex: warning: ") << message.Text
              << std::endl;
  }
  this->Pending.clear();
}

void Messages::Hold()
{
  this->Holds.push_back(this->Pending.size());
}

void Messages::Release()
{
  if (!this->Holds.empty())
  {
    this->Holds.pop_back();
  }
  if (this->Holds.empty())
  {
    this->Flush();
  }
}

void Messages::Discard()
{
  if (this->Holds.empty())
  {
    return;
  }
  // If 3 messages were queued when the hold began and 2 errors and 1 warning followed, start is 3,
  // the error count drops by 2 and the queue shrinks from 6 to 3. Messages from before the hold
  // stay.
  const std::size_t start = this->Holds.back();
  for (std::size_t i = start; i < this->Pending.size(); ++i)
  {
    this->ErrorCount -= this->Pending[i].IsError ? 1 : 0;
  }
  this->Pending.resize(start);
  this->Release();
}

void Messages::Ignore(const std::string& prefix)
{
  this->Ignored.push_back(prefix);
}

void Messages::Capture(const std::string& prefix)
{
  this->Captured.emplace(prefix, std::vector<std::string>());
}

std::vector<std::string> Messages::TakeCaptured(const std::string& prefix)
{
  std::vector<std::string> texts;
  auto found = this->Captured.find(prefix);
  if (found != this->Captured.end())
  {
    // The swap empties the list but leaves the entry in the map, so capturing goes on.
    texts.swap(found->second);
  }
  return texts;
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
  text.erase(0, text.find_first_not_of(' '));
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
  messages->FromLibrary(event == vtkCommand::ErrorEvent, text);
}
}
