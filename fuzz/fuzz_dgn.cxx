// A DGN design file read as line work, flat and in 3D.
#include "FuzzInputFiles.h"
#include "FuzzQuiet.h"

#include "vtkDGNReader.h"

#include <vtkNew.h>

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  kartovex::fuzz::QuietVTK();
  std::string path = kartovex::fuzz::PutFile(
    "input.dgn", std::string_view(reinterpret_cast<const char*>(data), size));
  for (int threeD = 0; threeD < 2; ++threeD)
  {
    vtkNew<vtkDGNReader> reader;
    reader->SetFileName(path.c_str());
    if (threeD)
    {
      reader->SetDimensionTo3D();
    }
    reader->Update();
  }
  return 0;
}
