#include "DgnLibraryLoad.h"

namespace kartovex
{
namespace dgnlib
{
const gdal::FunctionTable<Functions>& Library()
{
  static const gdal::FunctionTable<Functions> table(
    [](void* library, Functions& functions, std::string& missing) {
      KARTOVEX_DGN_FUNCTIONS(KARTOVEX_GDAL_RESOLVE)
    });
  return table;
}
}
}
