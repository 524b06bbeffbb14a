// `kartovex convert` from a GeoPackage to a Shapefile against `ogr2ogr` doing
// the same, on 1,000,000 points and on 100,000 polygons with a hole each,
// both with 4 attribute columns (integer, text, real, integer with missing
// values): wall time and peak resident memory of each program, run as a
// child process of its own. The target is a time ratio of at most 0.5.
#include "BenchTiming.h"
#include "ChildRunTiming.h"

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// An unset or empty variable falls back to the current directory. create_directories also makes
// missing parents and accepts a directory that is already there.
std::string WorkDir()
{
  const char* dir = std::getenv("KARTOVEX_BENCH_WORK_DIR");
  const std::string path = std::string(dir && *dir ? dir : ".") + "/ogr";
  std::filesystem::create_directories(path);
  return path;
}

// Any stat failure counts as absent, not just a missing file.
bool Exists(const std::string& path)
{
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The loop runs to sides inclusive, and i % sides brings the last angle back to 0, so the closing
// vertex equals the first exactly: 7 sides give 8 points. The caller owns the returned ring.
OGRGeometryH Ring(double cx, double cy, double r, int sides, bool clockwise)
{
  OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
  for (int i = 0; i <= sides; ++i)
  {
    const double a = (clockwise ? -1 : 1) * 2 * M_PI * (i % sides) / sides;
    OGR_G_AddPoint_2D(ring, cx + r * std::cos(a), cy + r * 0.75 * std::sin(a));
  }
  return ring;
}

// A GeoPackage layer of count points (polygons false) or polygons with a hole.
void Create(const std::string& path, int count, bool polygons)
{
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GPKG"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  if (!ds)
  {
    std::fprintf(stderr, "could not make %s\n", path.c_str());
    std::exit(1);
  }
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, 4326);
  OGRLayerH layer = GDALDatasetCreateLayer(ds, "features", srs, polygons ? wkbPolygon : wkbPoint, nullptr);
  OSRRelease(srs);
  // The order here fixes the field indices 0 to 3 that the feature loop writes by number.
  const std::pair<const char*, OGRFieldType> fields[] = { { "id", OFTInteger },
    { "name", OFTString }, { "value", OFTReal }, { "code", OFTInteger } };
  for (const auto& field : fields)
  {
    OGRFieldDefnH definition = OGR_Fld_Create(field.first, field.second);
    OGR_L_CreateField(layer, definition, TRUE);
    OGR_Fld_Destroy(definition);
  }
  // One transaction spans all the inserts, sparing the GeoPackage's SQLite database a commit for
  // each feature.
  GDALDatasetStartTransaction(ds, FALSE);
  // The fixed seed makes the values repeatable. The state wraps at 32 bits, and dropping its low 8
  // leaves 24, so next() lies in [0, 1).
  unsigned state = 7;
  auto next = [&state]() {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / double(1 << 24);
  };
  for (int i = 0; i < count; ++i)
  {
    OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    OGR_F_SetFieldInteger(feature, 0, i);
    OGR_F_SetFieldString(feature, 1, ("n" + std::to_string(i % 997)).c_str());
    OGR_F_SetFieldDouble(feature, 2, 1000 * next());
    // Rows 0, 7, 14 and so on get an explicit null, which gives the column its missing values.
    if (i % 7 == 0)
    {
      OGR_F_SetFieldNull(feature, 3);
    }
    else
    {
      OGR_F_SetFieldInteger(feature, 3, i % 100);
    }
    OGRGeometryH geometry;
    if (polygons)
    {
      // Polygons stand 400 to a row; i = 401 is centred at (-9.95, 40.04). Outer rings reach at
      // most 0.02 sideways and 0.015 up or down, less than half the spacing, so neighbours never
      // touch.
      const double cx = -10 + (i % 400) * 0.05, cy = 40 + (i / 400) * 0.04;
      geometry = OGR_G_CreateGeometry(wkbPolygon);
      // The polygon takes ownership of both rings. The first one added is the outer boundary and
      // the second, wound the other way, is the hole.
      OGR_G_AddGeometryDirectly(geometry, Ring(cx, cy, 0.02, 7, true));
      OGR_G_AddGeometryDirectly(geometry, Ring(cx, cy, 0.008, 5, false));
    }
    else
    {
      geometry = OGR_G_CreateGeometry(wkbPoint);
      OGR_G_SetPoint_2D(geometry, 0, -10 + 20 * next(), 40 + 10 * next());
    }
    // The feature now owns the geometry, so OGR_F_Destroy frees both.
    OGR_F_SetGeometryDirectly(feature, geometry);
    const OGRErr created = OGR_L_CreateFeature(layer, feature);
    OGR_F_Destroy(feature);
    if (created != OGRERR_NONE)
    {
      std::fprintf(stderr, "could not make %s\n", path.c_str());
      std::exit(1);
    }
  }
  GDALDatasetCommitTransaction(ds);
  GDALClose(ds);
}
}

int main()
{
  GDALAllRegister();
  const std::string dir = WorkDir();
  const std::string tool = bench::KartovexTool();
  struct Fixture
  {
    const char* Name;
    int Count;
    bool Polygons;
  };
  for (const Fixture& f : { Fixture{ "points_1M", 1000000, false }, Fixture{ "polygons_100k", 100000, true } })
  {
    const std::string path = dir + "/" + f.Name + ".gpkg";
    // An existing fixture is reused, so a change to Create takes effect only after the old file is
    // deleted.
    if (!Exists(path))
    {
      Create(path, f.Count, f.Polygons);
    }
    const std::string out = dir + "/" + f.Name;
    const bench::ChildRun ours = bench::BestChildRun({ tool, "convert", "-q", path, out + "_ours.shp" });
    // ogr2ogr takes the destination before the source, the reverse of the convert call above.
    const bench::ChildRun ogr = bench::BestChildRun(
      { "ogr2ogr", "-f", "ESRI Shapefile", "-overwrite", out + "_ogr.shp", path });
    char notes[256];
    // A failed run of either program only marks the note; the exit code stays 0.
    std::snprintf(notes, sizeof notes, "peak ours %.1f MiB  ogr2ogr %.1f MiB; target ratio <= 0.5%s",
      ours.PeakMiB, ogr.PeakMiB, ours.Ok && ogr.Ok ? "" : "  FAILED RUN");
    bench::Report(std::string("gpkg_to_shapefile_") + f.Name, ours.Seconds, { { "ogr2ogr", ogr.Seconds } },
      notes);
  }
  return 0;
}
