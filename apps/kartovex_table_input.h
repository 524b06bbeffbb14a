// Opening a dBASE table for its column layout, as the library's reader sees
// it. A table the reader refuses fails the command; columns of a type the
// reader does not know are skipped by it and reported as warnings, in place
// of the reader's own error for them.
#ifndef kartovex_table_input_h
#define kartovex_table_input_h

#include "vtkSmartPointer.h"

#include <string>

class vtkDBaseReader;
class vtkFieldData;

namespace kartovex::apps
{
class Messages;

// The reader of path after a successful Initialize(table), or null when it
// cannot open the file or refuses it (its message is shown by then).
vtkSmartPointer<vtkDBaseReader> OpenTable(
  const std::string& path, vtkFieldData* table, Messages& messages);
}

#endif
