// A .dbf table read whole (LoadTable) and record by record (Initialize, then
// GetNextTuple until the reader stops); the table read whole is written back
// (SaveTable) to a scratch file.
#include "FuzzInputFiles.h"
#include "FuzzQuiet.h"

#include "vtkDBaseReader.h"
#include "vtkDBaseWriter.h"

#include <vtkFieldData.h>
#include <vtkNew.h>

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  kartovex::fuzz::QuietVTK();
  std::string path = kartovex::fuzz::PutFile(
    "input.dbf", std::string_view(reinterpret_cast<const char*>(data), size));
  {
    vtkNew<vtkFieldData> table;
    if (vtkDBaseReader::LoadTable(table, path.c_str()))
    {
      const std::string back = kartovex::fuzz::ScratchFolder() + "/written.dbf";
      vtkDBaseWriter::SaveTable(table, back.c_str());
    }
  }
  vtkNew<vtkDBaseReader> reader;
  reader->SetFileName(path.c_str());
  vtkNew<vtkFieldData> table;
  if (reader->Initialize(table))
  {
    // An input of at most a few MB cannot hold more records than bytes.
    for (size_t i = 0; i <= size && reader->GetNextTuple(table); ++i)
    {
    }
  }
  return 0;
}
