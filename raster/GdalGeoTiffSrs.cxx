#include "GdalGeoTiffSrs.h"

namespace kartovex
{
namespace geotiffsrs
{
const gdal::FunctionTable<Functions>& Library()
{
  static const gdal::FunctionTable<Functions> table(
    [](void* library, Functions& functions, std::string& missing) {
      KARTOVEX_GEOTIFF_SRS_FUNCTIONS(KARTOVEX_GDAL_RESOLVE)
    });
  return table;
}
}
}
