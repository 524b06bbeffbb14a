// A TIFF file through the TIFF reader: information, then the whole image,
// then a clip of a window of it.
#include "FuzzImageClip.h"
#include "FuzzInputFiles.h"
#include "FuzzProjLog.h"
#include "FuzzQuiet.h"

#include "vtkTIFFReaderX.h"

#include <vtkNew.h>

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  kartovex::fuzz::QuietVTK();
  kartovex::fuzz::FailOnProjDefaultLog();
  std::string path = kartovex::fuzz::PutFile(
    "image.tif", std::string_view(reinterpret_cast<const char*>(data), size));
  vtkNew<vtkTIFFReaderX> reader;
  reader->SetFileName(path.c_str());
  reader->Update();
  // A clip of a window, as kartovex clip takes it.
  kartovex::fuzz::ClipMiddle(reader);
  return 0;
}
