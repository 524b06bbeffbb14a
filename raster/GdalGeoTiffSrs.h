// GDAL's translation between GeoTIFF keys and well-known text. libgdal
// exports these two functions (built on the system's libgeotiff, so they
// take the same GTIF handles) but installs no header for them; their
// declarations follow GDAL's documentation of gt_wkt_srs.h. They are called
// from libgdal loaded on first use (frame/GdalLibraryLoad.h) through the
// table below.
#ifndef GdalGeoTiffSrs_h
#define GdalGeoTiffSrs_h

#include "GdalLibraryLoad.h"

#include <geotiff/geo_normalize.h>
#include <geotiff/geotiff.h>

#include <string>

extern "C"
{
  /** The keys' coordinate system as WKT (free with CPLFree), or null. */
  char* GTIFGetOGISDefn(GTIF* gtif, GTIFDefn* defn);
  /** Sets the keys from WKT (an EPSG authority gives the code keys); true on success. */
  int GTIFSetFromOGISDefn(GTIF* gtif, const char* wkt);
}

// X(name, declaration).
#define KARTOVEX_GEOTIFF_SRS_FUNCTIONS(X)                                                          \
  KARTOVEX_GDAL_CPL_FUNCTIONS(X)                                                                   \
  X(GTIFGetOGISDefn, ::GTIFGetOGISDefn)                                                            \
  X(GTIFSetFromOGISDefn, ::GTIFSetFromOGISDefn)

namespace kartovex::raster
{
/** Pointers to the functions, named as the functions are. */
struct Functions
{
  KARTOVEX_GEOTIFF_SRS_FUNCTIONS(KARTOVEX_GDAL_POINTER)
};

/**
 * The functions, libgdal loaded on the first call (once per process, safe
 * from any thread): Get() is null when GDAL or one of them cannot be found,
 * GetError() then says why.
 */
const frame::FunctionTable<Functions>& Library();
}

#endif
