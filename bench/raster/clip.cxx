// `kartovex clip` against `gdal_translate -projwin` on the same boxes: wall
// time and peak resident memory of each (a child process of its own, best of
// three runs). Images written by GDAL: 6000 x 6000 Float32, Deflate in
// strips and in tiles, and a 25000 x 25000 Float32 Deflate image of a few MB
// (2.5 GB decoded). The boxes are 500 x 500 pixels in the middle and 18 x 18
// on the huge one.
#include "BenchTiming.h"
#include "ChildRunTiming.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
std::string WorkDir()
{
  const char* dir = std::getenv("KARTOVEX_BENCH_WORK_DIR");
  return dir && *dir ? dir : "/tmp";
}

struct Image
{
  std::string Name;
  int Size;
  std::vector<std::string> Options;
  bool Smooth; // terrain-like values; else the image is left empty (zeros)
  double Box[4]; // xmin, xmax, ymin, ymax in map units (pixel size 1)
  std::string Path;
};

void Create(Image& image)
{
  image.Path = WorkDir() + "/raster_clip_" + image.Name + ".tif";
  char** options = nullptr;
  for (const std::string& o : image.Options)
  {
    options = CSLAddString(options, o.c_str());
  }
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), image.Path.c_str(), image.Size,
    image.Size, 1, GDT_Float32, options);
  CSLDestroy(options);
  double geo[6] = { 0, 1, 0, static_cast<double>(image.Size), 0, -1 };
  GDALSetGeoTransform(ds, geo);
  if (image.Smooth)
  {
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    std::vector<float> row(static_cast<std::size_t>(image.Size));
    for (int y = 0; y < image.Size; ++y)
    {
      for (int x = 0; x < image.Size; ++x)
      {
        row[x] = static_cast<float>(100.0 + 40.0 * std::sin(x * 0.01) * std::cos(y * 0.013));
      }
      if (GDALRasterIO(band, GF_Write, 0, y, image.Size, 1, row.data(), image.Size, 1, GDT_Float32,
            0, 0) != CE_None)
      {
        std::abort();
      }
    }
  }
  GDALClose(ds);
}

std::string Number(double value)
{
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}
}

int main()
{
  GDALAllRegister();
  std::vector<Image> images = {
    { "6000_float32_deflate_strips", 6000, { "COMPRESS=DEFLATE" }, true, { 2750, 3250, 2750, 3250 }, "" },
    { "6000_float32_deflate_tiles", 6000, { "COMPRESS=DEFLATE", "TILED=YES" }, true,
      { 2750, 3250, 2750, 3250 }, "" },
    { "25000_float32_deflate_empty", 25000, { "COMPRESS=DEFLATE" }, false,
      { 12000, 12018, 9000, 9018 }, "" },
  };
  const std::string tool = bench::KartovexTool();
  const std::string ours = WorkDir() + "/raster_clip_ours.tif";
  const std::string theirs = WorkDir() + "/raster_clip_gdal.tif";
  for (Image& image : images)
  {
    Create(image);
    const double* b = image.Box;
    const bench::ChildRun clip = bench::BestChildRun({ tool, "clip", "-q", image.Path, ours,
      "--bounds", Number(b[0]), Number(b[1]), Number(b[2]), Number(b[3]) });
    const bench::ChildRun translate = bench::BestChildRun({ "gdal_translate", "-q", "-projwin",
      Number(b[0]), Number(b[3]), Number(b[1]), Number(b[2]), image.Path, theirs });
    char notes[256];
    std::snprintf(notes, sizeof notes,
      "peak ours %.1f MiB  gdal_translate %.1f MiB = %.2f (targets time and memory <= 1.0)%s",
      clip.PeakMiB, translate.PeakMiB, clip.PeakMiB / translate.PeakMiB,
      clip.Ok && translate.Ok ? "" : "  FAILED RUN");
    bench::Report("raster_clip_" + image.Name, clip.Seconds,
      { { "gdal_translate", translate.Seconds } }, notes);
    std::remove(image.Path.c_str());
  }
  std::remove(ours.c_str());
  std::remove(theirs.c_str());
  for (const std::string& side : { ours, theirs })
  {
    std::remove((side.substr(0, side.size() - 4) + ".tfw").c_str());
  }
  return 0;
}
