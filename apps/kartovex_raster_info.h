// kartovex info on a GeoTIFF (.tif, .tiff): size, bands and their type,
// compression, placement and coordinate system, in gdalinfo's terms.
#ifndef kartovex_raster_info_h
#define kartovex_raster_info_h

#include <nlohmann/json.hpp>

#include <string>

class vtkCoordinateSystem;

namespace kartovex::apps
{
// An image's coordinate system as info --json gives it ({name, epsg,
// proj}), null for none.
nlohmann::ordered_json ImageSystemJson(vtkCoordinateSystem* system);

// Prints the description of the TIFF file path (JSON with json on) and
// returns the exit status.
int DescribeRaster(const std::string& path, bool json, bool quiet);
}

#endif
