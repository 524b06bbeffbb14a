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
  X(DGNOpen, ::kartovex::dgn::DGNOpen)                                                          \
  X(DGNGetDimension, ::kartovex::dgn::DGNGetDimension)                                          \
  X(DGNReadElement, ::kartovex::dgn::DGNReadElement)                                            \
  X(DGNFreeElement, ::kartovex::dgn::DGNFreeElement)                                            \
  X(DGNClose, ::kartovex::dgn::DGNClose)                                                        \
  X(DGNCreate, ::kartovex::dgn::DGNCreate)                                                      \
  X(DGNCreateMultiPointElem, ::kartovex::dgn::DGNCreateMultiPointElem)                          \
  X(DGNCreateComplexHeaderFromGroup, ::kartovex::dgn::DGNCreateComplexHeaderFromGroup)          \
  X(DGNUpdateElemCore, ::kartovex::dgn::DGNUpdateElemCore)                                      \
  X(DGNWriteElement, ::kartovex::dgn::DGNWriteElement)

namespace kartovex::dgn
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
const frame::FunctionTable<Functions>& Library();
}

#endif
