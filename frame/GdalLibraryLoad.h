// GDAL's shared library, loaded when one of its functions is first needed.
// Only DGN design files and the GeoTIFF coordinate system text use GDAL, so a
// process that reads Shapefiles, dBASE tables or reprojects never maps
// libgdal and its hundred-odd dependencies. The function types are those of
// the declarations in GDAL's headers, DgnLibrary.h and GdalGeoTiffSrs.h, so a
// pointer cannot disagree with the function it holds.
#ifndef GdalLibraryLoad_h
#define GdalLibraryLoad_h

#include "DgnLibrary.h"
#include "GdalGeoTiffSrs.h"

#include <cpl_error.h>
#include <cpl_vsi.h>

#include <string>

// The GDAL functions the library calls: X(name, declaration).
#define KARTOVEX_GDAL_FUNCTIONS(X)                                                                 \
  X(DGNOpen, ::kartovex::dgnlib::DGNOpen)                                                          \
  X(DGNGetDimension, ::kartovex::dgnlib::DGNGetDimension)                                          \
  X(DGNReadElement, ::kartovex::dgnlib::DGNReadElement)                                            \
  X(DGNFreeElement, ::kartovex::dgnlib::DGNFreeElement)                                            \
  X(DGNClose, ::kartovex::dgnlib::DGNClose)                                                        \
  X(DGNCreate, ::kartovex::dgnlib::DGNCreate)                                                      \
  X(DGNCreateMultiPointElem, ::kartovex::dgnlib::DGNCreateMultiPointElem)                          \
  X(DGNCreateComplexHeaderFromGroup, ::kartovex::dgnlib::DGNCreateComplexHeaderFromGroup)          \
  X(DGNUpdateElemCore, ::kartovex::dgnlib::DGNUpdateElemCore)                                      \
  X(DGNWriteElement, ::kartovex::dgnlib::DGNWriteElement)                                          \
  X(GTIFGetOGISDefn, ::GTIFGetOGISDefn)                                                            \
  X(GTIFSetFromOGISDefn, ::GTIFSetFromOGISDefn)                                                    \
  X(CPLPushErrorHandler, ::CPLPushErrorHandler)                                                    \
  X(CPLPushErrorHandlerEx, ::CPLPushErrorHandlerEx)                                                \
  X(CPLPopErrorHandler, ::CPLPopErrorHandler)                                                      \
  X(CPLGetErrorHandlerUserData, ::CPLGetErrorHandlerUserData)                                      \
  X(CPLQuietErrorHandler, ::CPLQuietErrorHandler)                                                  \
  X(VSIFree, ::VSIFree)                                                                            \
  X(VSIUnlink, ::VSIUnlink)                                                                        \
  X(VSIGetMemFileBuffer, ::VSIGetMemFileBuffer)

namespace kartovex
{
namespace gdal
{
/** Pointers to GDAL's functions, named as the functions are. */
struct Library
{
#define KARTOVEX_GDAL_POINTER(name, declaration) decltype(&declaration) name = nullptr;
  KARTOVEX_GDAL_FUNCTIONS(KARTOVEX_GDAL_POINTER)
#undef KARTOVEX_GDAL_POINTER
};

/**
 * GDAL's functions, its library loaded on the first call (once per process,
 * safe from any thread); null when the library or one of the functions
 * cannot be found, LoadError() then says why.
 */
const Library* Load();

/** Why Load() failed, as a sentence naming the library; empty when it did not. */
const std::string& LoadError();

/** The functions after a successful Load() (e.g. to release what they made). */
const Library& Loaded();
}
}

#endif
