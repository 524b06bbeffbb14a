// Error and warning messages of the library's objects during one command.
// Every message goes to standard error at once, as "kartovex: ..." or
// "kartovex: warning: ...", with the library's own text (VTK's file, line
// and object prefix stripped); the command then asks HasErrors() to decide
// its exit status.
#ifndef kartovex_messages_h
#define kartovex_messages_h

#include "vtkNew.h"
#include "vtkSmartPointer.h"

#include <string>
#include <vector>

class vtkCallbackCommand;
class vtkObject;
class vtkOutputWindow;

namespace kartovex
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

  bool HasErrors() const { return !this->Errors.empty(); }
  int GetNumberOfErrors() const { return static_cast<int>(this->Errors.size()); }

  // The library's text of a message as VTK formats it: what follows the
  // "ClassName (address): " prefix, without trailing line ends.
  static std::string MessageText(const char* formatted);

private:
  static void OnEvent(vtkObject* caller, unsigned long event, void* self, void* callData);

  std::vector<std::string> Errors;
  vtkNew<vtkCallbackCommand> Observer;
  vtkSmartPointer<vtkOutputWindow> Previous;
};
}

#endif
