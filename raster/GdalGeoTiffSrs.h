// GDAL's translation between GeoTIFF keys and well-known text. libgdal
// exports these two functions (built on the system's libgeotiff, so they
// take the same GTIF handles) but installs no header for them; their
// declarations follow GDAL's documentation of gt_wkt_srs.h.
#ifndef GdalGeoTiffSrs_h
#define GdalGeoTiffSrs_h

#include <geotiff/geo_normalize.h>
#include <geotiff/geotiff.h>

extern "C"
{
  /** The keys' coordinate system as WKT (free with CPLFree), or null. */
  char* GTIFGetOGISDefn(GTIF* gtif, GTIFDefn* defn);
  /** Sets the keys from WKT (an EPSG authority gives the code keys); true on success. */
  int GTIFSetFromOGISDefn(GTIF* gtif, const char* wkt);
}

#endif
