// A .shp alone: no index, table or projection beside it.
#include "FuzzInputFiles.h"
#include "FuzzQuiet.h"

#include "vtkShapefileReader.h"

#include <vtkNew.h>

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  kartovex::fuzz::QuietVTK();
  std::string path = kartovex::fuzz::PutFile(
    "alone.shp", std::string_view(reinterpret_cast<const char*>(data), size));
  vtkNew<vtkShapefileReader> reader;
  reader->SetFileName(path.c_str());
  reader->Update();
  return 0;
}
