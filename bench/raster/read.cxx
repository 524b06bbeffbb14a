// Reading 4096 x 4096 TIFF images into memory, rows bottom-up as VTK keeps
// them: vtkTIFFReaderX's Update() against a raw libtiff loop that decodes
// each strip or tile and copies its rows to their flipped place (the floor),
// and against GDAL's RasterIO into a pixel-interleaved buffer (which does
// not flip). Fixtures are written by GDAL.
#include "BenchTiming.h"

#include "vtkDataArray.h"
#include "vtkImageData.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkTIFFReaderX.h"

#include <gdal.h>
#include <cpl_conv.h>
#include <cpl_string.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Writes four TIFF fixtures with GDAL, then times three readers on each one and reports the VTK
// reader's time next to the two peers. MakeFixture sets a fixture's Path, so it must run before
// any reader gets that path. Each reader opens, decodes and closes the file within one timed call
// and returns a size, which main adds to a sink. ReadOurs counts values while the others count
// bytes, so the sum shows only whether something was read.
constexpr int Size = 4096;

// Type and Bands shape the file and later size ReadGdal's buffer, so they must match what is on
// disk. Options holds GDAL creation options, and Path stays empty until MakeFixture fills it.
struct Fixture
{
  std::string Name;
  GDALDataType Type;
  int Bands;
  std::vector<std::string> Options;
  std::string Path;
};

// An unset and an empty variable both fall back to /tmp.
std::string WorkDir()
{
  const char* dir = std::getenv("KARTOVEX_BENCH_WORK_DIR");
  return dir && *dir ? dir : "/tmp";
}

void MakeFixture(Fixture& f)
{
  f.Path = WorkDir() + "/raster_read_" + f.Name + ".tif";
  GDALDriverH driver = GDALGetDriverByName("GTiff");
  // A null list is a valid empty one; CSLAddString may move the list as it grows, so its result
  // must replace the old pointer.
  char** options = nullptr;
  for (const std::string& o : f.Options)
  {
    options = CSLAddString(options, o.c_str());
  }
  GDALDatasetH ds = GDALCreate(driver, f.Path.c_str(), Size, Size, f.Bands, f.Type, options);
  CSLDestroy(options);
  const int bytes = GDALGetDataTypeSizeBytes(f.Type);
  // One row of one band: 4096 * 4 = 16384 bytes for Float32, 4096 for Byte.
  std::vector<unsigned char> row(static_cast<std::size_t>(Size) * bytes);
  for (int b = 1; b <= f.Bands; ++b)
  {
    GDALRasterBandH band = GDALGetRasterBand(ds, b);
    for (int y = 0; y < Size; ++y)
    {
      // Smooth terrain-like values: compressible, but not trivially.
      for (int x = 0; x < Size; ++x)
      {
        // The result stays between 60 and 146, so it fits a byte. For x = 0, y = 0, b = 1 it is
        // 100 + 33.66 + 0 = 133.66, stored as 133 in a byte band. Adding b shifts the wave so that
        // the bands differ.
        const double v = 100.0 + 40.0 * std::sin(x * 0.01 + b) * std::cos(y * 0.013) + (x * 31 + y * 17) % 7;
        if (f.Type == GDT_Float32)
        {
          const float value = static_cast<float>(v);
          std::memcpy(&row[static_cast<std::size_t>(x) * 4], &value, 4);
        }
        else
        {
          row[x] = static_cast<unsigned char>(v);
        }
      }
      if (GDALRasterIO(band, GF_Write, 0, y, Size, 1, row.data(), Size, 1, f.Type, 0, 0) != CE_None)
      {
        std::abort();
      }
    }
  }
  // Closing flushes the blocks GDAL still caches; the file is complete for the readers only after
  // this.
  GDALClose(ds);
}

std::size_t ReadOurs(const std::string& path)
{
  vtkNew<vtkTIFFReaderX> reader;
  reader->SetFileName(path.c_str());
  reader->Update();
  vtkDataArray* scalars = reader->GetOutput()->GetPointData()->GetScalars();
  return scalars ? static_cast<std::size_t>(scalars->GetNumberOfValues()) : 0;
}

