#include "kartovex_progress.h"

#include "vtkMonitor.h"

#include <unistd.h>

namespace kartovex
{
Progress::Progress(bool quiet)
{
  if (!quiet && isatty(STDOUT_FILENO))
  {
    this->Monitor = vtkSmartPointer<vtkMonitor>::New();
  }
}

Progress::~Progress() = default;

void Progress::Watch(vtkObject* obj, const std::string& label)
{
  if (this->Monitor)
  {
    this->Monitor->AddInstance(obj, label.c_str());
  }
}
}
