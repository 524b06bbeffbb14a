/*
 * Loads GDAL's shared library on first use and looks up functions in it. Opened loads it once per
 * process, even when several threads call, and keeps the handle or the error text.
 * ResolveFunctions passes the handle to the caller's resolve and returns an empty string on
 * success.
 */
#include "GdalLibraryLoad.h"

#include <dlfcn.h>

#include <mutex>

namespace kartovex::frame
{
namespace
{
struct OpenState
{
  void* Handle = nullptr;
  std::string Error;
};

const OpenState& Opened()
{
  // Never unloaded: GDAL keeps per-thread state and handlers that must outlive
  // every caller.
  static OpenState state;
  static std::once_flag once;
  std::call_once(once, [] {
    state.Handle = dlopen(KARTOVEX_GDAL_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!state.Handle)
    {
      // dlerror clears its message when read and may return null, so it is called once and
      // checked.
      const char* reason = dlerror();
      state.Error = std::string("GDAL's library ") + KARTOVEX_GDAL_SONAME +
        " could not be loaded: " + (reason ? reason : "");
    }
  });
  return state;
}
}

std::string ResolveFunctions(const std::function<void(void*, std::string&)>& resolve)
{
  const OpenState& opened = Opened();
  if (!opened.Handle)
  {
    return opened.Error;
  }
  std::string missing;
  resolve(opened.Handle, missing);
  return missing.empty() ? std::string()
                         : std::string("GDAL's library ") + KARTOVEX_GDAL_SONAME + " lacks " + missing;
}

void* FindSymbol(void* library, const char* name)
{
  return dlsym(library, name);
}
}
