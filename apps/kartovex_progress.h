// Progress of the library's objects through vtkMonitor, shown only when
// standard output is a terminal and the command was not asked to be quiet:
// piped or redirected output stays free of progress bars.
#ifndef kartovex_progress_h
#define kartovex_progress_h

#include "vtkSmartPointer.h"

#include <string>

class vtkMonitor;
class vtkObject;

namespace kartovex
{
class Progress
{
public:
  explicit Progress(bool quiet);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Show the runs of obj under label (nothing when progress is off).
  void Watch(vtkObject* obj, const std::string& label);

  bool IsShown() const { return this->Monitor != nullptr; }

private:
  vtkSmartPointer<vtkMonitor> Monitor;
};
}

#endif
