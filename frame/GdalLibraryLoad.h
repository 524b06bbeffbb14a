// GDAL's shared library, loaded when one of its functions is first needed.
// Only DGN design files and the GeoTIFF coordinate system text use GDAL, so a
// process that reads Shapefiles, dBASE tables or reprojects never maps
// libgdal and its hundred-odd dependencies.
//
// This file only opens the library and looks functions up by name. Each
// folder that calls GDAL owns the table of what it calls: a struct of
// pointers declared with KARTOVEX_GDAL_POINTER from the functions' own
// declarations (so a pointer cannot disagree with the function it holds) and
// held in one FunctionTable, resolved on its first use.
#ifndef GdalLibraryLoad_h
#define GdalLibraryLoad_h

#include <cpl_error.h>
#include <cpl_vsi.h>

#include <functional>
#include <string>

// The functions of GDAL's installed C API that the tables call (messages and
// GDAL-owned memory): X(name, declaration).
#define KARTOVEX_GDAL_CPL_FUNCTIONS(X)                                                             \
  X(CPLPushErrorHandler, ::CPLPushErrorHandler)                                                    \
  X(CPLPushErrorHandlerEx, ::CPLPushErrorHandlerEx)                                                \
  X(CPLPopErrorHandler, ::CPLPopErrorHandler)                                                      \
  X(CPLGetErrorHandlerUserData, ::CPLGetErrorHandlerUserData)                                      \
  X(CPLQuietErrorHandler, ::CPLQuietErrorHandler)                                                  \
  X(VSIFree, ::VSIFree)                                                                            \
  X(VSIUnlink, ::VSIUnlink)                                                                        \
  X(VSIGetMemFileBuffer, ::VSIGetMemFileBuffer)

// A member of a table: a pointer named as the function, typed as its declaration.
#define KARTOVEX_GDAL_POINTER(name, declaration) decltype(&declaration) name = nullptr;

// Resolves one member, inside a table's resolver (which names its arguments
// library, functions and missing).
#define KARTOVEX_GDAL_RESOLVE(name, declaration)                                                   \
  ::kartovex::frame::Resolve(library, #name, functions.name, missing);

namespace kartovex::frame
{
/**
 * Opens libgdal on the first call (once per process, safe from any thread;
 * never closed) and runs resolve(library, missing) once per call. Returns why
 * it failed, as a sentence naming the library: the library could not be
 * loaded, or resolve listed the functions it lacks in missing. Empty on
 * success.
 */
std::string ResolveFunctions(const std::function<void(void*, std::string&)>& resolve);

/** GDAL's exported `name` in the opened library, or null. */
void* FindSymbol(void* library, const char* name);

/** Sets pointer to GDAL's function `name`, or adds the name to missing. */
template <typename Pointer>
void Resolve(void* library, const char* name, Pointer& pointer, std::string& missing)
{
  pointer = reinterpret_cast<Pointer>(FindSymbol(library, name));
  if (!pointer)
  {
    missing += missing.empty() ? name : std::string(", ") + name;
  }
}

/**
 * A table of GDAL functions, resolved when it is made: a folder holds its
 * table in a function-local static of its own source file, so the process
 * resolves it once. resolver(library, functions, missing) fills the
 * pointers with KARTOVEX_GDAL_RESOLVE.
 */
template <typename Functions>
class FunctionTable
{
public:
  template <typename Resolver>
  explicit FunctionTable(Resolver resolver)
  {
    this->Error = ResolveFunctions([this, &resolver](void* library, std::string& missing) {
      Functions functions;
      resolver(library, functions, missing);
      if (missing.empty())
      {
        this->Pointers = functions;
      }
    });
  }

  /** The functions, or null when GDAL or one of them cannot be found. */
  const Functions* Get() const { return this->Error.empty() ? &this->Pointers : nullptr; }

  /** Why Get() is null; empty when it is not. */
  const std::string& GetError() const { return this->Error; }

  /** The functions after a successful Get() (e.g. in a GDAL callback). */
  const Functions& Loaded() const { return this->Pointers; }

private:
  Functions Pointers;
  std::string Error;
};
}

#endif
