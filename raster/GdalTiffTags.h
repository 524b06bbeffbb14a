// The private TIFF tags GDAL writes beside the image: GDAL_METADATA (42112,
// an XML text of metadata items) and GDAL_NODATA (42113, the no-data value as
// text). libtiff reads and writes them once they are registered; they are
// registered for every file, before any opens. Plain C++, free of VTK types.
#ifndef GdalTiffTags_h
#define GdalTiffTags_h

#include <string>

typedef struct tiff TIFF;

namespace kartovex::raster
{
constexpr unsigned GdalMetadataTag = 42112;
constexpr unsigned GdalNoDataTag = 42113;

/** Registers the two tags with libtiff (once per process; later calls do nothing). */
void RegisterGdalTags();

/** The no-data value of the current directory; false when it has none or it is no number. */
bool ReadNoData(TIFF* tif, double& value);

/** GDAL's metadata XML of the current directory, empty when it has none. */
std::string ReadMetadata(TIFF* tif);
bool WriteMetadata(TIFF* tif, const std::string& xml);

/** Writes the no-data value as GDAL does: the shortest text that reads back the same. */
bool WriteNoData(TIFF* tif, double value);

/** GDAL's text for a no-data value ("-32768", "nan", "1.5e-07"). */
std::string NoDataText(double value);
}

#endif
