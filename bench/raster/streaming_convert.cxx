// `kartovex convert` from one GeoTIFF to another against gdal_translate: wall
// time and peak resident memory of each (a child process of its own), on a
// 20000 x 20000 Byte image, tiled and Deflate-compressed (400 MB of pixels in
// a few MB). The tool writes band by band of rows, so its peak stays near a
// band's, not the image's.
#include "BenchTiming.h"
#include "ChildRunTiming.h"

#include <gdal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
std::string WorkDir()
{
  const char* dir = std::getenv("KARTOVEX_BENCH_WORK_DIR");
  return dir ? dir : "/tmp";
}

bool Exists(const std::string& path)
{
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// A gradient with noise, so that Deflate has something to do.
bool MakeImage(const std::string& path, int size)
{
  GDALAllRegister();
  GDALDriverH driver = GDALGetDriverByName("GTiff");
  const char* options[] = { "TILED=YES", "COMPRESS=DEFLATE", nullptr };
  GDALDatasetH data =
    GDALCreate(driver, path.c_str(), size, size, 1, GDT_Byte, const_cast<char**>(options));
  if (!data)
  {
    return false;
  }
  double transform[6] = { 500000, 30, 0, 4200000, 0, -30 };
  GDALSetGeoTransform(data, transform);
  std::vector<unsigned char> row(static_cast<std::size_t>(size) * 256);
  bool ok = true;
  for (int y = 0; y < size && ok; y += 256)
  {
    const int rows = std::min(256, size - y);
    for (int j = 0; j < rows; ++j)
    {
      for (int x = 0; x < size; ++x)
      {
        row[static_cast<std::size_t>(j) * size + x] =
          static_cast<unsigned char>((x / 64 + (y + j) / 64 + ((x * 31 + j * 17) & 7)) & 255);
      }
    }
    ok = GDALRasterIO(GDALGetRasterBand(data, 1), GF_Write, 0, y, size, rows, row.data(), size,
           rows, GDT_Byte, 0, 0) == CE_None;
  }
  GDALClose(data);
  return ok;
}
}

int main()
{
  const int size = 20000;
  const std::string source = WorkDir() + "/raster20000.tif";
  // Made in a child process: the peaks measured below would otherwise start
  // from this process's memory at the fork (GDAL's block cache among it).
  bool made = Exists(source);
  if (!made)
  {
    const pid_t child = fork();
    if (child == 0)
    {
      _exit(MakeImage(source, size) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    made = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  if (!made)
  {
    std::printf("raster_convert_tiff_20000: could not make %s\n", source.c_str());
    return 1;
  }
  const std::string out = WorkDir() + "/raster20000_";
  const bench::ChildRun ours =
    bench::BestChildRun({ bench::KartovexTool(), "convert", "-q", source, out + "ours.tif" }, 2);
  const bench::ChildRun gdal = bench::BestChildRun(
    { "gdal_translate", "-q", "-co", "COMPRESS=LZW", source, out + "gdal.tif" }, 2);
  char notes[256];
  std::snprintf(notes, sizeof notes,
    "peak ours %.1f MiB  gdal_translate %.1f MiB = %.2f (image 381 MiB; target ours < 200)%s",
    ours.PeakMiB, gdal.PeakMiB, gdal.PeakMiB > 0 ? ours.PeakMiB / gdal.PeakMiB : 0.0,
    ours.Ok && gdal.Ok ? "" : "  FAILED RUN");
  bench::Report("raster_convert_tiff_20000", ours.Seconds, { { "gdal_translate", gdal.Seconds } },
    notes);
  return 0;
}
