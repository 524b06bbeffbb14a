// GDAL's statistics items (STATISTICS_MINIMUM, _MEAN, ...) in GDAL's
// metadata XML: they describe the pixels they were computed from, so a
// window or a reprojection of the image leaves them out, as GDAL's tools do.
// Plain C++, free of VTK types.
#ifndef GdalMetadataStatistics_h
#define GdalMetadataStatistics_h

#include <string>

namespace kartovex::raster
{
/**
 * The metadata XML without its statistics items; the empty text when no
 * other item is left.
 */
std::string WithoutStatistics(const std::string& metadata);
}

#endif