// The floor: decode strip by strip (or tile by tile) and place the rows.
std::size_t ReadLibtiff(const std::string& path)
{
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  std::uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  // With interleaved samples this covers all of them: 4096 * 3 = 12288 bytes for the RGB fixture.
  const std::size_t rowBytes = static_cast<std::size_t>(TIFFScanlineSize64(tif));
  std::vector<unsigned char> out(rowBytes * height);
  if (TIFFIsTiled(tif))
  {
    std::uint32_t tw = 0, tl = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tl);
    const std::size_t pixel = rowBytes / width;
    std::vector<unsigned char> tile(static_cast<std::size_t>(TIFFTileSize64(tif)));
    for (std::uint32_t y = 0; y < height; y += tl)
    {
      for (std::uint32_t x = 0; x < width; x += tw)
      {
        // A size of -1 asks for the whole tile, which is decoded at full size even where it sticks
        // out past the image edge.
        TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x, y, 0, 0), tile.data(), -1);
        // Cuts off the padding of tiles at the right and bottom edges.
        const std::uint32_t cols = std::min(tw, width - x), rows = std::min(tl, height - y);
        for (std::uint32_t r = 0; r < rows; ++r)
        {
          // File row 0 lands in output row 4095. The source steps by the full tile width tw, not
          // by cols, because padding is part of each decoded tile row.
          std::memcpy(&out[(height - 1 - (y + r)) * rowBytes + x * pixel], &tile[r * tw * pixel], cols * pixel);
        }
      }
    }
  }
  else
  {
    std::uint32_t rps = 0;
    // A file without this tag gets libtiff's default, a huge number meaning one strip for the
    // whole image; the clamp to height below keeps the buffer at image size.
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
    rps = std::min(rps, height);
    std::vector<unsigned char> strip(rowBytes * rps);
    for (std::uint32_t s = 0; s * rps < height; ++s)
    {
      // The last strip is short when rps does not divide height.
      const std::uint32_t rows = std::min(rps, height - s * rps);
      TIFFReadEncodedStrip(tif, s, strip.data(), static_cast<tmsize_t>(rows * rowBytes));
      for (std::uint32_t r = 0; r < rows; ++r)
      {
        std::memcpy(&out[(height - 1 - (s * rps + r)) * rowBytes], &strip[r * rowBytes], rowBytes);
      }
    }
  }
  TIFFClose(tif);
  return out.size();
}

std::size_t ReadGdal(const std::string& path, GDALDataType type, int bands)
{
  GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
  const int bytes = GDALGetDataTypeSizeBytes(type);
  // The spacings passed below are in bytes: for RGB, 3 from pixel to pixel, 12288 from row to row
  // and 1 from band to band.
  std::vector<unsigned char> out(static_cast<std::size_t>(Size) * Size * bands * bytes);
  // Pixel-interleaved, as a VTK image holds its components.
  const CPLErr status = GDALDatasetRasterIO(ds, GF_Read, 0, 0, Size, Size, out.data(), Size, Size,
    type, bands, nullptr, bands * bytes, Size * bands * bytes, bytes);
  GDALClose(ds);
  return status == CE_None ? out.size() : 0;
}
}

int main()
{
  GDALAllRegister();
  // GDAL reads a small number here as megabytes. One decoded float32 image is 4096 * 4096 * 4
  // bytes, or 64 MiB.
  CPLSetConfigOption("GDAL_CACHEMAX", "64");
  std::vector<Fixture> fixtures = {
    { "float32_none", GDT_Float32, 1, {}, "" },
    { "float32_deflate", GDT_Float32, 1, { "COMPRESS=DEFLATE" }, "" },
    { "float32_deflate_tiled", GDT_Float32, 1, { "COMPRESS=DEFLATE", "TILED=YES" }, "" },
    { "rgb_lzw", GDT_Byte, 3, { "COMPRESS=LZW", "INTERLEAVE=PIXEL" }, "" },
  };
  for (Fixture& f : fixtures)
  {
    MakeFixture(f);
  }
  for (const Fixture& f : fixtures)
  {
    std::size_t sink = 0;
    const double ours = bench::BestSeconds([&] { sink += ReadOurs(f.Path); });
    const double floor = bench::BestSeconds([&] { sink += ReadLibtiff(f.Path); });
    const double gdal = bench::BestSeconds([&] { sink += ReadGdal(f.Path, f.Type, f.Bands); });
    bench::Report("raster_read_" + f.Name, ours, { { "libtiff", floor }, { "gdal", gdal } },
      "targets libtiff <= 1.3, gdal < 1.0");
    if (sink == 0)
    {
      std::printf("nothing read\n");
    }
    std::remove(f.Path.c_str());
  }
  return 0;
}
