#include "DgnLibraryLoad.h"

namespace kartovex
{
namespace dgnlib
{
namespace
{
const gdal::FunctionTable<Functions>& Table()
{
  static const gdal::FunctionTable<Functions> table(
    [](void* library, Functions& functions, std::string& missing) {
      KARTOVEX_DGN_FUNCTIONS(KARTOVEX_GDAL_RESOLVE)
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

const Functions& Loaded()
{
  return Table().Loaded();
}
}
}
