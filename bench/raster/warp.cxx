// vtkImageReprojection against GDALWarp (gdalwarp's library call) on the same
// work: a 4096 x 4096 Float32 GeoTIFF (uncompressed, UTM zone 33N, smooth
// terrain-like values) read, reprojected to WGS 84 on gdalwarp's default grid
// and written uncompressed, best of three runs. Once on one thread (ours with
// vtkSMPTools on one thread; gdalwarp as it runs by default), once on all
// cores (ours on vtkSMPTools' default; gdalwarp -multi -wo NUM_THREADS=ALL_CPUS).
// Targets: at most 1.0x gdalwarp on one thread, at most 0.3x on all cores.
#include "BenchTiming.h"

#include "vtkCoordinateSystem.h"
#include "vtkGeoTIFFReader.h"
#include "vtkGeoTIFFWriter.h"
#include "vtkImageReprojection.h"
#include "vtkNew.h"
#include "vtkSMPTools.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Writes one synthetic GeoTIFF, then times a VTK pipeline and GDALWarp on it for each resampling
// mode, first on one thread and then on all cores. Both sides go from file to file, so opening,
// decoding and writing count in both times. CreateSource has to finish before the loop, since each
// timed run opens its file. A failed run does not stop the program: it only marks its report line,
// and the three files are deleted at the end.
constexpr int Size = 4096;

std::string WorkDir()
{
  const char* dir = std::getenv("KARTOVEX_BENCH_WORK_DIR");
  return dir && *dir ? dir : "/tmp";
}

void CreateSource(const std::string& path)
{
  GDALDatasetH ds =
    GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), Size, Size, 1, GDT_Float32, nullptr);
  // North-up: the top left corner is at (400000, 5200000) and rows go south. 4096 pixels of 25 m
  // span 102,400 m, so eastings end at 502400, just past the zone's central meridian at 500000.
  const double geo[6] = { 400000, 25, 0, 5200000, 0, -25 };
  GDALSetGeoTransform(ds, const_cast<double*>(geo));
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, 32633);
  char* wkt = nullptr;
  OSRExportToWkt(srs, &wkt);
  GDALSetProjection(ds, wkt);
  CPLFree(wkt);
  OSRDestroySpatialReference(srs);
  GDALRasterBandH band = GDALGetRasterBand(ds, 1);
  std::vector<float> row(Size);
  for (int y = 0; y < Size; ++y)
  {
    for (int x = 0; x < Size; ++x)
    {
      // Values stay between 200 and 800; one wave in x takes about 2094 pixels (2 pi / 0.003), so
      // a row holds almost two.
      row[x] = static_cast<float>(500.0 + 300.0 * std::sin(x * 0.003) * std::cos(y * 0.0021));
    }
    if (GDALRasterIO(band, GF_Write, 0, y, Size, 1, row.data(), Size, 1, GDT_Float32, 0, 0) !=
      CE_None)
    {
      std::abort();
    }
  }
  // Closing flushes GDAL's cached blocks; before that the file may be incomplete for the runs that
  // open it.
  GDALClose(ds);
}

// Builds a new pipeline on each call, so no output kept from an earlier run can shorten the next
// one.
bool Ours(const std::string& in, const std::string& out, int mode)
{
  vtkNew<vtkGeoTIFFReader> reader;
  reader->SetFileName(in.c_str());
  vtkNew<vtkCoordinateSystem> target;
  target->SetPropertyString("+proj=longlat +datum=WGS84");
  target->SetAuthoritySource("EPSG:4326");
  vtkNew<vtkImageReprojection> warp;
  warp->SetInputConnection(reader->GetOutputPort());
  warp->SetSourceCoordinateSystem(reader->GetCoordinateSystem());
  warp->SetTargetCoordinateSystem(target);
  warp->SetResamplingMode(mode);
  vtkNew<vtkGeoTIFFWriter> writer;
  writer->SetInputConnection(warp->GetOutputPort());
  writer->SetCoordinateSystem(target);
  writer->SetCompressionToNoCompression();
  writer->WriteWorldFileOff();
  writer->SetFileName(out.c_str());
  // The pipeline runs on demand: this call pulls the read and the reprojection through, and the
  // lines above only connect them.
  writer->Write();
  return writer->GetErrorCode() == 0;
}

