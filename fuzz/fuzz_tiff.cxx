// A TIFF file through the TIFF reader: information, then the whole image.
#include "FuzzInputFiles.h"
#include "FuzzProjLog.h"
#include "FuzzQuiet.h"

#include "vtkTIFFReaderX.h"

#include "vtkImageSpatialClip.h"

#include <vtkImageData.h>
#include <vtkNew.h>

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  kartovex_fuzz::QuietVTK();
  kartovex_fuzz::FailOnProjDefaultLog();
  std::string path = kartovex_fuzz::PutFile(
    "image.tif", std::string_view(reinterpret_cast<const char*>(data), size));
  vtkNew<vtkTIFFReaderX> reader;
  reader->SetFileName(path.c_str());
  reader->Update();
  // A clip of a window of the image, as kartovex clip takes it: the middle
  // half in each direction of what the reader placed.
  double bounds[6];
  reader->GetOutput()->GetBounds(bounds);
  vtkNew<vtkImageSpatialClip> clip;
  clip->SetInputConnection(reader->GetOutputPort());
  clip->SetOutputBounds(0.75 * bounds[0] + 0.25 * bounds[1], 0.25 * bounds[0] + 0.75 * bounds[1],
    0.75 * bounds[2] + 0.25 * bounds[3], 0.25 * bounds[2] + 0.75 * bounds[3], bounds[4], bounds[5]);
  clip->ClipDataOn();
  clip->Update();
  return 0;
}
