#include "GeoTiffPlacement.h"

#include "GdalGeoTiffSrs.h"
#include "ProjDatabase.h"

#include <geotiff/geo_normalize.h>
#include <geotiff/geotiff.h>
#include <geotiff/geovalues.h>
#include <geotiff/xtiffio.h>
#include <proj.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>

namespace kartovex::raster
{
namespace
{
void OnGeoTiffMessage(GTIF* gtif, int level, const char* fmt, ...)
{
  char text[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  TiffFileHandle* file = static_cast<TiffFileHandle*>(GTIFGetUserData(gtif));
  if (!file)
  {
    return;
  }
  if (level == LIBGEOTIFF_ERROR)
  {
    file->AddError(std::string("GeoTIFF: ") + text);
  }
  else
  {
    file->AddWarning(std::string("GeoTIFF: ") + text);
  }
}

void OnProjMessage(void* user, int, const char* text)
{
  if (user && text)
  {
    static_cast<TiffFileHandle*>(user)->AddWarning(std::string("PROJ: ") + text);
  }
}

// A unit libgeotiff converts without a look-up, or one PROJ's database holds
// in that category. libgeotiff (for itself and for GDAL) looks any other code
// up in a PROJ context of its own, whose failure PROJ prints on stderr.
bool KnownUnit(pj_ctx* context, unsigned short code, const char* category)
{
  const bool angular = std::strcmp(category, "angular") == 0;
  if (code == KvUserDefined || (angular && ((code >= 9101 && code <= 9110) || code == 9122)) ||
    (!angular && code >= 9001 && code <= 9003))
  {
    return true;
  }
  const char* found = nullptr;
  const std::string number = std::to_string(code);
  return context &&
    proj_uom_get_info_from_database(context, "EPSG", number.c_str(), nullptr, nullptr, &found) &&
    found && std::strcmp(found, category) == 0;
}

bool Finite(const double* v, int n)
{
  for (int i = 0; i < n; ++i)
  {
    if (!std::isfinite(v[i]))
    {
      return false;
    }
  }
  return true;
}

// libgeotiff prints the numbers of a definition with %f into a fixed buffer
// of 512 bytes: a value such as 1e300 overruns it. Far beyond any real
// parameter (and below what the buffer holds for every projection), this
// bound keeps hostile keys away from that code.
constexpr double MaxPrintedParameter = 1e15;

bool PrintableDefinition(const GTIFDefn& d)
{
  double values[5 + 7 + MAX_GTIF_PROJPARMS] = { d.UOMLengthInMeters, d.UOMAngleInDegrees,
    d.PMLongToGreenwich, d.SemiMajor, d.SemiMinor };
  std::copy(d.TOWGS84, d.TOWGS84 + 7, values + 5);
  std::copy(d.ProjParm, d.ProjParm + MAX_GTIF_PROJPARMS, values + 12);
  for (double v : values)
  {
    if (!std::isfinite(v) || std::fabs(v) > MaxPrintedParameter)
    {
      return false;
    }
  }
  return true;
}
}

RasterPlacement PlacementFromWorldFile(const double values[6])
{
  RasterPlacement p;
  p.A = values[0];
  p.D = values[1];
  p.B = values[2];
  p.E = values[3];
  p.C = values[4];
  p.F = values[5];
  return p;
}

void PlacementToWorldFile(const RasterPlacement& p, double values[6])
{
  values[0] = p.A;
  values[1] = p.D;
  values[2] = p.B;
  values[3] = p.E;
  values[4] = p.C;
  values[5] = p.F;
}

ImageGeometry GeometryFromPlacement(const RasterPlacement& p, std::uint32_t rows)
{
  // VTK row jv is file row rows - 1 - jv, so one VTK row step is (-B, -E).
  ImageGeometry g;
  const double last = rows > 0 ? rows - 1.0 : 0.0;
  g.Origin[0] = p.C + p.B * last;
  g.Origin[1] = p.F + p.E * last;
  const double sx = std::hypot(p.A, p.D);
  const double sy = std::hypot(p.B, p.E);
  g.Spacing[0] = sx > 0 ? sx : 1;
  g.Spacing[1] = sy > 0 ? sy : 1;
  if (sx > 0 && sy > 0)
  {
    g.Direction[0] = p.A / sx;
    g.Direction[2] = p.D / sx;
    g.Direction[1] = -p.B / sy;
    g.Direction[3] = -p.E / sy;
  }
  return g;
}

RasterPlacement PlacementFromGeometry(const ImageGeometry& g, std::uint32_t rows)
{
  RasterPlacement p;
  const double last = rows > 0 ? rows - 1.0 : 0.0;
  p.A = g.Direction[0] * g.Spacing[0];
  p.D = g.Direction[2] * g.Spacing[0];
  p.B = -g.Direction[1] * g.Spacing[1];
  p.E = -g.Direction[3] * g.Spacing[1];
  p.C = g.Origin[0] - p.B * last;
  p.F = g.Origin[1] - p.E * last;
  // Exact zeros for the axis-aligned case (no -0 in the world file).
  p.B = p.B == 0 ? 0 : p.B;
  p.D = p.D == 0 ? 0 : p.D;
  return p;
}

bool GeoTransformFitsPlacement(
  const double t[6], const RasterPlacement& p, std::uint32_t columns, std::uint32_t rows)
{
  for (int k = 0; k < 6; ++k)
  {
    if (!std::isfinite(t[k]))
    {
      return false;
    }
  }
  // The rounding of a few double operations on the largest magnitude the
  // placement reaches over the image, but never as much as a quarter step.
  const double steps = std::abs(p.A) + std::abs(p.B) + std::abs(p.D) + std::abs(p.E);
  const double reach = std::abs(p.C) + std::abs(p.F) +
    (std::abs(p.A) + std::abs(p.D)) * columns + (std::abs(p.B) + std::abs(p.E)) * rows;
  const double smallest = std::min(std::hypot(p.A, p.D), std::hypot(p.B, p.E));
  const double epsilon = std::numeric_limits<double>::epsilon();
  const double slack = std::min(16 * epsilon * reach, 0.25 * smallest);
  const double stepSlack = 16 * epsilon * steps;
  const bool sameSteps = std::abs(t[1] - p.A) <= stepSlack && std::abs(t[2] - p.B) <= stepSlack &&
    std::abs(t[4] - p.D) <= stepSlack && std::abs(t[5] - p.E) <= stepSlack;
  return sameSteps && std::abs(t[0] + 0.5 * (t[1] + t[2]) - p.C) <= slack &&
    std::abs(t[3] + 0.5 * (t[4] + t[5]) - p.F) <= slack;
}

GeoKeys::GeoKeys(TiffFileHandle& file)
  : File(file)
{
  TIFF* tif = file.Get();
  // A file read without a key directory has no keys: libgeotiff's tables (a
  // quarter of a megabyte for each handle) are not made for it.
  std::uint16_t count = 0;
  std::uint16_t* directory = nullptr;
  if (tif &&
    (TIFFGetMode(tif) != O_RDONLY ||
      TIFFGetField(tif, TIFFTAG_GEOKEYDIRECTORY, &count, &directory)))
  {
    this->Handle = GTIFNewEx(tif, &OnGeoTiffMessage, &file);
  }
  this->Context = proj_context_create();
  if (this->Context)
  {
    proj_log_func(this->Context, &file, &OnProjMessage);
    if (this->Handle)
    {
      GTIFAttachPROJContext(this->Handle, this->Context);
    }
  }
}

GeoKeys::~GeoKeys()
{
  if (this->Handle)
  {
    GTIFFree(this->Handle);
  }
  if (this->Context)
  {
    proj_context_destroy(this->Context);
  }
}

std::string ProjTextOf(pj_ctx* context, const char* definition)
{
  PJ* crs = proj_create(context, definition);
  const std::string text = kartovex::coords::ParameterText(context, crs);
  proj_destroy(crs);
  return text;
}

bool GeoKeys::ReadPlacement(RasterPlacement& placement, double* corner) const
{
  TIFF* tif = this->File.Get();
  if (!tif)
  {
    return false;
  }
  unsigned short rasterType = RasterPixelIsArea;
  if (this->Handle)
  {
    GTIFKeyGetSHORT(this->Handle, GTRasterTypeGeoKey, &rasterType, 0, 1);
  }
  // Raster coordinate of a pixel's centre: (i + 0.5, j + 0.5) for areas; a
  // PixelIsPoint file names the centre itself.
  const double centre = rasterType == RasterPixelIsPoint ? 0.0 : 0.5;

  double a, b, c, d, e, f;
  std::uint16_t count = 0;
  double* values = nullptr;
  if (TIFFGetField(tif, TIFFTAG_GEOTRANSMATRIX, &count, &values) && count >= 16 && values &&
    Finite(values, 16))
  {
    a = values[0];
    b = values[1];
    c = values[3];
    d = values[4];
    e = values[5];
    f = values[7];
  }
  else
  {
    std::uint16_t scaleCount = 0, tieCount = 0;
    double *scale = nullptr, *tie = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_GEOPIXELSCALE, &scaleCount, &scale) || scaleCount < 2 ||
      !scale || !TIFFGetField(tif, TIFFTAG_GEOTIEPOINTS, &tieCount, &tie) || tieCount < 6 ||
      !tie || !Finite(scale, 2) || !Finite(tie, 6))
    {
      return false;
    }
    a = scale[0];
    b = 0;
    c = tie[3] - tie[0] * scale[0];
    d = 0;
    e = -scale[1];
    f = tie[4] + tie[1] * scale[1];
  }
  if (a * e - b * d == 0)
  {
    return false;
  }
  placement.A = a;
  placement.B = b;
  placement.D = d;
  placement.E = e;
  placement.C = c + (a + b) * centre;
  placement.F = f + (d + e) * centre;
  if (corner)
  {
    // A PixelIsPoint tiepoint names a centre: its corner lies half a step before.
    corner[0] = c - (a + b) * (0.5 - centre);
    corner[1] = f - (d + e) * (0.5 - centre);
  }
  return true;
}

