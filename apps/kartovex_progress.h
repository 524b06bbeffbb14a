// Progress of the library's objects through vtkMonitor, shown only when
// standard output is a terminal and the command was not asked to be quiet:
// piped or redirected output stays free of progress bars.
//
// A bar is redrawn at most about ten times a second.
//
// Messages keep to the tool's own handling (one line each on standard
// error): the monitor still counts them for its report but its echo of
// VTK's full text is muted, the messages of a step wait until its report is
// out, and a failed step ends its bar with "failed" instead of "done!".
#ifndef kartovex_progress_h
#define kartovex_progress_h

#include "vtkSmartPointer.h"

#include <memory>
#include <string>

class vtkAlgorithm;
class vtkMonitor;

namespace kartovex::apps
{
class Messages;
struct RedrawClock;

class Progress
{
public:
  Progress(bool quiet, Messages& messages);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Show the runs of algorithm under label (nothing when progress is off).
  void Watch(vtkAlgorithm* algorithm, const std::string& label);
  // The same for a writer, whose report leaves out the size of its (empty)
  // output.
  void WatchWriter(vtkAlgorithm* writer, const std::string& label);

  bool IsShown() const { return this->Monitor != nullptr; }

private:
  void Watch(vtkAlgorithm* algorithm, const std::string& label, bool writer);

  vtkSmartPointer<vtkMonitor> Monitor;
  Messages& Sink;
  std::shared_ptr<RedrawClock> Clock; // the last redraw of any bar
};
}

#endif
