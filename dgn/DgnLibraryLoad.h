// The functions of GDAL's DGN library (DgnLibrary.h) and of its messages
// that the DGN reader, the DGN writer and the tool's design file description
// call, from libgdal loaded on first use (frame/GdalLibraryLoad.h).
#ifndef DgnLibraryLoad_h
#define DgnLibraryLoad_h

#include "DgnLibrary.h"
#include "GdalLibraryLoad.h"

#include <string>

// X(name, declaration).
#define KARTOVEX_DGN_FUNCTIONS(X)                                                                  \
  KARTOVEX_GDAL_CPL_FUNCTIONS(X)                                                                   \
  X(DGNOpen, ::kartovex::dgnlib::DGNOpen)                                                          \
  X(DGNGetDimension, ::kartovex::dgnlib::DGNGetDimension)                                          \
  X(DGNReadElement, ::kartovex::dgnlib::DGNReadElement)                                            \
  X(DGNFreeElement, ::kartovex::dgnlib::DGNFreeElement)                                            \
  X(DGNClose, ::kartovex::dgnlib::DGNClose)                                                        \
  X(DGNCreate, ::kartovex::dgnlib::DGNCreate)                                                      \
  X(DGNCreateMultiPointElem, ::kartovex::dgnlib::DGNCreateMultiPointElem)                          \
  X(DGNCreateComplexHeaderFromGroup, ::kartovex::dgnlib::DGNCreateComplexHeaderFromGroup)          \
  X(DGNUpdateElemCore, ::kartovex::dgnlib::DGNUpdateElemCore)                                      \
  X(DGNWriteElement, ::kartovex::dgnlib::DGNWriteElement)

namespace kartovex
{
namespace dgnlib
{
/** Pointers to the functions, named as the functions are. */
struct Functions
{
  KARTOVEX_DGN_FUNCTIONS(KARTOVEX_GDAL_POINTER)
};

/**
 * The functions, libgdal loaded on the first call (once per process, safe
 * from any thread): Get() is null when GDAL or one of them cannot be found,
 * GetError() then says why.
 */
const gdal::FunctionTable<Functions>& Library();
}
}

#endif
