// Error and warning messages of the library's objects during one command.
// Every message goes to standard error, as "kartovex: ..." or
// "kartovex: warning: ...", with the library's own text (VTK's file, line
// and object prefix stripped). Messages decide nothing: a command fails on
// the results the library's calls return, since the library also reports
// trouble it gets over (a column it skips) as an error.
#ifndef kartovex_messages_h
#define kartovex_messages_h

#include "vtkNew.h"
#include "vtkSmartPointer.h"

#include <map>
#include <string>
#include <vector>

class vtkCallbackCommand;
class vtkObject;
class vtkOutputWindow;

namespace kartovex::apps
{
class Messages
{
public:
  // Installs an output window that catches the messages of objects nobody
  // watches (for example the helpers the library creates inside a read).
  Messages();
  // Puts the previous output window back.
  ~Messages();
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;

  // Catch the error and warning events of obj.
  void Watch(vtkObject* obj);

  // A message of the tool itself.
  void Error(const std::string& text);
  void Warning(const std::string& text);
  // A message of the library (its text as MessageText gives it), unless ignored.
  void FromLibrary(bool error, const std::string& text);

  // The errors shown (or held) so far, so that a failed step without a
  // message of its own can be given one.
  int GetNumberOfErrors() const { return this->ErrorCount; }

  // Keep the messages from now on back, until Release() shows them or
  // Discard() forgets them; holds nest.
  void Hold();
  void Release();
  void Discard();

  // Library messages whose text starts with prefix are not shown: the tool
  // reports what they are about in its own words.
  void Ignore(const std::string& prefix);

  // Library messages whose text starts with prefix are kept back, neither
  // shown nor counted, until TakeCaptured(prefix) hands them over: the tool
  // decides then how to tell what they are about.
  void Capture(const std::string& prefix);
  std::vector<std::string> TakeCaptured(const std::string& prefix);

  // The library's text of a message as VTK formats it: what follows the
  // "ClassName (address): " prefix, without trailing line ends.
  static std::string MessageText(const char* formatted);

private:
  static void OnEvent(vtkObject* caller, unsigned long event, void* self, void* callData);
  void Show(bool error, const std::string& text);
  void Flush();

  struct Held
  {
    bool IsError;
    std::string Text;
  };
  std::vector<Held> Pending;
  std::vector<std::size_t> Holds; // where each open hold starts in Pending
  std::vector<std::string> Ignored;
  std::map<std::string, std::vector<std::string>> Captured; // by prefix
  int ErrorCount = 0;
  vtkNew<vtkCallbackCommand> Observer;
  vtkSmartPointer<vtkOutputWindow> Previous;
};
}

#endif
