// A GeoTIFF with its world file in one input: the .tif, the marker line
// "KVX-NEXT-FILE\n", then the .tfw (none when the marker is missing), read
// through the GeoTIFF reader.
#include "FuzzInputFiles.h"
#include "FuzzProjLog.h"
#include "FuzzQuiet.h"

#include "vtkGeoTIFFReader.h"

#include "vtkImageSpatialClip.h"

#include <vtkImageData.h>
#include <vtkNew.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  kartovex_fuzz::QuietVTK();
  kartovex_fuzz::FailOnProjDefaultLog();
  auto pieces = kartovex_fuzz::SplitInput(data, size, "KVX-NEXT-FILE\n", 2);
  std::string tif = kartovex_fuzz::PutFile("placed.tif", pieces[0]);
  kartovex_fuzz::PutFile("placed.tfw", pieces[1], false);
  vtkNew<vtkGeoTIFFReader> reader;
  reader->SetFileName(tif.c_str());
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
