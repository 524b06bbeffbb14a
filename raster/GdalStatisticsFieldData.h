// GDAL's statistics items taken out of an image's field data ("GDALMetadata",
// as the TIFF readers give it), for images whose pixels changed.
#ifndef GdalStatisticsFieldData_h
#define GdalStatisticsFieldData_h

class vtkFieldData;

namespace kartovex::raster
{
/**
 * Replaces the "GDALMetadata" array of fields by one without statistics
 * items (none when no other item is left). fields must be the caller's own,
 * not shared with another data object.
 */
void RemoveGdalStatistics(vtkFieldData* fields);
}

#endif
