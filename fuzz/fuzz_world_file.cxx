// The .tfw world-file text: parsed, turned into a placement and a VTK
// geometry and back, written and parsed again.
#include "GeoTiffPlacement.h"
#include "WorldFileText.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  namespace kt = kartovex::raster;
  const std::string text(reinterpret_cast<const char*>(data), size);
  double values[6];
  if (!kt::ParseWorldFile(text, values))
  {
    return 0;
  }
  const kt::RasterPlacement placement = kt::PlacementFromWorldFile(values);
  const std::uint32_t rows = size > 0 ? data[0] : 1;
  const kt::ImageGeometry geometry = kt::GeometryFromPlacement(placement, rows);
  const kt::RasterPlacement back = kt::PlacementFromGeometry(geometry, rows);
  double again[6];
  kt::PlacementToWorldFile(back, again);
  double reread[6];
  kt::ParseWorldFile(kt::FormatWorldFile(again), reread);
  (void)kt::WorldFileName(text);
  return 0;
}
