// A GeoTIFF with its world file in one input: the .tif, the marker line
// "KVX-NEXT-FILE\n", then the .tfw (none when the marker is missing), read
// through the GeoTIFF reader, then a clip of a window of it.
#include "FuzzImageClip.h"
#include "FuzzInputFiles.h"
#include "FuzzProjLog.h"
#include "FuzzQuiet.h"

#include "vtkGeoTIFFReader.h"

#include <vtkNew.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  kartovex::fuzz::QuietVTK();
  kartovex::fuzz::FailOnProjDefaultLog();
  auto pieces = kartovex::fuzz::SplitInput(data, size, "KVX-NEXT-FILE\n", 2);
  std::string tif = kartovex::fuzz::PutFile("placed.tif", pieces[0]);
  kartovex::fuzz::PutFile("placed.tfw", pieces[1], false);
  vtkNew<vtkGeoTIFFReader> reader;
  reader->SetFileName(tif.c_str());
  reader->Update();
  // A clip of a window, as kartovex clip takes it.
  kartovex::fuzz::ClipMiddle(reader);
  return 0;
}
