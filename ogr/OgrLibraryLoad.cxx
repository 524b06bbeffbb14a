#include "OgrLibraryLoad.h"

namespace kartovex::ogr
{
const frame::FunctionTable<Functions>& Library()
{
  static const frame::FunctionTable<Functions> table(
    [](void* library, Functions& functions, std::string& missing) {
      KARTOVEX_OGR_FUNCTIONS(KARTOVEX_GDAL_RESOLVE)
      // Drivers are registered once, while the table is made (under the
      // static's own guard).
      if (missing.empty())
      {
        functions.GDALAllRegister();
      }
    });
  return table;
}
}
