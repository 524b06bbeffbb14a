#include "GdalGeoTiffSrs.h"

namespace kartovex
{
namespace geotiffsrs
{
namespace
{
const gdal::FunctionTable<Functions>& Table()
{
  static const gdal::FunctionTable<Functions> table(
    [](void* library, Functions& functions, std::string& missing) {
      KARTOVEX_GEOTIFF_SRS_FUNCTIONS(KARTOVEX_GDAL_RESOLVE)
    });
  return table;
}
}

const Functions* Load()
{
  return Table().Get();
}

const std::string& LoadError()
{
  return Table().GetError();
}
}
}
