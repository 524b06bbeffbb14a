/*
 * Opens the GDAL shared library at run time and fills a table of function pointers, once per
 * process, on the first call to any function here. The outcome, a complete table or an error text,
 * is kept in one static state that later calls only read.
 */
#include "GdalLibraryLoad.h"

#include <dlfcn.h>

#include <mutex>

namespace kartovex
{
namespace gdal
{
namespace
{
struct LoadState
{
  Library Functions;
  bool Loaded = false;
  std::string Error;
};

LoadState& State()
{
  // Never unloaded: GDAL keeps per-thread state and handlers that must outlive
  // every caller.
  static LoadState state;
  static std::once_flag once;
  std::call_once(once, [] {
    const std::string name = KARTOVEX_GDAL_SONAME;
    // RTLD_NOW makes unresolved functions fail here and not at a later call; RTLD_LOCAL keeps
    // GDAL's symbols out of the lookup of libraries loaded afterwards.
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
      const char* reason = dlerror();
      state.Error = "GDAL's library " + name + " could not be loaded: " + (reason ? reason : "");
      return;
    }
    // Filled aside and copied only when complete, so one missing symbol leaves the shared table
    // all null, while the loop-free expansion below still collects each missing name.
    Library functions;
    std::string missing;
#define KARTOVEX_GDAL_RESOLVE(symbol, declaration)                                                 \
  functions.symbol = reinterpret_cast<decltype(functions.symbol)>(dlsym(handle, #symbol));          \
  if (!functions.symbol)                                                                           \
  {                                                                                                \
    missing += missing.empty() ? #symbol : ", " #symbol;                                           \
  }
    KARTOVEX_GDAL_FUNCTIONS(KARTOVEX_GDAL_RESOLVE)
#undef KARTOVEX_GDAL_RESOLVE
    if (!missing.empty())
    {
      state.Error = "GDAL's library " + name + " lacks " + missing;
      return;
    }
    state.Functions = functions;
    state.Loaded = true;
  });
  return state;
}
}

const Library* Load()
{
  const LoadState& state = State();
  return state.Loaded ? &state.Functions : nullptr;
}

const std::string& LoadError()
{
  return State().Error;
}

const Library& Loaded()
{
  return State().Functions;
}
}
}
