/*
 * Hands out one shared table of libgdal functions, resolved through the same macro list that
 * declares its pointers.
 */
#include "DgnLibraryLoad.h"

namespace kartovex::dgn
{
const frame::FunctionTable<Functions>& Library()
{
  static const frame::FunctionTable<Functions> table(
    [](void* library, Functions& functions, std::string& missing) {
      KARTOVEX_DGN_FUNCTIONS(KARTOVEX_GDAL_RESOLVE)
    });
  return table;
}
}