namespace
{
// GDAL's reading of the keys (datum, exact parameters, the codes of catalogue
// systems) as WKT; empty when it finds none.
std::string WktOf(GTIF* handle, GTIFDefn* defn, TiffFileHandle& file)
{
  const kartovex::raster::Functions* gdal = kartovex::raster::Library().Get();
  if (!gdal)
  {
    file.AddWarning("GeoTIFF: " + kartovex::raster::Library().GetError());
    return std::string();
  }
  gdal->CPLPushErrorHandler(gdal->CPLQuietErrorHandler);
  char* wkt = gdal->GTIFGetOGISDefn(handle, defn);
  gdal->CPLPopErrorHandler();
  std::string text = wkt ? wkt : "";
  gdal->VSIFree(wkt);
  return text;
}
}

std::string GeoKeys::ReadWkt() const
{
  GTIFDefn* defn = this->Handle ? GTIFAllocDefn() : nullptr;
  std::string text;
  if (defn && GTIFGetDefn(this->Handle, defn) && defn->DefnSet)
  {
    text = WktOf(this->Handle, defn, this->File);
  }
  if (defn)
  {
    GTIFFreeDefn(defn);
  }
  return text;
}

std::string GeoKeys::ReadProjText() const
{
  if (!this->Handle)
  {
    return std::string();
  }
  // Unit keys are checked before libgeotiff and GDAL read them.
  const struct
  {
    geokey_t Key;
    const char* Category;
  } unitKeys[] = { { GeogAngularUnitsGeoKey, "angular" }, { GeogAzimuthUnitsGeoKey, "angular" },
    { GeogLinearUnitsGeoKey, "linear" }, { ProjLinearUnitsGeoKey, "linear" },
    { VerticalUnitsGeoKey, "linear" } };
  for (const auto& unitKey : unitKeys)
  {
    unsigned short code = 0;
    if (GTIFKeyGetSHORT(this->Handle, unitKey.Key, &code, 0, 1) == 1 &&
      !KnownUnit(this->Context, code, unitKey.Category))
    {
      this->File.AddWarning("GeoTIFF: unknown " + std::string(unitKey.Category) + " unit " +
        std::to_string(code) + ", coordinate system ignored");
      return std::string();
    }
  }
  GTIFDefn* defn = GTIFAllocDefn();
  std::string text;
  if (defn && GTIFGetDefn(this->Handle, defn) && defn->DefnSet)
  {
    // GDAL's reading of the keys as WKT, then PROJ's parameters of that WKT.
    const std::string wkt = WktOf(this->Handle, defn, this->File);
    if (!wkt.empty())
    {
      text = ProjTextOf(this->Context, wkt.c_str());
    }
  }
  if (text.empty() && defn && defn->DefnSet && !PrintableDefinition(*defn))
  {
    this->File.AddWarning("GeoTIFF: coordinate system parameters out of range, ignored");
  }
  else if (text.empty() && defn && defn->DefnSet)
  {
    if (char* proj = GTIFGetProj4Defn(defn))
    {
      text = proj;
      GTIFFreeMemory(proj);
    }
    // libgeotiff names the oblique stereographic "stere", which PROJ takes
    // for the polar/equatorial one; PROJ's name for it is "sterea".
    const std::string stere = "+proj=stere ";
    if (defn->CTProjection == CT_ObliqueStereographic && text.compare(0, stere.size(), stere) == 0)
    {
      text.replace(0, stere.size(), "+proj=sterea ");
    }
  }
  if (defn)
  {
    GTIFFreeDefn(defn);
  }
  return text;
}

