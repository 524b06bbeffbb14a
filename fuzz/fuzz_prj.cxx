// ESRI well-known text as a .prj holds it: set, build, and written back.
#include "FuzzProjLog.h"
#include "FuzzQuiet.h"

#include "vtkESRICoordinateSystem.h"

#include <vtkNew.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  kartovex::fuzz::QuietVTK();
  kartovex::fuzz::FailOnProjDefaultLog();
  std::string text(reinterpret_cast<const char*>(data), size);
  vtkNew<vtkESRICoordinateSystem> cs;
  cs->SetESRICoordinateSystemString(text.c_str());
  cs->Build();
  const char* back = cs->GetESRIString();
  (void)back;
  cs->Build();
  return 0;
}