// Takes its settings as gdalwarp command-line arguments. True needs both a result dataset and no
// usage error.
bool Theirs(const std::string& in, const std::string& out, const char* mode, bool multi)
{
  std::vector<std::string> args = { "-overwrite", "-q", "-t_srs", "EPSG:4326", "-r", mode };
  if (multi)
  {
    args.insert(args.end(), { "-multi", "-wo", "NUM_THREADS=ALL_CPUS" });
  }
  char** argv = nullptr;
  for (const std::string& a : args)
  {
    argv = CSLAddString(argv, a.c_str());
  }
  GDALWarpAppOptions* options = GDALWarpAppOptionsNew(argv, nullptr);
  CSLDestroy(argv);
  GDALDatasetH source = GDALOpen(in.c_str(), GA_ReadOnly);
  int usageError = 0;
  GDALDatasetH result = GDALWarp(out.c_str(), nullptr, 1, &source, options, &usageError);
  GDALWarpAppOptionsFree(options);
  const bool ok = result != nullptr && !usageError;
  if (result)
  {
    // Closing the result writes out what is still cached, so the output's full cost falls inside
    // the timed call.
    GDALClose(result);
  }
  GDALClose(source);
  return ok;
}
}

int main()
{
  GDALAllRegister();
  const std::string in = WorkDir() + "/raster_warp_source.tif";
  const std::string ours = WorkDir() + "/raster_warp_ours.tif";
  const std::string theirs = WorkDir() + "/raster_warp_gdal.tif";
  CreateSource(in);
  // Read before the loop sets one thread; read later, it could return 1 and the all-cores runs
  // would lose their threads.
  const int allThreads = vtkSMPTools::GetEstimatedNumberOfThreads();
  const struct
  {
    // Goes to gdalwarp as the value of -r as well as into the report name, so it must be spelled
    // as gdalwarp expects.
    const char* Name;
    int Mode;
  } modes[] = { { "near", vtkImageReprojection::Nearest },
    { "bilinear", vtkImageReprojection::Bilinear }, { "cubic", vtkImageReprojection::Cubic } };
  for (const auto& mode : modes)
  {
    for (bool multi : { false, true })
    {
      bool ok = true;
      vtkSMPTools::Initialize(multi ? allThreads : 1);
      // The call stands left of && so that it runs even when ok is already false; the other way
      // round, a run after a failure would be skipped and timed as almost nothing.
      const double ourTime = bench::BestSeconds([&] { ok = Ours(in, ours, mode.Mode) && ok; });
      const double gdalTime =
        bench::BestSeconds([&] { ok = Theirs(in, theirs, mode.Name, multi) && ok; });
      char notes[160];
      // The temporary string behind c_str() lives until the end of this full expression, so the
      // pointer stays valid for snprintf.
      std::snprintf(notes, sizeof notes, "%d x %d Float32, %s (target <= %s)%s", Size, Size,
        multi ? ("all " + std::to_string(allThreads) + " threads").c_str() : "one thread",
        multi ? "0.3" : "1.0", ok ? "" : "  FAILED RUN");
      bench::Report(std::string("raster_warp_") + mode.Name + (multi ? "_all_cores" : "_1_thread"),
        ourTime, { { multi ? "gdalwarp_multi" : "gdalwarp", gdalTime } }, notes);
    }
  }
  vtkSMPTools::Initialize(allThreads);
  for (const std::string& path : { in, ours, theirs })
  {
    std::remove(path.c_str());
  }
  return 0;
}