int GeoKeys::ReadEpsgCode(const std::string& wkt) const
{
  if (!this->Handle)
  {
    return 0;
  }
  unsigned short model = 0, code = 0;
  GTIFKeyGetSHORT(this->Handle, GTModelTypeGeoKey, &model, 0, 1);
  const geokey_t key = model == ModelTypeProjected ? ProjectedCSTypeGeoKey
    : model == ModelTypeGeographic                 ? GeographicTypeGeoKey
                                                   : geokey_t(0);
  if (key && GTIFKeyGetSHORT(this->Handle, key, &code, 0, 1) == 1 && code != 0 &&
    code != KvUserDefined)
  {
    return code;
  }
  if (wkt.empty() || !this->Context)
  {
    return 0;
  }
  // Else by the library's one rule: PROJ's one full identification.
  PJ* crs = proj_create(this->Context, wkt.c_str());
  const int found = crs ? kartovex::coords::IdentifiedCode(this->Context, crs, nullptr, "EPSG") : 0;
  proj_destroy(crs);
  return found;
}

bool GeoKeys::WritePlacement(const RasterPlacement& p, const double* corner)
{
  TIFF* tif = this->File.Get();
  if (!tif || !this->Handle)
  {
    return false;
  }
  // Tags name pixel corners: the upper-left corner lies half a pixel step
  // before the first centre.
  const double c = corner ? corner[0] : p.C - 0.5 * (p.A + p.B);
  const double f = corner ? corner[1] : p.F - 0.5 * (p.D + p.E);
  bool ok;
  if (p.IsNorthUp())
  {
    double scale[3] = { p.A, -p.E, 0.0 };
    double tie[6] = { 0.0, 0.0, 0.0, c, f, 0.0 };
    ok = TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, 3, scale) &&
      TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, 6, tie);
  }
  else
  {
    double matrix[16] = { p.A, p.B, 0, c, p.D, p.E, 0, f, 0, 0, 0, 0, 0, 0, 0, 1 };
    ok = TIFFSetField(tif, TIFFTAG_GEOTRANSMATRIX, 16, matrix) != 0;
  }
  return GTIFKeySet(this->Handle, GTRasterTypeGeoKey, TYPE_SHORT, 1, RasterPixelIsArea) && ok;
}

bool GeoKeys::WriteWkt(const std::string& wkt)
{
  if (!this->Handle || wkt.empty())
  {
    return false;
  }
  const kartovex::raster::Functions* gdal = kartovex::raster::Library().Get();
  if (!gdal)
  {
    this->File.AddWarning("GeoTIFF: " + kartovex::raster::Library().GetError());
    return false;
  }
  gdal->CPLPushErrorHandler(gdal->CPLQuietErrorHandler);
  const int ok = gdal->GTIFSetFromOGISDefn(this->Handle, wkt.c_str());
  gdal->CPLPopErrorHandler();
  return ok != 0;
}

bool GeoKeys::WriteProjText(const std::string& projText)
{
  return this->Handle && !projText.empty() && GTIFSetFromProj4(this->Handle, projText.c_str());
}

bool GeoKeys::Flush()
{
  return this->Handle && GTIFWriteKeys(this->Handle);
}
}
