/*
 * Builds one shared function table in a local static, whose callback resolves the listed
 * functions.
 */
#include "GdalGeoTiffSrs.h"

namespace kartovex::raster
{
const frame::FunctionTable<Functions>& Library()
{
  static const frame::FunctionTable<Functions> table(
    [](void* library, Functions& functions, std::string& missing) {
      KARTOVEX_GEOTIFF_SRS_FUNCTIONS(KARTOVEX_GDAL_RESOLVE)
    });
  return table;
}
}
