// Map placement of a raster: the affine map from pixel centres to map
// coordinates, as a world file states it, and its forms in GeoTIFF tags
// (ModelPixelScale + ModelTiepoint, or ModelTransformation) and in a VTK
// image (origin at the centre of the bottom-left pixel, spacing, direction).
// Plain C++, free of VTK types.
#ifndef GeoTiffPlacement_h
#define GeoTiffPlacement_h

#include "TiffFileHandle.h"

#include <cstdint>
#include <string>

typedef struct gtiff GTIF;
struct pj_ctx;

namespace kartovex::raster
{
/**
 * Pixel (column i, row j from the top) has its centre at
 * x = C + A i + B j, y = F + D i + E j (the world-file terms).
 */
struct RasterPlacement
{
  double A = 1, D = 0, B = 0, E = -1, C = 0, F = 0;
  /** True when B and D are 0, A > 0 and E < 0: north up, no rotation or flip. */
  bool IsNorthUp() const { return this->B == 0 && this->D == 0 && this->A > 0 && this->E < 0; }
};

/** Placement from the six world-file values A, D, B, E, C, F. */
RasterPlacement PlacementFromWorldFile(const double values[6]);
void PlacementToWorldFile(const RasterPlacement& placement, double values[6]);

/** A VTK image's geometry in the plane (x and y axes only). */
struct ImageGeometry
{
  double Origin[2] = { 0, 0 };
  double Spacing[2] = { 1, 1 };
  double Direction[4] = { 1, 0, 0, 1 }; // row-major 2 x 2
};

/**
 * The VTK geometry of an image of the given number of rows, whose first
 * VTK row is the file's last row. Spacing is the length of each pixel
 * step; rotation and flips go to the direction.
 */
ImageGeometry GeometryFromPlacement(const RasterPlacement& placement, std::uint32_t rows);
RasterPlacement PlacementFromGeometry(const ImageGeometry& geometry, std::uint32_t rows);

/**
 * True when a GDAL-style geotransform (upper-left corner x, A, B, corner y,
 * D, E) describes the same placement as `placement` of an image of the
 * given size, to within the rounding a double makes of the first pixel's
 * centre (corner + half a step) and of the steps: then its corner is the
 * exact one of that placement. An image moved by any part of a pixel, or
 * rescaled, does not fit.
 */
bool GeoTransformFitsPlacement(
  const double transform[6], const RasterPlacement& placement, std::uint32_t columns, std::uint32_t rows);

/** A GeoTIFF key reader or writer for an open file; messages go to the file's handle. */
class GeoKeys
{
public:
  explicit GeoKeys(TiffFileHandle& file);
  ~GeoKeys();
  GeoKeys(const GeoKeys&) = delete;
  GeoKeys& operator=(const GeoKeys&) = delete;

  GTIF* Get() const { return this->Handle; }

  /**
   * The placement from ModelTiepoint + ModelPixelScale or from
   * ModelTransformation, honouring PixelIsPoint as GDAL does (the tiepoint
   * then names a pixel centre). False when the file holds neither.
   * corner, when given, gets the upper-left corner of the first pixel as the
   * tags state it (GDAL's geotransform terms 0 and 3): with huge pixels the
   * placement's centre cannot hold it exactly.
   */
  bool ReadPlacement(RasterPlacement& placement, double* corner = nullptr) const;

  /**
   * The coordinate system keys as PROJ parameter text; empty when there are
   * none. A system the keys name by EPSG code takes PROJ's text of that code.
   */
  std::string ReadProjText() const;

  /**
   * The coordinate system keys as GDAL reads them, as well-known text (with
   * the EPSG authority of a system the keys name by code); empty when there
   * are none or GDAL cannot read them.
   */
  std::string ReadWkt() const;

  /**
   * The EPSG code of the coordinate system: ProjectedCSTypeGeoKey of a
   * projected system or GeographicTypeGeoKey of a geographic one when they
   * name a code, else the code of wkt (GDAL's reading of the keys) by the
   * library's one identification rule (kartovex_proj::IdentifiedCode, EPSG
   * only); 0 when there is none.
   */
  int ReadEpsgCode(const std::string& wkt) const;

  /**
   * Writes the placement tags (ModelPixelScale and ModelTiepoint for a
   * north-up image, else ModelTransformation) and the PixelIsArea key.
   * corner, when given, is the upper-left corner of the first pixel to
   * write in place of the one worked out from the placement's centre.
   */
  bool WritePlacement(const RasterPlacement& placement, const double* corner = nullptr);

  /**
   * The coordinate system keys from WKT (a system with an EPSG authority
   * is written by its code), or, failing that, from PROJ parameter text.
   */
  bool WriteWkt(const std::string& wkt);
  bool WriteProjText(const std::string& projText);

  /** Writes the key directory into the file; before the image data. */
  bool Flush();

private:
  TiffFileHandle& File;
  GTIF* Handle = nullptr;
  pj_ctx* Context = nullptr; // libgeotiff's PROJ look-ups, silent
};

/** PROJ's parameter text of a CRS (without +type=crs), empty when it has none. */
std::string ProjTextOf(pj_ctx* context, const char* definition);
}

#endif
