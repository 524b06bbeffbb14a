#include "kartovex_table_input.h"

#include "kartovex_messages.h"

#include "vtkDBaseReader.h"
#include "vtkFieldData.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace kartovex::apps
{
namespace
{
// The reader's error for a column of an unknown type.
const char* const UnknownTypeMessage = "Unrecognized type : ";

// Whether the reader knows the field type letter (and so raises no error for
// it): it reads 'C', 'D', 'F' and 'N' and skips 'L' and 'M'.
bool IsKnownFieldType(char letter)
{
  return letter != '\0' && std::strchr("CDFNLM", letter) != nullptr;
}

std::string Printable(char letter)
{
  const auto byte = static_cast<unsigned char>(letter);
  if (std::isprint(byte))
  {
    return std::string("'") + letter + "'";
  }
  char code[16];
  std::snprintf(code, sizeof(code), "byte 0x%02X", byte);
  return code;
}
}

vtkSmartPointer<vtkDBaseReader> OpenTable(
  const std::string& path, vtkFieldData* table, Messages& messages)
{
  // Unknown column types are told below, with the column's name.
  messages.Ignore(UnknownTypeMessage);
  auto reader = vtkSmartPointer<vtkDBaseReader>::New();
  messages.Watch(reader);
  reader->SetFileName(path.c_str());
  // Whatever reads the table next says again what opening it says, so the
  // messages of opening it are shown only when it is refused.
  const int errorsBefore = messages.GetNumberOfErrors();
  messages.Hold();
  if (!reader->Initialize(table))
  {
    const bool told = messages.GetNumberOfErrors() != errorsBefore;
    messages.Release();
    if (!told)
    {
      messages.Error("cannot open the dBASE table " + path);
    }
    return nullptr;
  }
  messages.Discard();
  for (int i = 0; i < reader->GetNumberOfFields(); ++i)
  {
    const char letter = reader->GetFieldType(i);
    if (!IsKnownFieldType(letter))
    {
      messages.Warning(path + ": column " + reader->GetFieldName(i) + " has the unknown type " +
        Printable(letter) + "; column skipped");
    }
  }
  return reader;
}
}
