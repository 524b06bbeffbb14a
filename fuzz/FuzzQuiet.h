// Keeps VTK's error and warning text off the fuzzer's console: damaged input
// is expected to make the readers complain.
#ifndef FuzzQuiet_h
#define FuzzQuiet_h

#include <vtkObject.h>

namespace kartovex::fuzz
{
inline void QuietVTK()
{
  static const bool done = [] {
    vtkObject::GlobalWarningDisplayOff();
    return true;
  }();
  (void)done;
}
}

#endif
